// The command grammar, parsed by hand:
//
//   command text   : ":" IDENT ":" parameter-list ";"
//   parameter-list : "{" parameters "}"
//   parameters     : nothing | parameters "," parameter | parameter
//   parameter      : names EQUAL values | names EQUAL groups
//   groups         : parameter-list | groups AND parameter-list
//   names          : name | names AND name
//   values         : value | values AND value
//   name           : IDENT | STR | NUMBER | NUMBER TO NUMBER
//   value          : IDENT | STR | NUMBER | MMLFLOAT | NUMBER TO NUMBER
//
// The only recursion is through parameter lists, and parsing a list needs nothing but the
// count of open braces, so the parser is a flat state machine whatever the nesting.
//
// The record is assembled while parsing, at the same points and in the same order as a
// table-driven parser of this grammar would reduce: the command name as soon as it is read;
// an object parameter at its opening brace; a parameter with simple values once the token
// after its last value has been read (even when that token is the error); a further group of
// an object value at the ampersand before it. Callers see the partial record of a refused text.
#include "scriptutil/mmlparser.h"

#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "hexdigits.h"
#include "mmlanalyse.h"
#include "mmlparser_scratch.h"
#include "mmlscanner.h"
#include "scriptutil/mmlcmd.h"
#include "xqplatform/rwcstring.h"
#include "xqplatform/xqtrace.h"
#include "xqplatform/xqvalue.h"

namespace NSXQ_script {

static_assert(kMaxTokenLength == kMaxScanLength, "the parser reports the scanner's own limit");

namespace {

// What could have stood where a parse failed, for MMLParseError::expected.
const char kExpColon[] = "\":\"";
const char kExpCommandName[] = "command name";
const char kExpOpenBrace[] = "\"{\"";
const char kExpFirstParameter[] = "parameter name, \",\" or \"}\"";
const char kExpParameter[] = "parameter name";
const char kExpName[] = "name";
const char kExpNumber[] = "number";
const char kExpAfterName[] = "\"&\" or \"=\"";
const char kExpAfterNumberName[] = "\"&\", \"&&\" or \"=\"";
const char kExpFirstValue[] = "value or \"{\"";
const char kExpValue[] = "value";
const char kExpAfterParameter[] = "\"&\", \",\" or \"}\"";
const char kExpAfterNumberValue[] = "\"&\", \"&&\", \",\" or \"}\"";
const char kExpSemicolon[] = "\";\"";

constexpr size_t kMaxQuotedToken = 40;   // longer tokens are cut in messages
constexpr size_t kTopLevelReserve = 12;  // parameters of a command, room made at its first brace

class TMMLParser {
public:
    TMMLParser(const char* text, MMLCmdStruct& cmd, MMLParseError& error, size_t maxValues, TParseScratch& scratch)
        : m_scanner(text),
          m_cmd(cmd),
          m_error(error),
          m_pendingNames(scratch.pendingNames),
          m_unnamedValues(scratch.unnamedValues),
          m_listStack(scratch.listStack),
          m_pPool(scratch.pool),
          m_pItems(scratch.items),
          m_pCurrentList(&cmd.paraList),
          m_ulMaxValues(maxValues) {}
    TMMLParser(const TMMLParser&) = delete;
    TMMLParser& operator=(const TMMLParser&) = delete;

    // Names and values made so far; whether the bound on them refused the text.
    size_t ValueCount() const { return m_ulValueCount; }
    bool ValueBoundHit() const { return m_bValueBoundHit; }

    // True when the text is a command; otherwise m_error says why, and the record holds the
    // parameters finished before the failure.
    [[gnu::always_inline]] inline bool Run();

private:
    enum TState {
        kParamsBegin,  // after "{"
        kParamNeeded,  // after ","
        kName,
        kAfterName,
        kFirstValue,  // after "="
        kValue,       // after "&" in a value list
        kAfterValue,
        kAfterParam,
        kCloseBrace,
        kAfterGroup,
        kAccepted,  // the text is a command
        kRefused,   // m_error says why
    };

    // Run, Parse and ParseHead are compiled into Analyse, their one caller: as one function
    // the parse keeps its state in registers.
    [[gnu::always_inline]] inline bool Parse();
    // ":" command name ":" "{", up to the first token inside the braces.
    [[gnu::always_inline]] inline bool ParseHead();
    // One state of the grammar at the current token: the state after it. Compiled into
    // Parse's loop, as the cases they were, so that each next state is known where it is set.
    [[gnu::always_inline]] inline TState AtParamsBegin();
    [[gnu::always_inline]] inline TState AtParamNeeded();
    [[gnu::always_inline]] inline TState AtName();
    [[gnu::always_inline]] inline TState AtAfterName();
    [[gnu::always_inline]] inline TState AtFirstValue();
    [[gnu::always_inline]] inline TState AtValue();
    [[gnu::always_inline]] inline TState AtAfterValue();
    [[gnu::always_inline]] inline TState AtAfterParam();
    [[gnu::always_inline]] inline TState AtCloseBrace();
    [[gnu::always_inline]] inline TState AtAfterGroup();
    TState Refuse(const char* expected) {
        Fail(expected);
        return kRefused;
    }
    // The next token into m_tok. Compiled into every place that asks, with the scanner's
    // per-token path: each place predicts the token kinds that follow it on its own.
    [[gnu::always_inline]] inline bool Advance();
    [[gnu::noinline]] bool FailTokenTooLong();
    int Code() const { return m_tok.m_iCode; }
    bool IsNameStart() const { return Code() == kTokIdent || Code() == kTokStr || Code() == kTokNumber; }
    bool IsValueStart() const { return IsNameStart() || Code() == kTokFloat; }

    // Makes the value in place from `args` (XQValue's constructor arguments).
    template <class... Args>
    bool AppendValue(std::vector<XQValue>& into, Args&&... args);
    bool AppendRange(std::vector<XQValue>& into, const TMMLToken& from, const TMMLToken& to);
    bool NumberOrRange(std::vector<XQValue>& into);
    [[gnu::noinline]] bool RangeFrom(std::vector<XQValue>& into, const TMMLToken& from);
    bool NameOrValue(std::vector<XQValue>& into);

    bool OpenBrace();
    void CloseBrace();
    void OpenSimpleParam();
    bool EndSimpleParam();
    void DropOpenParam();
    bool NextGroup();
    void ClearPending() {
        m_pendingNames.clear();
        m_heldName = nullptr;
    }
    // The first name of a parameter, when it is a word or a string, is held as its place in
    // the text, and becomes a value only in the record (most parameters have one name); a
    // second name, or an object value, puts it with the pending names first.
    bool HoldName();
    void PendHeldName();
    // An empty list for the record, from the pool when there is one.
    std::vector<XQValue> NewValueList() { return m_pPool ? m_pPool->TakeValues() : std::vector<XQValue>(); }
    MMLParaList NewParaList() { return m_pPool ? m_pPool->TakeList() : MMLParaList(); }
    std::vector<MMLParaList> NewGroupList() { return m_pPool ? m_pPool->TakeGroups() : std::vector<MMLParaList>(); }

    // Notes the current token as an item when the caller asked for them.
    void NoteItem(MMLTextItem::Role role) {
        if (m_pItems) NoteItemAlways(role);
    }
    [[gnu::noinline]] void NoteItemAlways(MMLTextItem::Role role);

    bool Fail(const char* expected);
    bool FailBound(MMLParseError::Kind kind, size_t offset, size_t length, const std::string& message);
    bool FailTooMany(size_t offset, size_t length);

    TMMLScanner m_scanner;
    TMMLToken m_tok;
    MMLCmdStruct& m_cmd;
    MMLParseError& m_error;

    std::vector<XQValue>& m_pendingNames;  // names of the parameter under way
    const char* m_heldName = nullptr;      // or its only name so far, held (HoldName)
    size_t m_ulHeldLength = 0;
    std::vector<XQValue>& m_unnamedValues;          // values of a parameter without names, dropped at its end
    std::vector<MMLParaList*>& m_listStack;         // the enclosing lists; at most kMaxNestingDepth
    TRecordPool* m_pPool;                           // lists for the record, or null
    std::vector<MMLTextItem>* m_pItems;             // the names and values read, or null
    size_t m_ulParaItem = 0;                        // item of the first name of the parameter under way
    MMLParaList* m_pCurrentList;                    // where finished parameters go
    std::vector<XQValue>* m_pOpenValues = nullptr;  // values of the parameter under way, in its record
    size_t m_ulOpenBraces = 0;                      // grammar nesting; may exceed the record's
    size_t m_ulValueCount = 0;                      // names and values created, at most m_ulMaxValues
    bool m_bValueBoundHit = false;                  // FailTooMany refused the text
    const size_t m_ulMaxValues;                     // kMaxCommandValues or the configured bound
    bool m_bAfterNumber = false;                    // the last name or value was a single NUMBER
};

// A token as it stands in the text, in double quotes, cut after kMaxQuotedToken bytes, with
// control characters written as escapes so that the message stays on one line.
std::string Quote(const char* text, size_t length) {
    std::string out = "\"";
    const size_t shown = length > kMaxQuotedToken ? kMaxQuotedToken : length;
    for (size_t i = 0; i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            AppendHexByte(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    if (shown < length) out += "...";
    out += '"';
    return out;
}

inline bool TMMLParser::Advance() {
    if (m_scanner.Next(m_tok) != kTokTooLong) return true;
    return FailTokenTooLong();
}

// Apart from Advance, which is compiled into every place that asks for a token.
bool TMMLParser::FailTokenTooLong() {
    return FailBound(MMLParseError::TokenTooLong, m_tok.m_ulOffset, 0,
                     "Input string too long, limit " + std::to_string(kMaxTokenLength));
}

void TMMLParser::NoteItemAlways(MMLTextItem::Role role) {
    MMLTextItem item;
    item.role = role;
    item.offset = m_tok.m_ulOffset;
    item.length = m_tok.m_ulLength;
    item.depth = m_ulOpenBraces > 0 ? m_ulOpenBraces - 1 : 0;
    item.kind = Code() == kTokStr      ? MMLTextItem::String
                : Code() == kTokNumber ? MMLTextItem::Number
                : Code() == kTokFloat  ? MMLTextItem::Fraction
                                       : MMLTextItem::Word;
    if (role == MMLTextItem::ParaName && m_pendingNames.empty() && !m_heldName) m_ulParaItem = m_pItems->size();
    item.paraItem = m_ulParaItem;
    m_pItems->push_back(item);
}

bool TMMLParser::Fail(const char* expected) {
    m_error.kind = MMLParseError::Syntax;
    m_error.offset = m_tok.m_ulOffset;
    m_error.unexpected =
        Code() == kTokEnd ? std::string("end of text") : Quote(m_scanner.Text() + m_tok.m_ulOffset, m_tok.m_ulLength);
    m_error.expected = expected;
    m_error.message = "unexpected " + m_error.unexpected + ", expected " + m_error.expected;
    return false;
}

bool TMMLParser::FailBound(MMLParseError::Kind kind, size_t offset, size_t length, const std::string& message) {
    m_error.kind = kind;
    m_error.offset = offset;
    m_error.unexpected = length == 0 ? std::string() : Quote(m_scanner.Text() + offset, length);
    m_error.expected.clear();
    m_error.message = message;
    return false;
}

bool TMMLParser::FailTooMany(size_t offset, size_t length) {
    m_bValueBoundHit = true;
    return FailBound(MMLParseError::Syntax, offset, length,
                     "more than " + std::to_string(m_ulMaxValues) + " names and values");
}

// Whether the NUMBER token at `text` (decimal with optional minus, or "0x" and hex digits)
// stands for the number written, i.e. fits a signed 32-bit number; the scanner truncates as
// atoi and "%x" do, which a range must not silently take.
bool NumberFitsInt32(const char* text, size_t length) {
    constexpr uint64_t kMaxMagnitude = uint64_t(1) << 31;
    const bool hex = length > 2 && text[0] == '0' && text[1] == 'x';
    const bool negative = !hex && text[0] == '-';
    uint64_t magnitude = 0;
    for (size_t i = hex ? 2 : (negative ? 1 : 0); i < length; ++i) {
        const char c = text[i];
        const unsigned digit = c <= '9' ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
        magnitude = magnitude * (hex ? 16 : 10) + digit;
        if (magnitude > kMaxMagnitude) return false;
    }
    return negative ? magnitude <= kMaxMagnitude : magnitude < kMaxMagnitude;
}

template <class... Args>
bool TMMLParser::AppendValue(std::vector<XQValue>& into, Args&&... args) {
    if (m_ulValueCount >= m_ulMaxValues) return FailTooMany(m_tok.m_ulOffset, m_tok.m_ulLength);
    ++m_ulValueCount;
    into.emplace_back(std::forward<Args>(args)...);
    return true;
}

// A range, of names or of values, is stored expanded, ascending; a&&b with a > b adds nothing.
bool TMMLParser::AppendRange(std::vector<XQValue>& into, const TMMLToken& from, const TMMLToken& to) {
    const size_t length = to.m_ulOffset + to.m_ulLength - from.m_ulOffset;
    const char* text = m_scanner.Text();
    if (!NumberFitsInt32(text + from.m_ulOffset, from.m_ulLength) ||
        !NumberFitsInt32(text + to.m_ulOffset, to.m_ulLength)) {
        return FailBound(MMLParseError::Syntax, from.m_ulOffset, length, "range bound out of the 32-bit range");
    }
    if (m_pItems && !m_pItems->empty()) {  // the range as a whole
        m_pItems->back().length = length;
        m_pItems->back().kind = MMLTextItem::Range;
    }
    const int64_t first = from.m_iNumber;
    const int64_t last = to.m_iNumber;
    if (first > last) return true;
    const uint64_t count = static_cast<uint64_t>(last - first) + 1;
    if (count > kMaxRangeValues) {
        return FailBound(MMLParseError::Syntax, from.m_ulOffset, length,
                         "range of more than " + std::to_string(kMaxRangeValues) + " values");
    }
    if (count > m_ulMaxValues - m_ulValueCount) return FailTooMany(from.m_ulOffset, length);
    m_ulValueCount += static_cast<size_t>(count);
    into.reserve(into.size() + static_cast<size_t>(count));
    for (int64_t v = first; v <= last; ++v) into.emplace_back(static_cast<int>(v));
    return true;
}

// At a NUMBER: a single number, known once the next token is not TO, or a range.
// Leaves the token after it in m_tok.
bool TMMLParser::NumberOrRange(std::vector<XQValue>& into) {
    TMMLToken from;  // what a range needs of the first number
    from.m_iCode = kTokNumber;
    from.m_ulOffset = m_tok.m_ulOffset;
    from.m_ulLength = m_tok.m_ulLength;
    from.m_iNumber = m_tok.m_iNumber;
    if (!Advance()) return false;
    if (Code() != kTokTo) {
        m_bAfterNumber = true;
        return AppendValue(into, static_cast<long>(from.m_iNumber));
    }
    return RangeFrom(into, from);
}

// After "&&": the second number and the range. Apart from the single numbers, which then keep
// a small frame.
bool TMMLParser::RangeFrom(std::vector<XQValue>& into, const TMMLToken& from) {
    if (!Advance()) return false;
    if (Code() != kTokNumber) return Fail(kExpNumber);
    if (!AppendRange(into, from, m_tok)) return false;
    return Advance();
}

// One name or value. REQUIRES: IsValueStart(). Leaves the token after it in m_tok.
bool TMMLParser::NameOrValue(std::vector<XQValue>& into) {
    m_bAfterNumber = false;
    switch (Code()) {
    case kTokNumber: return NumberOrRange(into);
    case kTokFloat:
        if (!AppendValue(into, m_tok.m_dReal)) return false;
        break;
    default:
        if (!AppendValue(into, m_tok.m_pText, m_tok.m_ulTextLength, false)) return false;
        break;
    }
    return Advance();
}

// A first name that is a word or a string is held (see ClearPending); a number goes the
// general way, since it may open a range. Counted as NameOrValue counts it.
bool TMMLParser::HoldName() {
    if (Code() == kTokNumber) return NameOrValue(m_pendingNames);
    m_bAfterNumber = false;
    if (m_ulValueCount >= m_ulMaxValues) return FailTooMany(m_tok.m_ulOffset, m_tok.m_ulLength);
    ++m_ulValueCount;
    m_heldName = m_tok.m_pText;
    m_ulHeldLength = m_tok.m_ulTextLength;
    return Advance();
}

void TMMLParser::PendHeldName() {
    if (!m_heldName) return;
    m_pendingNames.emplace_back(m_heldName, m_ulHeldLength, false);
    m_heldName = nullptr;
}

// Just after an opening brace. With names pending this brace opens an object parameter:
// it is appended now, under the first name only, and its first group becomes the current list.
bool TMMLParser::OpenBrace() {
    ++m_ulOpenBraces;
    PendHeldName();
    if (m_pendingNames.empty()) return true;
    if (m_listStack.size() >= kMaxNestingDepth) {
        return FailBound(MMLParseError::StackOverflow, m_tok.m_ulOffset, 1,
                         "object groups nested deeper than " + std::to_string(kMaxNestingDepth) + " levels");
    }
    MMLParaStruct& para = m_pCurrentList->emplace_back();
    para.paraName = std::move(m_pendingNames.front());
    para.objectGroups = NewGroupList();
    para.objectGroups.emplace_back(NewParaList());
    m_listStack.push_back(m_pCurrentList);
    m_pCurrentList = &para.objectGroups.back();
    ClearPending();
    return true;
}

// At a closing brace. The stack holds a chain of lists, each inside the last parameter of the one below, and
// only the current list is appended to, so the pointers stay valid.
void TMMLParser::CloseBrace() {
    --m_ulOpenBraces;
    if (m_listStack.empty()) return;
    m_pCurrentList = m_listStack.back();
    m_listStack.pop_back();
}

// At the first value of a parameter with simple values: its record is made now, under its
// first name, and its values go straight into the record's list. Until the parameter ends it
// is open, and a failure takes it out again (DropOpenParam). A range of names may leave none:
// the values are still read (and counted), into a list that is dropped.
void TMMLParser::OpenSimpleParam() {
    if (m_heldName) {  // most parameters: a branch of its own (merged with the rest, reading was 3 % slower)
        MMLParaStruct& para = m_pCurrentList->emplace_back();
        para.paraName = XQValue(m_heldName, m_ulHeldLength, false);
        para.paraValues = NewValueList();
        m_pOpenValues = &para.paraValues;
        return;
    }
    if (m_pendingNames.empty()) {
        m_unnamedValues.clear();
        m_pOpenValues = &m_unnamedValues;
        return;
    }
    MMLParaStruct& para = m_pCurrentList->emplace_back();
    para.paraName = std::move(m_pendingNames.front());
    para.paraValues = NewValueList();
    m_pOpenValues = &para.paraValues;
}

// The end of a parameter with simple values: one parameter per pending name, each with its
// own copy of the values, after the open one.
bool TMMLParser::EndSimpleParam() {
    if (m_heldName) {  // one name: its parameter is complete
        if (!m_pPool) m_pOpenValues->shrink_to_fit();
        m_pOpenValues = nullptr;
        m_heldName = nullptr;
        return true;
    }
    const size_t names = m_pendingNames.size();
    const size_t values = m_pOpenValues->size();
    if (names == 0) {
        m_unnamedValues.clear();
        m_pOpenValues = nullptr;
        return true;
    }
    if (names > 1) {
        const size_t room = m_ulMaxValues - m_ulValueCount;
        if (values != 0 && names - 1 > room / values) return FailTooMany(m_tok.m_ulOffset, m_tok.m_ulLength);
        m_ulValueCount += (names - 1) * values;
    }
    // Lists made without a pool are kept by the caller: they keep no spare room.
    if (!m_pPool) m_pOpenValues->shrink_to_fit();
    m_pOpenValues = nullptr;
    const size_t open = m_pCurrentList->size() - 1;
    for (size_t i = 1; i < names; ++i) {
        MMLParaStruct& para = m_pCurrentList->emplace_back();
        para.paraName = std::move(m_pendingNames[i]);
        if (values == 0) continue;
        const std::vector<XQValue>& first = (*m_pCurrentList)[open].paraValues;  // after the list grew
        para.paraValues = NewValueList();
        para.paraValues.assign(first.begin(), first.end());
    }
    ClearPending();
    return true;
}

// A refused text leaves the parameters finished before the failure, not the one under way.
void TMMLParser::DropOpenParam() {
    if (!m_pOpenValues) return;
    if (m_pOpenValues != &m_unnamedValues) m_pCurrentList->pop_back();
    m_pOpenValues = nullptr;
}

// At the ampersand before a further group: the group goes into the same parameter, after the
// earlier ones.
bool TMMLParser::NextGroup() {
    if (!m_pCurrentList->empty()) {
        if (m_listStack.size() >= kMaxNestingDepth) {
            return FailBound(MMLParseError::StackOverflow, m_tok.m_ulOffset, 1,
                             "object groups nested deeper than " + std::to_string(kMaxNestingDepth) + " levels");
        }
        std::vector<MMLParaList>& groups = m_pCurrentList->back().objectGroups;
        groups.emplace_back(NewParaList());
        m_listStack.push_back(m_pCurrentList);
        m_pCurrentList = &groups.back();
    }
    ClearPending();
    return true;
}

bool TMMLParser::Run() {
    if (Parse()) return true;
    DropOpenParam();
    return false;
}

bool TMMLParser::Parse() {
    if (!ParseHead()) return false;
    TState state = kParamsBegin;
    for (;;) {
        switch (state) {
        case kParamsBegin: state = AtParamsBegin(); break;
        case kParamNeeded: state = AtParamNeeded(); break;
        case kName: state = AtName(); break;
        case kAfterName: state = AtAfterName(); break;
        case kFirstValue: state = AtFirstValue(); break;
        case kValue: state = AtValue(); break;
        case kAfterValue: state = AtAfterValue(); break;
        case kAfterParam: state = AtAfterParam(); break;
        case kCloseBrace: state = AtCloseBrace(); break;
        case kAfterGroup: state = AtAfterGroup(); break;
        case kAccepted: return true;
        case kRefused: return false;
        }
    }
}

bool TMMLParser::ParseHead() {
    if (!Advance()) return false;
    if (Code() != ':') return Fail(kExpColon);
    if (!Advance()) return false;
    if (Code() != kTokIdent) return Fail(kExpCommandName);
    m_cmd.cmdName = RWCString(m_tok.m_pText, m_tok.m_ulTextLength);  // as soon as it is read
    NoteItem(MMLTextItem::CommandName);
    ClearPending();
    m_listStack.clear();
    if (!Advance()) return false;
    if (Code() != ':') return Fail(kExpColon);
    if (!Advance()) return false;
    if (Code() != '{') return Fail(kExpOpenBrace);
    if (!OpenBrace() || !Advance()) return false;
    m_cmd.paraList.reserve(kTopLevelReserve);  // most commands: one allocation
    return true;
}

// After "{".
TMMLParser::TState TMMLParser::AtParamsBegin() {
    if (Code() == '}') return kCloseBrace;
    if (Code() == ',') {
        if (!Advance()) return kRefused;
        return kParamNeeded;
    }
    if (IsNameStart()) return kName;
    return Refuse(kExpFirstParameter);
}

// After ",".
TMMLParser::TState TMMLParser::AtParamNeeded() {
    if (!IsNameStart()) return Refuse(kExpParameter);
    return kName;
}

TMMLParser::TState TMMLParser::AtName() {
    NoteItem(MMLTextItem::ParaName);
    if (!(m_pendingNames.empty() && !m_heldName ? HoldName() : NameOrValue(m_pendingNames))) return kRefused;
    return kAfterName;
}

TMMLParser::TState TMMLParser::AtAfterName() {
    if (Code() == kTokAnd) {
        PendHeldName();
        if (!Advance()) return kRefused;
        if (!IsNameStart()) return Refuse(kExpName);
        return kName;
    }
    if (Code() == kTokEqual) {
        if (!Advance()) return kRefused;
        return kFirstValue;
    }
    return Refuse(m_bAfterNumber ? kExpAfterNumberName : kExpAfterName);
}

// After "=": an object value's first group, or the first simple value.
TMMLParser::TState TMMLParser::AtFirstValue() {
    if (Code() == '{') {
        if (!OpenBrace() || !Advance()) return kRefused;
        return kParamsBegin;
    }
    if (!IsValueStart()) return Refuse(kExpFirstValue);
    OpenSimpleParam();
    return kValue;
}

TMMLParser::TState TMMLParser::AtValue() {
    if (!IsValueStart()) return Refuse(kExpValue);
    NoteItem(MMLTextItem::Value);
    if (!NameOrValue(*m_pOpenValues)) return kRefused;
    return kAfterValue;
}

TMMLParser::TState TMMLParser::AtAfterValue() {
    if (Code() == kTokAnd) {
        if (!Advance()) return kRefused;
        return kValue;
    }
    if (!EndSimpleParam()) return kRefused;
    return kAfterParam;
}

TMMLParser::TState TMMLParser::AtAfterParam() {
    if (Code() == ',') {
        if (!Advance()) return kRefused;
        return kParamNeeded;
    }
    if (Code() == '}') return kCloseBrace;
    return Refuse(m_bAfterNumber ? kExpAfterNumberValue : kExpAfterParameter);
}

// At "}": the command's own list ends at ";", a group goes on after its parameter.
TMMLParser::TState TMMLParser::AtCloseBrace() {
    CloseBrace();
    m_bAfterNumber = false;
    if (!Advance()) return kRefused;
    if (m_ulOpenBraces != 0) return kAfterGroup;
    if (Code() != ';') return Refuse(kExpSemicolon);
    ClearPending();  // the text after the semicolon is never scanned
    return kAccepted;
}

// After a group: "&" opens the parameter's next group.
TMMLParser::TState TMMLParser::AtAfterGroup() {
    if (Code() != kTokAnd) return kAfterParam;
    if (!NextGroup() || !Advance()) return kRefused;
    if (Code() != '{') return Refuse(kExpOpenBrace);
    if (!OpenBrace() || !Advance()) return kRefused;
    return kParamsBegin;
}

void SetPosition(const char* text, MMLParseError& error) {
    unsigned long line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < error.offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    error.line = line;
    error.column = static_cast<unsigned long>(error.offset - lineStart + 1);
}

// One parse: reset the record, run, report. Scanner, stacks and pending lists belong to this
// call (or to the caller's scratch) and the tables are constant, so parses of different
// threads share nothing and no lock is taken; each message goes whole to the host's sink.
int Analyse(const RWCString& text, MMLCmdStruct& cmd, MMLParseError& error, bool bPrint, size_t maxValues,
            TParseScratch& scratch) {
    error = MMLParseError();
    cmd.cmdName = "";
    if (scratch.pool) scratch.pool->Reclaim(cmd.paraList);
    else cmd.paraList.clear();
    scratch.pendingNames.clear();  // a refused text may have left some
    scratch.unnamedValues.clear();
    scratch.listStack.clear();
    scratch.valueCount = 0;
    scratch.valueBoundHit = false;
    bool accepted = false;
    try {
        TMMLParser parser(text.data(), cmd, error, maxValues == 0 ? kMaxCommandValues : maxValues, scratch);
        accepted = parser.Run();
        scratch.valueCount = parser.ValueCount();
        scratch.valueBoundHit = parser.ValueBoundHit();
    } catch (const std::bad_alloc&) {
        error = MMLParseError();
        error.kind = MMLParseError::StackOverflow;
        error.message = "out of memory";
    }
    if (accepted) return 0;
    SetPosition(text.data(), error);
    if (bPrint) {
        switch (error.kind) {
        case MMLParseError::TokenTooLong:
            NSXQ_util::XQMessage("Input string too long, limit %d\n", static_cast<int>(kMaxTokenLength));
            break;
        case MMLParseError::StackOverflow:
            NSXQ_util::XQMessage("Script parse error : %s \n", "yacc stack overflow");
            break;
        default: NSXQ_util::XQMessage("Script parse error : %s \n", "syntax error"); break;
        }
    }
    return 1;
}

}  // namespace

int AnalyseOneCommand(const RWCString& text, MMLCmdStruct& cmd) {
    MMLParseError error;
    TParseScratch scratch;
    return Analyse(text, cmd, error, true, kMaxCommandValues, scratch);
}

int AnalyseOneCommandEx(const RWCString& text, MMLCmdStruct& cmd, MMLParseError& error) {
    TParseScratch scratch;
    return Analyse(text, cmd, error, false, kMaxCommandValues, scratch);
}

int AnalyseOneCommandEx(const RWCString& text, MMLCmdStruct& cmd, MMLParseError& error, size_t maxCommandValues) {
    TParseScratch scratch;
    return Analyse(text, cmd, error, false, maxCommandValues, scratch);
}

namespace {

// What the grammar wanted where a text stopped, from the texts Fail was given.
MMLExpected ExpectedKind(const MMLParseError& error) {
    if (error.kind == MMLParseError::None) return MMLExpected::Nothing;
    static const struct {
        const char* text;
        MMLExpected kind;
    } kKinds[] = {
        {kExpCommandName, MMLExpected::CommandName}, {kExpFirstParameter, MMLExpected::ParaName},
        {kExpParameter, MMLExpected::ParaName},      {kExpName, MMLExpected::ParaName},
        {kExpFirstValue, MMLExpected::Value},        {kExpValue, MMLExpected::Value},
    };
    for (const auto& k : kKinds)
        if (error.expected == k.text) return k.kind;
    return MMLExpected::Other;
}

}  // namespace

int ListCommandItems(const RWCString& text, std::vector<MMLTextItem>& items, MMLParseError& error, MMLExpected& next) {
    items.clear();
    MMLCmdStruct cmd;
    TParseScratch scratch;
    scratch.items = &items;
    const int result = Analyse(text, cmd, error, false, kMaxCommandValues, scratch);
    next = ExpectedKind(error);
    return result;
}

int AnalyseCommandWithin(const RWCString& text, MMLCmdStruct& cmd, MMLParseError& error, size_t maxCommandValues,
                         TParseScratch* scratch) {
    if (scratch) return Analyse(text, cmd, error, true, maxCommandValues, *scratch);
    TParseScratch own;
    return Analyse(text, cmd, error, true, maxCommandValues, own);
}

}  // namespace NSXQ_script
