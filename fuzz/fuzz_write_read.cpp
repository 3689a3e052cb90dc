// The writer-reader round trip: random command records (texts with quotes, backslashes,
// separators, line ends, the board-info marker and non-ASCII; whole numbers; lists; nested
// groups) written through WriteCommand into a script of a random encoding and escaping scheme,
// then read back. Every command written must read back with the same names and, once
// restored, the same texts and numbers, in the same order, with nothing refused; a command
// the writer refuses must be absent. A text the encoding cannot hold is reported by the writer
// and ends the check (the fallback writes other bytes on purpose).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fileimpl_access.h"
#include "fuzz_support.h"
#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/scriptescape.h"
#include "scriptutil/tscriptfileimpl.h"
#include "xqplatform/xqtask.h"

namespace {

constexpr unsigned long kCode = 0x7B100001;
const char kCmdName[] = "cmd-rt";

// Pieces texts are made of: the characters the writers and readers treat specially, and
// characters of each encoding. No carriage return: the reader skips every one wherever it
// stands (line ends of either form read alike), so the format has no way to carry it.
const char* const kPieces[] = {
    "a",
    "Z",
    "0",
    " ",
    "\\",
    "\"",
    "'",
    "/",
    "*",
    "&",
    "&&",
    "=",
    ",",
    ";",
    ":",
    "{",
    "}",
    "[",
    "]",
    "\n",
    "\t",
    "//",
    "/*",
    "/*NeBoardInf",
    "/*NeBoardInfo",
    "NeBoardInf",
    "\xc3\xa9",
    "\xe4\xbd\xa0",
    "\xd0\x96",
    "-",
    "_",
    "1.5",
    "0x1f",
    "12",
};
const char* const kNameStems[] = {"a", "slot", "name", "x-y", "n_1", "neid", "0"};
const char* const kEncodings[] = {NSXQ_script::kScriptEncodingUTF8, NSXQ_script::kScriptEncodingGBK,
                                  NSXQ_script::kScriptEncodingISO88591};
// A management-system version of each escaping scheme (3.8.0.0 and the default 2.1.3.2).
const char* const kVersions[] = {"VER = LUMEN NM  V300R008C00B000\n", "VER = V200R001C01\n"};

constexpr int kMaxDepth = 3;

void Fail(const char* what) {
    std::fprintf(stderr, "round trip: %s\n", what);
    std::abort();
}

std::string Text(FuzzedDataProvider& in) {
    std::string text;
    const size_t pieces = in.ConsumeIntegralInRange<size_t>(0, 24);
    for (size_t i = 0; i < pieces; ++i) text += in.PickValueInArray(kPieces);
    return text;
}

// Fills `cmd` with parameters and returns their expected form, one line per name or value.
std::string Fill(FuzzedDataProvider& in, NSXQ_script::TScriptCmdRef cmd, int depth) {
    std::string expected;
    const int count = in.ConsumeIntegralInRange<int>(0, depth == 0 ? 8 : 4);
    for (int i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        const std::string name = std::string(in.PickValueInArray(kNameStems)) + std::to_string(i);
        switch (in.ConsumeIntegralInRange<int>(0, depth < kMaxDepth ? 3 : 2)) {
        case 0: {
            // A text holding "&" between quotes is a list of quoted values the caller wrote
            // out itself, stored as given: it reads back as that list, not as one text.
            const std::string text = Text(in);
            if (text.find("\"&\"") != std::string::npos) break;
            if (cmd.AddPara(name.c_str(), text.c_str(), true)) expected += "N " + name + "\nT " + text + "\n";
            break;
        }
        case 1: {
            const int number = in.ConsumeIntegral<int>();
            if (cmd.AddPara(name.c_str(), number)) expected += "N " + name + "\nT " + std::to_string(number) + "\n";
            break;
        }
        case 2: {
            std::vector<int> numbers(in.ConsumeIntegralInRange<size_t>(1, 6));
            for (int& n : numbers) n = in.ConsumeIntegralInRange<int>(-1000, 100000);
            if (cmd.AddPara(name.c_str(), numbers)) {
                expected += "N " + name + "\n";
                for (int n : numbers) expected += "T " + std::to_string(n) + "\n";
            }
            break;
        }
        default: {
            NSXQ_script::TScriptCmdRef group = cmd.AddObjectPara(name.c_str());
            expected += "N " + name + "\n{\n" + Fill(in, group, depth + 1) + "}\n";
            break;
        }
        }
    }
    return expected;
}

// The same form of a record read back: texts restored by the file's scheme.
std::string Seen(const NSXQ_script::MMLParaList& list) {
    std::string seen;
    for (const NSXQ_script::MMLParaStruct& para : list) {
        seen += "N " + para.paraName.asString().std() + "\n";
        for (const XQValue& value : para.paraValues) {
            std::string text = value.asString().std();
            if (value.type() == RWDBValue::String) {
                std::string restored;
                NSXQ_script::UnConvertSpecialCharInStr(restored, text);
                text = restored;
            }
            seen += "T " + text + "\n";
        }
        for (const NSXQ_script::MMLParaList& group : para.objectGroups) seen += "{\n" + Seen(group) + "}\n";
    }
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        NSXQ_script::CmdNameConvert::AddCmdNameIDMap(kCmdName, kCode);
        return true;
    }();
    (void)registered;
    FuzzedDataProvider in(data, size);
    const std::string& root = xqfuzz::Root();
    const bool currentScheme = in.ConsumeBool();
    const char* version = kVersions[currentScheme ? 0 : 1];
    xqfuzz::WriteRootFile("conf/orb.cfg", reinterpret_cast<const uint8_t*>(version), std::strlen(version));
    const char* encoding = in.PickValueInArray(kEncodings);
    const char* name = "NEData_4097_rt.txt";

    std::vector<std::string> expected;
    {
        NSXQ_script::TScriptFileImpl file(1);
        NSXQ_script::TScriptFileImplAccess(file).SetEncoding(encoding);
        if (!file.OpenForWrite(1, root.c_str(), name, 1, true)) return 0;
        const int commands = in.ConsumeIntegralInRange<int>(1, 6);
        for (int c = 0; c < commands; ++c) {
            NSXQ_script::TScriptCmd cmd(kCode);
            const std::string form = Fill(in, cmd, 0);
            const bool written = file.WriteCommand(cmd);
            std::string unheld;
            if (file.GetEncodingFallback(unheld)) return 0;
            if (written && cmd.GetSize() > 0) expected.push_back(form);
            if (!written && currentScheme) Fail("a command was refused under the current scheme");
        }
    }

    NSXQ_util::XQTaskScope task;  // carries the file's script version to the restore step
    NSXQ_script::TScriptFileImpl file;
    if (!file.OpenForRead(8, root.c_str(), name)) Fail("the written file cannot be opened");
    file.GoToFirstCommand();
    NSXQ_script::TScriptCmd cmd;
    size_t seen = 0;
    while (file.GetOneCommand(cmd)) {
        if (seen >= expected.size()) Fail("more commands read than written");
        if (cmd.GetCmdCode() != kCode) Fail("another command code");
        if (Seen(cmd.GetParaList()) != expected[seen]) {
            std::fprintf(stderr, "written:\n%s\nread:\n%s\n", expected[seen].c_str(), Seen(cmd.GetParaList()).c_str());
            Fail("a command reads back otherwise");
        }
        ++seen;
    }
    if (seen != expected.size()) Fail("fewer commands read than written");
    if (!file.GetCmdAnalyzedResult().empty()) Fail("a written command was refused on reading");
    return 0;
}
