// Everything `check` finds in one script file, for `check` and the language server alike: what
// an import would refuse, unknown commands, enumerated texts the installed tables lack, the
// check code, and where each command stands.
#pragma once

#include <scriptutil/scriptutil.h>

#include <map>
#include <string>
#include <vector>

#include "input_file.h"
#include "script_source.h"

namespace xqscript {

// Where one command text stands in the file, and its name ("" when the parser did not get as
// far as a name).
struct CommandSpan {
    NSXQ_script::TSourcePlace first;  // its first character
    NSXQ_script::TSourcePlace end;    // just after its last character
    std::string name;
    bool built;  // the import would get it
};

// Told of the findings as the reading finds them, in batches in file order.
class CheckObserver {
public:
    virtual ~CheckObserver() = default;
    virtual void OnFindings(std::vector<Finding> findings) = 0;
    // Every command text, in file order.
    virtual void OnCommand(const CommandSpan& span) { (void)span; }
    // Asked between commands: true stops the reading (the report is then partial).
    virtual bool Stop() { return false; }
};

// What the reading made of the file as a whole.
struct CheckSummary {
    NSXQ_script::TScriptHeaderFacts header;
    NSXQ_script::TCheckCodeReport code;
    unsigned long commands = 0;  // built
    bool stopped = false;
};

// The enumerated parameters the installed tables know, looked up once per command code.
class EnumChecker {
public:
    // A finding for each top-level value of an enumerated parameter of `cmdCode` whose text
    // the table lacks (a whole number is taken as the code itself), placed by `places`.
    void Check(unsigned long cmdCode, const std::string& text, const std::vector<NSXQ_script::MMLTextItem>& items,
               const NSXQ_script::TCommandTextPlaces& places, std::vector<Finding>& out);
    // The parameter names with an enumeration for `cmdCode`.
    const std::vector<std::string>& NamesOf(unsigned long cmdCode);

private:
    std::map<unsigned long, std::vector<std::string>> m_names;
};

// The text of an item of `text`, a string without its quotes.
std::string ItemText(const std::string& text, const NSXQ_script::MMLTextItem& item);

// Reads `input` as an import would; false, with the reason said on standard error, when it
// cannot be opened or a read of it fails (what was found before is reported). `gaugeShare` above 0 reports progress by
// that share of the whole gauge.
bool CheckScript(const InputFile& input, CheckObserver& observer, CheckSummary& summary, float gaugeShare = 0.0f);

}  // namespace xqscript
