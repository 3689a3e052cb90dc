// Helpers of the script writing tests: command records built by hand, the fixture files, the
// command-line digest of a file.
#pragma once

#include <string>
#include <vector>

#include "host_fixture.h"
#include "scriptutil/mmlcmd.h"

namespace xqtest {

// A parameter with text values (stored as they are) and object groups.
NSXQ_script::MMLParaStruct TextPara(const char* name, const std::vector<std::string>& values,
                                    const std::vector<NSXQ_script::MMLParaList>& groups = {});
NSXQ_script::TScriptCmd MakeCmd(unsigned long code, const NSXQ_script::MMLParaList& paras);

// The bytes of tests/data/<name>.
std::string DataFile(const std::string& name);

// The SHA-256 digest of the file as the openssl command-line tool gives it (64 hexadecimal
// digits), or an empty text when the tool failed.
std::string OpensslDigest(const std::string& path);

// A host fixture with a fixed clock (shown as 2023-11-14 23:13:20), user "alice", the
// management-system version V200R001C01 and the command names CFG-A, CFG-SET and CFG-GRP
// registered; the accumulator and the conversion store end with the test.
class ScriptWriteFixture : public HostFixture {
protected:
    static constexpr unsigned long kCfgA = 0x7E000001;
    static constexpr unsigned long kCfgSet = 0x7E000002;
    static constexpr unsigned long kCfgGrp = 0x7E000003;
    static constexpr unsigned long kComment = 0x7E0000FF;  // no name: an annotation command
    static const char kLocalTime[];

    void SetUp() override;
    void TearDown() override;
    // The calling thread's error code.
    static long ErrorCode();
};

}  // namespace xqtest
