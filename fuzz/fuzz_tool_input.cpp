// What the command-line tool takes from a file: the check-code report, the header facts and
// the source places of every command text, with the place of each refusal. The places must
// stand in file order and inside the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "scriptutil/mmlparser.h"
#include "scriptutil/scriptcheckcode.h"
#include "scriptutil/scriptplaces.h"
#include "scriptutil/tscriptfileimpl.h"

namespace {

class PlaceChecker : public NSXQ_script::TScriptReadObserver {
public:
    explicit PlaceChecker(unsigned long lines) : m_ulLines(lines) {}
    void OnCommandText(const RWCString& text, const NSXQ_script::TCommandTextPlaces& places,
                       NSXQ_script::CommandTextOutcome outcome) override {
        const std::string& t = text.std();
        for (size_t i = 0; i <= t.size(); ++i) {
            if (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) continue;
            Check(places.Locate(t, i), i < t.size());
        }
        if (places.EndedInString() && places.StringOpened().line > places.EndLine()) __builtin_trap();
        if (places.InvalidBytes() && places.FirstInvalid().line > m_ulLines) __builtin_trap();
        if (outcome == NSXQ_script::CommandTextOutcome::kRefused) {
            NSXQ_script::MMLCmdStruct cmd;
            NSXQ_script::MMLParseError why;
            if (NSXQ_script::AnalyseOneCommandEx(text, cmd, why) != 0) places.Locate(t, why.offset);
        }
    }

private:
    void Check(const NSXQ_script::TSourcePlace& at, bool inText) {
        if (at.line > m_ulLines) __builtin_trap();
        if (!inText) return;  // just after a text may stand before a later blank
        if (at.line < m_last.line || (at.line == m_last.line && at.column < m_last.column)) __builtin_trap();
        m_last = at;
    }
    unsigned long m_ulLines;
    NSXQ_script::TSourcePlace m_last;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& root = xqfuzz::Root();
    const char* name = "tool_input_fuzz.txt";
    if (!xqfuzz::WriteRootFile(name, data, size)) return 0;
    const std::string path = root + name;
    NSXQ_script::TCheckCodeReport report;
    std::string error;
    NSXQ_script::CheckScriptFile(path, report, error);
    if (report.state != NSXQ_script::CheckCodeState::kNone && report.contentBytes > size) __builtin_trap();
    unsigned long lines = 1;
    for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';
    NSXQ_script::TScriptFileImpl file;
    PlaceChecker checker(lines);
    file.SetReadObserver(&checker);
    if (!file.OpenForRead(8, root.c_str(), name)) return 0;
    const NSXQ_script::TScriptHeaderFacts& facts = file.GetHeaderFacts();
    if (facts.title.size() > size) __builtin_trap();
    file.GoToFirstCommand();
    NSXQ_script::TScriptCmd cmd;
    while (file.GetOneCommand(cmd)) {
    }
    return 0;
}
