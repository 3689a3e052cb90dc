#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "scriptutil/cmdnameconvert.h"
#include "temp_dir.h"

using NSXQ_script::CmdNameConvert;

namespace {

// The registry is process-wide; each test uses codes of its own range and removes them.
class CmdNames : public testing::Test {
protected:
    void TearDown() override {
        for (unsigned long code : m_codes) CmdNameConvert::RemoveCmdNameIDMap(code);
    }
    void Add(const char* name, unsigned long code) {
        CmdNameConvert::AddCmdNameIDMap(name, code);
        m_codes.push_back(code);
    }
    std::vector<unsigned long> m_codes;
};

TEST_F(CmdNames, NameToCodeIsExact) {
    Add("cfg-nepara", 0x10001);
    unsigned long code = 0;
    EXPECT_TRUE(CmdNameConvert::GetCorrespondCmdID("cfg-nepara", code));
    EXPECT_EQ(code, 0x10001u);
    code = 77;
    EXPECT_FALSE(CmdNameConvert::GetCorrespondCmdID("CFG-NEPARA", code));
    EXPECT_EQ(code, 77u);
}

// More names than a thread keeps quick answers for, so that names meet on the same ones: each
// still gives its own code, in any order of lookups, and names that are prefixes of one
// another stay apart.
TEST_F(CmdNames, ManyNamesLookedUpInTurnGiveTheirOwnCodes) {
    constexpr unsigned long kBase = 0x40000;
    constexpr int kNames = 3000;
    for (int i = 0; i < kNames; ++i)
        Add(("cfg-many-" + std::to_string(i)).c_str(), kBase + static_cast<unsigned long>(i));
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < kNames; ++k) {
            const int i = (k * 7919 + round * 13) % kNames;  // a different order each round
            unsigned long code = 0;
            ASSERT_TRUE(CmdNameConvert::GetCorrespondCmdID(("cfg-many-" + std::to_string(i)).c_str(), code)) << i;
            ASSERT_EQ(code, kBase + static_cast<unsigned long>(i)) << i;
        }
    }
    unsigned long code = 0;
    EXPECT_FALSE(CmdNameConvert::GetCorrespondCmdID("cfg-many-", code));
    EXPECT_FALSE(CmdNameConvert::GetCorrespondCmdID("cfg-many-30000", code));
}

TEST_F(CmdNames, CatalogueLinesAreRegisteredAndBadOnesNumbered) {
    xqtest::TempDir dir;
    const std::string path = dir.Write("catalogue.txt",
                                       "# commands\n"
                                       "\n"
                                       "  cat-one = 0x7A0001\r\n"
                                       "cat-two=8000002\n"
                                       "no code here\n"
                                       "cat-big = 0x100000000\n"
                                       " = 5\n"
                                       "cat-minus = -1\n"
                                       "cat-text = 12ab\n"
                                       "\tcat-three\t=\t0xFFFFFFFF\n");
    for (unsigned long code : {0x7A0001ul, 8000002ul, 0xFFFFFFFFul}) m_codes.push_back(code);
    std::vector<std::string> names;
    std::vector<unsigned long> bad;
    ASSERT_TRUE(NSXQ_script::RegisterCommandCatalogue(path, &names, &bad));
    EXPECT_EQ(names, (std::vector<std::string>{"cat-one", "cat-two", "cat-three"}));
    EXPECT_EQ(bad, (std::vector<unsigned long>{5, 6, 7, 8, 9}));
    const struct {
        const char* name;
        unsigned long code;
    } expected[] = {{"cat-one", 0x7A0001}, {"cat-two", 8000002}, {"cat-three", 0xFFFFFFFF}};
    for (const auto& e : expected) {
        unsigned long code = 0;
        EXPECT_TRUE(CmdNameConvert::GetCorrespondCmdID(e.name, code)) << e.name;
        EXPECT_EQ(code, e.code) << e.name;
    }
    unsigned long code = 0;
    EXPECT_FALSE(CmdNameConvert::GetCorrespondCmdID("cat-big", code));
    EXPECT_FALSE(NSXQ_script::RegisterCommandCatalogue(dir.Path() + "missing.txt", nullptr, nullptr));
}

TEST(CommandCodeText, OnlyDigitsOfOneBase) {
    const struct {
        const char* text;
        long long code;  // -1: refused
    } cases[] = {
        {"65538", 65538},
        {"0x10002", 0x10002},
        {"0X1000b", 0x1000b},
        {"4294967295", 0xFFFFFFFFll},
        {"0xFFFFFFFF", 0xFFFFFFFFll},
        {"+0x10002", -1},
        {"-1", -1},
        {" 5", -1},
        {"5 ", -1},
        {"0x", -1},
        {"", -1},
        {"4294967296", -1},
        {"0x100000000", -1},
        {"12a", -1},
        {"0x1g", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned long code = 7;
        EXPECT_EQ(NSXQ_script::ParseCommandCode(c.text, code), c.code >= 0);
        EXPECT_EQ(code, c.code >= 0 ? static_cast<unsigned long>(c.code) : 7ul);
    }
}

TEST_F(CmdNames, UnseenNamesGetCodesOfTheReservedRange) {
    const unsigned long first = NSXQ_script::CodeOfCommandName("cfg-unseen-one");
    const unsigned long second = NSXQ_script::CodeOfCommandName("cfg-unseen-two");
    m_codes.insert(m_codes.end(), {first, second});
    EXPECT_GE(first, NSXQ_script::kUnseenNameCodeBase);
    EXPECT_GT(second, first);
    EXPECT_EQ(NSXQ_script::CodeOfCommandName("cfg-unseen-one"), first);
    Add("cfg-seen", 0x7F300001);
    EXPECT_EQ(NSXQ_script::CodeOfCommandName("cfg-seen"), 0x7F300001u);
}

TEST_F(CmdNames, FirstRegistrationOfACodeWins) {
    Add("first-a", 0x70005);
    Add("first-b", 0x70005);
    std::string name;
    EXPECT_TRUE(CmdNameConvert::GetCorrespondCmdName(name, 0x70005));
    EXPECT_EQ(name, "first-a");
    unsigned long code = 0;
    EXPECT_FALSE(CmdNameConvert::GetCorrespondCmdID("first-b", code));
}

TEST_F(CmdNames, SharedNameGivesSmallestCode) {
    Add("shared", 0x70007);
    Add("shared", 0x70003);
    unsigned long code = 0;
    EXPECT_TRUE(CmdNameConvert::GetCorrespondCmdID("shared", code));
    EXPECT_EQ(code, 0x70003u);
    CmdNameConvert::RemoveCmdNameIDMap(0x70003);
    EXPECT_TRUE(CmdNameConvert::GetCorrespondCmdID("shared", code));
    EXPECT_EQ(code, 0x70007u);
}

// A name looked up before it is registered, or again after its code is removed, gives the
// registry's answer of that moment, in the thread that asked before and in any other.
TEST_F(CmdNames, LookupsFollowEveryChange) {
    auto lookup = [](const char* name) {
        unsigned long code = 0;
        return CmdNameConvert::GetCorrespondCmdID(name, code) ? code : 0ul;
    };
    auto elsewhere = [&](const char* name) {
        unsigned long code = 0;
        std::thread([&] { code = lookup(name); }).join();
        return code;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(lookup("late-name"), 0u);
        EXPECT_EQ(lookup("late-name"), 0u);  // asked twice before it exists
        Add("late-name", 0x70020);
        EXPECT_EQ(lookup("late-name"), 0x70020u);
        EXPECT_EQ(elsewhere("late-name"), 0x70020u);
        Add("late-name", 0x70019);
        EXPECT_EQ(lookup("late-name"), 0x70019u);
        CmdNameConvert::RemoveCmdNameIDMap(0x70019);
        EXPECT_EQ(lookup("late-name"), 0x70020u);
        CmdNameConvert::RemoveCmdNameIDMap(0x70020);
        EXPECT_EQ(lookup("late-name"), 0u);
        EXPECT_EQ(elsewhere("late-name"), 0u);
    }
}

TEST_F(CmdNames, NamesOfCodesFollowEveryChange) {
    auto lookup = [](unsigned long code) {
        std::string name = "none";
        CmdNameConvert::GetCorrespondCmdName(name, code);
        return name;
    };
    auto elsewhere = [&](unsigned long code) {
        std::string name;
        std::thread([&] { name = lookup(code); }).join();
        return name;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(lookup(0x70021), "none");
        EXPECT_EQ(lookup(0x70021), "none");  // asked twice before it exists
        Add("late-code", 0x70021);
        EXPECT_EQ(lookup(0x70021), "late-code");
        EXPECT_EQ(elsewhere(0x70021), "late-code");
        CmdNameConvert::RemoveCmdNameIDMap(0x70021);
        EXPECT_EQ(lookup(0x70021), "none");
        Add("other-name", 0x70021);
        EXPECT_EQ(lookup(0x70021), "other-name");
        CmdNameConvert::RemoveCmdNameIDMap(0x70021);
        EXPECT_EQ(elsewhere(0x70021), "none");
    }
}

TEST_F(CmdNames, RemovalLeavesTheOutputAlone) {
    Add("gone", 0x70010);
    CmdNameConvert::RemoveCmdNameIDMap(0x70010);
    std::string name = "unchanged";
    EXPECT_FALSE(CmdNameConvert::GetCorrespondCmdName(name, 0x70010));
    EXPECT_EQ(name, "unchanged");
    CmdNameConvert::RemoveCmdNameIDMap(0x70010);  // a second removal does nothing
    unsigned long code = 0;
    EXPECT_FALSE(CmdNameConvert::GetCorrespondCmdID("gone", code));
}

TEST_F(CmdNames, RegistryCopiesTheName) {
    char buffer[] = "copied-name";
    Add(buffer, 0x70020);
    buffer[0] = 'X';
    std::string name;
    ASSERT_TRUE(CmdNameConvert::GetCorrespondCmdName(name, 0x70020));
    EXPECT_EQ(name, "copied-name");
}

TEST_F(CmdNames, NullNamesAreHarmless) {
    CmdNameConvert::AddCmdNameIDMap(nullptr, 0x70030);
    std::string name;
    EXPECT_FALSE(CmdNameConvert::GetCorrespondCmdName(name, 0x70030));
    unsigned long code = 0;
    EXPECT_FALSE(CmdNameConvert::GetCorrespondCmdID(nullptr, code));
}

TEST_F(CmdNames, EmptyNameAndCaseArePreserved) {
    Add("", 0x70040);
    Add("MiXed", 0x70041);
    unsigned long code = 0;
    EXPECT_TRUE(CmdNameConvert::GetCorrespondCmdID("", code));
    EXPECT_EQ(code, 0x70040u);
    EXPECT_TRUE(CmdNameConvert::GetCorrespondCmdID("MiXed", code));
    EXPECT_EQ(code, 0x70041u);
}

TEST_F(CmdNames, ConcurrentRegistrationKeepsEveryEntry) {
    static constexpr unsigned long base = 0x710000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (unsigned long i = 0; i < 500; ++i) {
                unsigned long code = base + static_cast<unsigned long>(t) * 1000 + i;
                CmdNameConvert::AddCmdNameIDMap(("n" + std::to_string(code)).c_str(), code);
                unsigned long found = 0;
                CmdNameConvert::GetCorrespondCmdID(("n" + std::to_string(code)).c_str(), found);
            }
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t)
        for (unsigned long i = 0; i < 500; ++i) {
            unsigned long code = base + static_cast<unsigned long>(t) * 1000 + i;
            m_codes.push_back(code);
            std::string name;
            ASSERT_TRUE(CmdNameConvert::GetCorrespondCmdName(name, code));
            EXPECT_EQ(name, "n" + std::to_string(code));
        }
}

// Threads reading scripts meet the same new names at once: each name ends with one code that
// every thread is given.
TEST_F(CmdNames, UnseenNamesMetByManyThreadsGetOneCode) {
    constexpr int kThreads = 4, kNames = 200;
    std::vector<std::vector<unsigned long>> got(kThreads, std::vector<unsigned long>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &got] {
            for (int i = 0; i < kNames; ++i)
                got[static_cast<size_t>(t)][static_cast<size_t>(i)] =
                    NSXQ_script::CodeOfCommandName("cfg-met-" + std::to_string(i));
        });
    for (auto& th : threads) th.join();
    for (int i = 0; i < kNames; ++i) {
        unsigned long code = 0;
        ASSERT_TRUE(CmdNameConvert::GetCorrespondCmdID(("cfg-met-" + std::to_string(i)).c_str(), code));
        for (int t = 0; t < kThreads; ++t) EXPECT_EQ(got[static_cast<size_t>(t)][static_cast<size_t>(i)], code);
    }
    // Every code the threads took, used or not, goes with the test.
    for (unsigned long code = NSXQ_script::kUnseenNameCodeBase; code < NSXQ_script::CodeOfCommandName("cfg-met-end");
         ++code)
        m_codes.push_back(code);
    m_codes.push_back(NSXQ_script::CodeOfCommandName("cfg-met-end"));
}

}  // namespace
