/*
 * Checks one script in a single reading pass and hands what it finds to an observer. CheckScript
 * drives an ImportReader, whose text listener runs inside Next() for each command text, refused
 * ones included. For built texts the listener adds unknown-command and enumeration findings to a
 * local list, which is merged behind the reader's own findings and sent at once. The check code is
 * worked out by the library before that pass, and its findings are reported after it.
 */
#include "script_check.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "catalogue.h"
#include "seal_words.h"
#include "tool.h"

namespace xqscript {

namespace {

using NSXQ_script::MMLTextItem;

// A value the reader takes as a whole number, so as the code itself, when the table lacks it.
bool IsWholeNumber(const std::string& text, const MMLTextItem& item) {
    // `text` comes without its quotes, so a quoted "-12" counts as a number too. A lone "-" does
    // not: the search would start past its end, which the size test rules out.
    if (item.kind == MMLTextItem::Number || item.kind == MMLTextItem::Range) return true;
    if (item.kind != MMLTextItem::String || text.empty()) return false;
    const size_t start = text[0] == '-' ? 1 : 0;
    return start < text.size() && text.find_first_not_of("0123456789", start) == std::string::npos;
}

std::string AllowedTexts(const NSXQ_script::XQEnumPairList& pairs) {
    // Several codes may share one text; each text is listed once, in table order.
    std::vector<std::string> seen;
    std::string out;
    for (const auto& pair : pairs) {
        if (std::find(seen.begin(), seen.end(), pair.str) != seen.end()) continue;
        seen.push_back(pair.str);
        out += (out.empty() ? "" : ", ") + pair.str;
    }
    return out;
}

FindingFix FixOf(FindingFix::Kind kind, const std::string& text, const MMLTextItem& item,
                 const NSXQ_script::TCommandTextPlaces& places) {
    FindingFix fix;
    fix.kind = kind;
    // The span covers the item as written, quotes included, while `word` has none; `quoted` tells
    // whoever replaces the span that quotes belong there.
    fix.first = places.Locate(text, item.offset);
    fix.end = places.Locate(text, item.offset + item.length);
    fix.word = ItemText(text, item);
    fix.quoted = item.kind == MMLTextItem::String;
    return fix;
}

}  // namespace

std::string ItemText(const std::string& text, const MMLTextItem& item) {
    if (item.offset >= text.size()) return std::string();
    std::string word = text.substr(item.offset, item.length);
    // Only the first and last characters are cut off; nothing inside the string is unescaped.
    if (item.kind == MMLTextItem::String && word.size() >= 2) word = word.substr(1, word.size() - 2);
    return word;
}

const std::vector<std::string>& EnumChecker::NamesOf(unsigned long cmdCode) {
    auto it = m_names.find(cmdCode);
    // An empty list is stored as well, so a command without enumerations is looked up once. The
    // returned reference stays valid as more commands are added, because a map does not move its
    // elements.
    if (it == m_names.end()) it = m_names.emplace(cmdCode, NSXQ_script::GetEnumParaNames(cmdCode)).first;
    return it->second;
}

void EnumChecker::Check(unsigned long cmdCode, const std::string& text, const std::vector<MMLTextItem>& items,
                        const NSXQ_script::TCommandTextPlaces& places, std::vector<Finding>& out) {
    const std::vector<std::string>& names = NamesOf(cmdCode);
    if (names.empty()) return;
    std::string command = items.empty() ? std::string() : ItemText(text, items[0]);
    NSXQ_script::XQEnumPairList pairs;
    for (const auto& item : items) {
        // Nested values are skipped, and so is a value whose parameter index lies outside the
        // list, which would otherwise be read out of range below.
        if (item.role != MMLTextItem::Value || item.depth != 0 || item.paraItem >= items.size()) continue;
        const std::string para = ItemText(text, items[item.paraItem]);
        // The binary search needs the names in ascending order, as the library has to deliver
        // them.
        if (!std::binary_search(names.begin(), names.end(), para)) continue;
        const std::string value = ItemText(text, item);
        // The cheap number test comes first, so the table is asked only for real texts. A
        // parameter for which it gives no pairs yields no finding.
        if (IsWholeNumber(value, item) || !NSXQ_script::GetEnumPairs(pairs, cmdCode, para, 0)) continue;
        if (std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.str == value; })) continue;
        out.push_back({places.Locate(text, item.offset), Options().strict,
                       "\"" + value + "\" is not a text of parameter " + para + " of " + command +
                           " in the enumeration table (allowed: " + AllowedTexts(pairs) + ")",
                       FixOf(FindingFix::Kind::kEnumText, text, item, places)});
        out.back().fix.command = cmdCode;
        out.back().fix.para = para;
    }
}

bool CheckScript(const InputFile& input, CheckObserver& observer, CheckSummary& summary, float gaugeShare) {
    ImportReader reader;
    if (!reader.Open(input)) return false;
    std::string why;
    if (!NSXQ_script::CheckScriptFile(input.Path(), summary.code, why)) {
        Error("cannot read " + input.Name() + ": " + why);
        return false;
    }
    // The total is at least 1, even for an empty file or one whose size could not be read.
    if (gaugeShare > 0.0f)
        NSXQ_script::ResetTotalCount(static_cast<unsigned long>(std::max(reader.Size(), 1L)), gaugeShare);
    std::vector<Finding> found;  // this file's own, beside the reader's
    EnumChecker enums;
    std::vector<MMLTextItem> items;
    // Sends the reader's findings followed by this file's own as one batch, and empties `found` so
    // that nothing is told twice. An empty batch is not sent.
    auto report = [&](std::vector<Finding> findings) {
        for (auto& f : found) findings.push_back(std::move(f));
        found.clear();
        if (!findings.empty()) observer.OnFindings(std::move(findings));
    };
    // The findings of each command text are told as soon as it is read: a file of refused
    // texts holds none of them back.
    reader.SetTextListener([&](const RWCString& text, const NSXQ_script::TCommandTextPlaces& places,
                               NSXQ_script::CommandTextOutcome outcome) {
        const bool built = outcome == NSXQ_script::CommandTextOutcome::kBuilt;
        CommandSpan span{places.First(), places.Locate(text.std(), text.length()), reader.CommandName().std(), built};
        if (built) {
            const bool unknown = NoteUnknownCommand(span.name, span.first, found);
            // The names and values are listed again only for a command the tables enumerate,
            // or whose name a fix would replace.
            const unsigned long code = CodeOfName(span.name);
            const bool enumerated = !enums.NamesOf(code).empty();
            if (unknown || enumerated) {
                NSXQ_script::MMLParseError error;
                NSXQ_script::MMLExpected next;
                NSXQ_script::ListCommandItems(text, items, error, next);
            }
            // The fix goes to the finding that NoteUnknownCommand has just added, so this must
            // come before enums.Check, which may append others to `found`.
            if (unknown && !items.empty() && items[0].role == MMLTextItem::CommandName)
                found.back().fix = FixOf(FindingFix::Kind::kCommandName, text.std(), items[0], places);
            if (enumerated) enums.Check(code, text.std(), items, places, found);
        }
        // The observer hears of the command before it gets the findings on it.
        observer.OnCommand(span);
        report(reader.TakeFindings());
    });
    NSXQ_script::TScriptCmd cmd;
    NSXQ_script::TSourcePlace place;
    // Stop() is asked before each read, so a stop takes no further command from the reader. The
    // same assignment leaves `stopped` false when the reading simply reached its end.
    while (!(summary.stopped = observer.Stop()) && reader.Next(cmd, place)) {
        ++summary.commands;
        report(reader.TakeFindings());
    }
    report(reader.TakeFindings());
    summary.header = reader.Header();
    // The reader knows the column of a zero byte inside a command in characters.
    NSXQ_script::TCheckCodeReport& code = summary.code;
    NSXQ_script::TSourcePlace zero;
    // The column is replaced only when both passes mean the same line; otherwise the one from the
    // check code report stays.
    if (code.zeroByte && reader.FirstZeroByte(zero) && zero.line == code.zeroLine) code.zeroColumn = zero.column;
    std::vector<Finding> sealing;
    // These findings rest on the earlier pass over the file, so they are reported even when the
    // observer stopped the reading.
    for (const auto& f : CheckCodeFindings(code)) sealing.push_back({{f.line, f.column}, f.error, f.text});
    report(std::move(sealing));
    // A failed read makes the result false only here, after everything found before it has been
    // reported.
    return !reader.ReadFailed();
}

}  // namespace xqscript
