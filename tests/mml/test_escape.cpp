#include <gtest/gtest.h>

#include <random>
#include <string>

#include "scriptutil/scriptescape.h"
#include "writtenform.h"
#include "xqplatform/hostapi.h"

using namespace NSXQ_script;

namespace {

struct RestoreCase {
    const char* name;
    std::string stored;
    std::string current;
    std::string old;
};

// B stands for one backslash, Q for a double quote, S for a single quote.
std::string T(const char* pattern) {
    std::string s;
    for (const char* p = pattern; *p; ++p) s += *p == 'B' ? '\\' : *p == 'Q' ? '"' : *p == 'S' ? '\'' : *p;
    return s;
}

const RestoreCase kRestoreCases[] = {
    {"escaped_double_quote", T("BQ"), T("Q"), T("Q")},
    {"escaped_single_quote", T("BS"), T("S"), T("S")},
    {"two_backslashes_letter", T("BBa"), T("Ba"), T("Ba")},
    {"one_backslash_letter", T("Ba"), T("a"), T("Ba")},
    {"three_backslashes_quote", T("BBBQ"), T("BQ"), T("BQ")},
    {"three_backslashes_letter", T("BBBa"), T("Ba"), T("BBBa")},
    {"four_backslashes_letter", T("BBBBa"), T("BBa"), T("BBa")},
    {"two_backslashes_at_end", T("BB"), T("B"), T("B")},
    {"one_backslash_at_end", T("B"), T(""), T("B")},
    {"quote_first", T("Q"), T("Q"), T("Q")},
    {"plain", T("abc"), T("abc"), T("abc")},
    // Longer runs, and runs one after another.
    {"four_backslashes_quote", T("BBBBQ"), T("BBQ"), T("BBBQ")},
    {"five_backslashes_quote", T("BBBBBQ"), T("BBQ"), T("BBQ")},
    {"six_backslashes_quote", T("aBBBBBBQ"), T("aBBBQ"), T("aBBBBBQ")},
    {"six_backslashes_letter", T("BBBBBBa"), T("BBBa"), T("BBBa")},
    {"four_backslashes_at_end", T("BBBB"), T("BB"), T("BB")},
    {"five_backslashes_at_end", T("BBBBB"), T("BB"), T("BBBBB")},
    {"escaped_quote_inside", T("aBBQb"), T("aBQb"), T("aBQb")},
    {"escaped_quotes_in_turn", T("BQBQ"), T("QQ"), T("QQ")},
    {"runs_around_a_single_quote", T("BBSBB"), T("BSB"), T("BSB")},
    {"empty", T(""), T(""), T("")},
};

TEST(Escape, RestoreBothSchemes) {
    for (const auto& c : kRestoreCases) {
        SCOPED_TRACE(c.name);
        std::string out = "junk";
        UnConvertSpecialCharInStrForCurrent(out, c.stored);
        EXPECT_EQ(out, c.current);
        out = "junk";
        UnConvertSpecialCharInStrForOld(out, c.stored);
        EXPECT_EQ(out, c.old);
        // The same string as input and output.
        std::string inPlace = c.stored + T("abcBBBBxyz0123456789");
        const std::string longer = inPlace;
        std::string apart;
        UnConvertSpecialCharInStrForCurrent(apart, longer);
        UnConvertSpecialCharInStrForCurrent(inPlace, inPlace);
        EXPECT_EQ(inPlace, apart);
        inPlace = longer;
        UnConvertSpecialCharInStrForOld(apart, longer);
        UnConvertSpecialCharInStrForOld(inPlace, inPlace);
        EXPECT_EQ(inPlace, apart);
    }
}

TEST(Escape, ConvertAppends) {
    std::string out = "keep:";
    ConvertSpecialCharInStr(out, T("aBbQcS"));
    EXPECT_EQ(out, "keep:" + T("aBBbBQcS"));
    std::string empty = "x";
    ConvertSpecialCharInStr(empty, "");
    EXPECT_EQ(empty, "x");
}

struct VersionCase {
    const char* name;
    bool inTask;
    const char* flag;  // null: no flag
    bool current;
};

TEST(Escape, SchemeFollowsTheTaskScriptVersion) {
    const VersionCase cases[] = {
        {"no_task", false, nullptr, false},
        {"no_flag", true, nullptr, false},
        {"threshold", true, "50855936", true},         // 0x03080000
        {"just_below", true, "50855935", false},       // 0x0307FFFF
        {"default_version", true, "33620738", false},  // 0x02010302
        {"not_decimal", true, "3.8.0.0", false},
        {"empty_flag", true, "", false},
        {"high_bit_is_negative", true, "4278190080", false},  // 0xFF000000 as signed 32-bit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        if (!c.inTask) {
            UnConvertSpecialCharInStr(out, T("Ba"));
        } else {
            NSXQ_util::XQTaskScope task;
            if (c.flag) task.Context().SetTaskFlag("Script_Version", c.flag);
            UnConvertSpecialCharInStr(out, T("Ba"));
        }
        EXPECT_EQ(out, c.current ? T("a") : T("Ba"));
    }
}

// A text without backslashes comes back as it is under either scheme, into another string
// (whatever it held) or in place.
TEST(Escape, TextWithoutBackslashesComesBackUnchanged) {
    const char* const texts[] = {"", "plain", "a\"b'c", "\xE4\xB8\x80 16 bytes or more"};
    for (const char* flag : {"50855936", "33620738"}) {  // current scheme, old scheme
        NSXQ_util::XQTaskScope task;
        task.Context().SetTaskFlag("Script_Version", flag);
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(flag) + " " + text);
            std::string apart = "held before";
            UnConvertSpecialCharInStr(apart, text);
            EXPECT_EQ(apart, text);
            std::string inPlace = text;
            UnConvertSpecialCharInStr(inPlace, inPlace);
            EXPECT_EQ(inPlace, text);
        }
    }
}

// Whatever the writers escape, both schemes give back.
TEST(Escape, RoundTripOfRandomTexts) {
    std::mt19937 gen(20261222);
    const char alphabet[] = {'a', 'Z', '\\', '"', '\'', ' ', ';', '\xE4'};
    for (int n = 0; n < 2000; ++n) {
        std::string text;
        size_t len = gen() % 12;
        for (size_t i = 0; i < len; ++i) text += alphabet[gen() % sizeof alphabet];
        std::string escaped, current, old;
        ConvertSpecialCharInStr(escaped, text);
        UnConvertSpecialCharInStrForCurrent(current, escaped);
        ASSERT_EQ(current, text) << "escaped: " << escaped;
        // The old scheme also unescapes single quotes, which the writers never escape: a run of
        // two or more backslashes before one loses a backslash (shown below).
        if (text.find(T("BBS")) != std::string::npos) continue;
        UnConvertSpecialCharInStrForOld(old, escaped);
        ASSERT_EQ(old, text) << "escaped: " << escaped;
    }
}

// Every text of up to eight characters of a letter, a backslash, a double and a single quote:
// the one look agrees with restoring and escaping again, under both schemes.
TEST(Escape, ReescapesToItselfAsRestoringAndEscapingDo) {
    const char kChars[] = {'a', '\\', '"', '\''};
    for (unsigned long version : {kDefaultScriptVersion, kCurrentEscapeVersion}) {
        size_t same = 0, total = 0;
        for (size_t length = 0; length <= 8; ++length) {
            size_t count = 1;
            for (size_t i = 0; i < length; ++i) count *= 4;
            for (size_t n = 0; n < count; ++n, ++total) {
                std::string text;
                for (size_t i = 0, k = n; i < length; ++i, k /= 4) text += kChars[k % 4];
                std::string restored, escaped;
                UnConvertSpecialCharInStrForVersion(restored, text, version);
                ConvertSpecialCharInStr(escaped, restored);
                ASSERT_EQ(ReescapesToItself(text, version), escaped == text) << text << " " << version;
                same += escaped == text;
            }
        }
        EXPECT_GT(same, total / 100);  // both answers are met many times
        EXPECT_LT(same, total);
    }
}

TEST(Escape, OldSchemeLosesABackslashBeforeASingleQuote) {
    std::string escaped, old;
    ConvertSpecialCharInStr(escaped, T("BBS"));
    EXPECT_EQ(escaped, T("BBBBS"));
    UnConvertSpecialCharInStrForOld(old, escaped);
    EXPECT_EQ(old, T("BBBS"));
    std::string single;
    escaped.clear();
    ConvertSpecialCharInStr(escaped, T("BS"));
    UnConvertSpecialCharInStrForOld(single, escaped);
    EXPECT_EQ(single, T("BS"));
}

TEST(Escape, SchemeByVersion) {
    struct Case {
        unsigned long version;
        bool current;
    } cases[] = {
        {0x03080000, true},    {0x0307FFFF, false},
        {0x7FFFFFFF, true},    {0x80000000, false},  // compared as a signed 32-bit number
        {0xFFFFFFFF, false},   {kDefaultScriptVersion, false},
        {0x103080000ul, true},  // kept to 32 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(UsesCurrentEscapeScheme(c.version), c.current);
        std::string out = "stale";
        UnConvertSpecialCharInStrForVersion(out, "\\a", c.version);  // one backslash, then a letter
        EXPECT_EQ(out, c.current ? "a" : "\\a");
    }
}

// A name the parameter writers take for a word is one the writer's rules find bare, so that
// writing it unlooked-at changes nothing; the length comes with it.
TEST(WrittenForm, WordNamesAreBareNames) {
    static const char kBytes[] = "aZ_-09x.& \"Q\x80";
    std::mt19937 rng(11);
    int words = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string name;
        for (size_t n = 1 + rng() % 6; name.size() < n;) name += kBytes[rng() % (sizeof kBytes - 1)];
        bool word = false;
        ASSERT_EQ(MeasureName(name.c_str(), word), name.size());
        if (!word) continue;
        ++words;
        EXPECT_TRUE(IsBareScriptText(name, false)) << name;
        EXPECT_NE(ClassifyScriptText(name, true), ScriptTextForm::kQuoted) << name;
    }
    EXPECT_GT(words, 1000);  // the alphabet makes many
    bool word = true;
    EXPECT_EQ(MeasureName("", word), 0u);
    EXPECT_FALSE(word);
}

TEST(WrittenForm, WhichTextsStayBare) {
    struct Case {
        const char* text;
        bool name;
        ScriptTextForm form;
    } cases[] = {
        {"online", false, ScriptTextForm::kWord},
        {"ne-01_b", false, ScriptTextForm::kWord},
        {"-", false, ScriptTextForm::kWord},
        {"0xzz", false, ScriptTextForm::kWord},
        {"12", false, ScriptTextForm::kNumber},
        {"-2147483648", false, ScriptTextForm::kNumber},
        {"1.50", false, ScriptTextForm::kNumber},
        {"2147483648", false, ScriptTextForm::kQuoted},  // beyond int32: would change
        {"012", false, ScriptTextForm::kQuoted},         // reads back as 12
        {"-0", false, ScriptTextForm::kQuoted},
        {"0x1f", false, ScriptTextForm::kQuoted},    // reads back as a number
        {"Online", false, ScriptTextForm::kQuoted},  // capitals are folded in values
        {"Online", true, ScriptTextForm::kWord},     // ... and allowed in names
        {"a b", false, ScriptTextForm::kQuoted},
        {"a&b", false, ScriptTextForm::kQuoted},
        {"", false, ScriptTextForm::kQuoted},
        {"caf\xC3\xA9", false, ScriptTextForm::kQuoted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ClassifyScriptText(c.text, c.name), c.form);
    }
    struct ListCase {
        const char* text;
        bool valueList;
        bool bare;
    } lists[] = {
        {"1&2&x", true, true}, {"1&&4", true, true},  {"1&&&4", true, false}, {"&1", true, false},
        {"1&", true, false},   {"1&2", false, false}, {"Slot", false, true},  {"a\"b", true, false},
    };
    for (const auto& c : lists) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsBareScriptText(c.text, c.valueList), c.bare);
    }
}

}  // namespace
