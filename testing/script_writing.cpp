/*
 * Puts the script writing tests on fixed ground and gives them helpers for building commands and
 * checking files. SetUp pins the clock, the offset, the user, the version file and the command
 * names, so that written bytes can be compared with stored ones. TearDown takes away the names and
 * the shared error and conversion objects.
 */
#include "script_writing.h"

#include <cstdio>

#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/convertdatastore.h"
#include "scriptutil/scriptresult.h"

namespace xqtest {

using namespace NSXQ_script;

const char ScriptWriteFixture::kLocalTime[] = "2023-11-14 23:13:20";

MMLParaStruct TextPara(const char* name, const std::vector<std::string>& values,
                       const std::vector<MMLParaList>& groups) {
    MMLParaStruct para;
    para.paraName = XQValue(name, false);
    for (const auto& v : values) para.paraValues.emplace_back(v, false);
    para.objectGroups = groups;
    return para;
}

TScriptCmd MakeCmd(unsigned long code, const MMLParaList& paras) {
    // The record is built from this copy; the caller's list stays as it was.
    MMLParaList list = paras;
    return TScriptCmd(code, list, 0);
}

std::string DataFile(const std::string& name) { return TempDir::Read(std::string(XQ_TEST_DATA_DIR) + "/" + name); }

std::string OpensslDigest(const std::string& path) {
    std::string command = "openssl dgst -sha256 -r '" + path + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::string();
    char line[256] = {};
    std::string out;
    if (std::fgets(line, sizeof line, pipe)) out = line;
    ::pclose(pipe);
    // With -r the digest comes first on the line, so 64 characters are cut off the front; shorter
    // output counts as a failure.
    return out.size() >= 64 ? out.substr(0, 64) : std::string();
}

void ScriptWriteFixture::SetUp() {
    m_host.FixClock(1700000000);  // 2023-11-14 22:13:20 UTC
    // One hour ahead: 22:13:20 UTC is shown as 23:13:20, the text of kLocalTime.
    m_host.FixUtcOffset(3600);
    m_host.FixUserName("alice");
    m_dir.Write("conf/orb.cfg", "VER = V200R001C01\n");
    CmdNameConvert::AddCmdNameIDMap("CFG-A", kCfgA);
    CmdNameConvert::AddCmdNameIDMap("CFG-SET", kCfgSet);
    CmdNameConvert::AddCmdNameIDMap("CFG-GRP", kCfgGrp);
    XQScriptErrMgr::Destroy();
}

void ScriptWriteFixture::TearDown() {
    for (unsigned long code : {kCfgA, kCfgSet, kCfgGrp}) CmdNameConvert::RemoveCmdNameIDMap(code);
    XQScriptErrMgr::Destroy();
    XQConvertDataStorage::Destroy();
}

long ScriptWriteFixture::ErrorCode() { return XQScriptErrMgr::Instance()->m_errorCode; }

}  // namespace xqtest
