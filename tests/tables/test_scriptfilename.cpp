/*
 * Pins the names ScriptFileName builds from a prefix, an optional NE part, a name and an encoding,
 * and the parts it reads back out of a name. The generation tests fix the exact text and the
 * length limit, the analysis tests fix which names are accepted and what a refusal leaves behind,
 * and a round trip joins the two directions. A separate table covers GetPhyIDFromScriptFileName,
 * which reads the NE ID as one decimal number. The tests run with a recording host in place, and
 * the tables trace each row so that a failure names it.
 */
#include <gtest/gtest.h>

#include <string>

#include "recording_host.h"
#include "scriptutil/scriptfilename.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

class ScriptFileNameTest : public testing::Test {
protected:
    // Has to be declared before m_scope, which is given its address: members are built in this
    // order and destroyed in reverse, so the host outlives the scope.
    xqtest::RecordingHost m_host;
    NSXQ_util::XQScopedHost m_scope{&m_host};
};

// Streaming a null char pointer is undefined behaviour, so case fields that may be null pass
// through here before they reach a trace or a failure message.
const char* Show(const char* s) { return s ? s : "(null)"; }

TEST_F(ScriptFileNameTest, GeneratedNamesHaveTheirForm) {
    // A missing name is treated differently per form. The plain form leaves it out with its
    // separator ("NMInfo_(GBK).txt"), while the NE forms keep an empty part
    // ("NEData_9-1__(UTF-8).txt"). A null IP address drops the whole NE part, and a null prefix
    // still leaves its separator, as in "_x_(UTF-8).txt".
    struct Case {
        const char* label;
        int form;  // 0 plain, 1 NE ID, 2 IP address
        const char* prefix;
        // Written as two decimal halves of 16 bits: 0x00090001 becomes 9-1 and 0xFFFFFFFF becomes
        // 65535-65535. The row 0x100090001 needs an unsigned long wider than 32 bits to compile,
        // since a constant that does not fit may not be narrowed inside braces.
        unsigned long neId;
        const char* ip;
        const char* name;
        const char* encoding;
        const char* expected;
        // A null encoding falls back to UTF-8, and GetEncoding returns the cleaned text: "../../x"
        // is reported as "______x".
        const char* expectedEncoding;
    } cases[] = {
        {"plain with name", 0, "NEData", 0, nullptr, "a:b", nullptr, "NEData_a_b_(UTF-8).txt", "UTF-8"},
        {"plain without name", 0, "NMInfo", 0, nullptr, nullptr, "GBK", "NMInfo_(GBK).txt", "GBK"},
        {"plain null prefix", 0, nullptr, 0, nullptr, "x", nullptr, "_x_(UTF-8).txt", "UTF-8"},
        {"NE ID halves", 1, "NEData", 0x00090001, nullptr, "ne1", "GBK", "NEData_9-1_ne1_(GBK).txt", "GBK"},
        {"NE ID upper half 0", 1, "NEData", 0x00000005, nullptr, "ne5", nullptr, "NEData_0-5_ne5_(UTF-8).txt", "UTF-8"},
        {"NE ID largest halves", 1, "NEPort", 0xFFFFFFFF, nullptr, "n", nullptr, "NEPort_65535-65535_n_(UTF-8).txt",
         "UTF-8"},
        {"NE ID beyond 32 bits", 1, "NEPort", 0x100090001ul, nullptr, "n", nullptr, "NEPort_9-1_n_(UTF-8).txt",
         "UTF-8"},
        {"NE ID without name", 1, "NEData", 0x00090001, nullptr, nullptr, nullptr, "NEData_9-1__(UTF-8).txt", "UTF-8"},
        {"IP without name", 2, "NEData", 0, "10.0.0.1", nullptr, nullptr, "NEData_10.0.0.1__(UTF-8).txt", "UTF-8"},
        {"IP with name", 2, "NEData", 0, "10.0.0.1", "ne.1", "ISO8859-1", "NEData_10.0.0.1_ne.1_(ISO8859-1).txt",
         "ISO8859-1"},
        {"null IP", 2, "NEData", 0, nullptr, "n", nullptr, "NEData_n_(UTF-8).txt", "UTF-8"},
        // The 14 characters, and hyphens and single dots that stay.
        {"special characters", 0, "P", 0, nullptr, "a/b\\c:d*e?f\"g<h>i|j'k!l$m;n&o-p.q", nullptr,
         "P_a_b_c_d_e_f_g_h_i_j_k_l_m_n_o-p.q_(UTF-8).txt", "UTF-8"},
        // A name can never lead out of the directory it is used in.
        {"dot dot in name", 1, "NEData", 0x00090001, nullptr, "../../etc/passwd", nullptr,
         "NEData_9-1_______etc_passwd_(UTF-8).txt", "UTF-8"},
        {"dot dot in IP", 2, "NEData", 0, "../x", "n", nullptr, "NEData____x_n_(UTF-8).txt", "UTF-8"},
        {"slash in encoding", 0, "P", 0, nullptr, "n", "../../x", "P_n_(______x).txt", "______x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptFileName f;
        // The type of the second argument selects the GenerateNEFileName overload, unsigned long
        // for an NE ID and const char* for an IP address, which is why the table keeps the two in
        // separate fields.
        if (c.form == 0) f.GenerateFileName(c.prefix, c.name, c.encoding);
        else if (c.form == 1) f.GenerateNEFileName(c.prefix, c.neId, c.name, c.encoding);
        else f.GenerateNEFileName(c.prefix, c.ip, c.name, c.encoding);
        EXPECT_EQ(f.GetFileName(), c.expected);
        EXPECT_EQ(f.GetEncoding(), c.expectedEncoding);
        EXPECT_EQ(f.GetPrefix(), c.prefix ? c.prefix : "");
        // Only the low 32 bits are kept, so 0x100090001 is expected back as 0x00090001. The forms
        // without an NE ID must report 0.
        EXPECT_EQ(f.GetPhyNEID(), c.form == 1 ? (c.neId & 0xFFFFFFFFul) : 0ul);
        // The address comes back as it was passed, unlike the encoding: for "../x" the file name
        // holds "___x" while the getter still returns "../x".
        EXPECT_EQ(f.GetIPAddr(), c.form == 2 && c.ip ? c.ip : "");
    }
}

TEST_F(ScriptFileNameTest, LongPartsAreCutToOneDirectoryEntry) {
    // Well over the 255 bytes asserted below, so the name part has to be shortened.
    const std::string longName(400, 'n');
    // "NEData_9-1_" takes 11 bytes and "_(GBK).txt" takes 10, which leaves at most 234 for the
    // name. Since 234 is a multiple of 3, a name made of three-byte characters alone could be cut
    // there cleanly; the leading "a" moves the boundaries to 1, 4, 7 and so on, and 234 is none of
    // them.
    std::string utf8Name = "a";                                // so that the cut falls inside a character
    for (int i = 0; i < 150; ++i) utf8Name += "\xE4\xB8\xAD";  // a three-byte character
    for (const std::string& name : {longName, utf8Name}) {
        ScriptFileName f;
        f.GenerateNEFileName("NEData", 0x00090001ul, name.c_str(), "GBK");
        const std::string& built = f.GetFileName();
        SCOPED_TRACE(built.substr(0, 40));
        EXPECT_LE(built.size(), 255u);
        EXPECT_EQ(built.compare(0, 11, "NEData_9-1_"), 0);
        // The shortening must come out of the name alone: the encoding and extension at the end
        // survive whole, as does the NE part at the front.
        EXPECT_EQ(built.compare(built.size() - 10, 10, "_(GBK).txt"), 0);
        // No character is split: the kept name part is whole characters of the original.
        std::string part = built.substr(11, built.size() - 21);
        EXPECT_EQ(name.compare(0, part.size(), part), 0);
        // Proves that something was cut and makes name[part.size()] below the first byte left out,
        // not the terminator.
        ASSERT_LT(part.size(), name.size());
        // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 gives 0x80. If the
        // first dropped byte were one of them, its character would have been split.
        EXPECT_NE(static_cast<unsigned char>(name[part.size()]) & 0xC0, 0x80);
        ScriptFileName back;
        EXPECT_TRUE(back.AnalyseFileName(built.c_str()));
        EXPECT_EQ(back.GetPhyNEID(), 0x00090001ul);
    }
}

TEST_F(ScriptFileNameTest, AnalysedNamesGiveTheirPrefixAndNE) {
    struct Case {
        const char* name;
        // False only when there is no "_" after the directory or the name could not be one
        // directory entry. An NE part that cannot be read still gives true, with the ID 0 and no
        // address.
        bool ok;
        const char* prefix;
        // The NE part is the text between the first and second "_" after the directory. "9-1"
        // gives 9 * 65536 + 1 = 0x00090001, each half may reach 65535, and a "0x" number is also
        // read as long as it fits 32 bits. A dotted address fills ip instead and leaves this at 0.
        unsigned long neId;
        const char* ip;
    } cases[] = {
        {"NEData_9-1_ne1_(GBK).txt", true, "NEData", 0x00090001, ""},
        {"/var/scripts/NEData_9-1_ne1_(GBK).txt", true, "NEData", 0x00090001, ""},
        {"C:\\scripts\\in\\NEData_9-1_ne1_(GBK).txt", true, "NEData", 0x00090001, ""},
        {"/a\\b/NEData_9-1_ne1_(GBK).txt", true, "NEData", 0x00090001, ""},
        {"NEData_0x90001_x.txt", true, "NEData", 0x90001, ""},
        {"NEData_0xffffffff_x.txt", true, "NEData", 0xFFFFFFFF, ""},
        {"NEData_10.0.0.1_x.txt", true, "NEData", 0, "10.0.0.1"},
        {"NEData_0.0.0.1_x.txt", true, "NEData", 0, ""},  // a leading zero is never an address
        {"NEData_0-5_x.txt", true, "NEData", 0x00000005, ""},
        {"NEData_65535-65535_x.txt", true, "NEData", 0xFFFFFFFF, ""},
        {"NEData__x.txt", true, "NEData", 0, ""},
        {"NEData_9-1.txt", true, "NEData", 0, ""},  // no second "_"
        {"_9-1_x.txt", true, "", 0x00090001, ""},
        // NE parts that are not what the generation writes are not read as an NE.
        {"NEData_65536-1_x.txt", true, "NEData", 0, ""},
        {"NEData_-1-1_x.txt", true, "NEData", 0, ""},
        {"NEData_9-1x_x.txt", true, "NEData", 0, ""},
        {"NEData_9-_x.txt", true, "NEData", 0, ""},
        {"NEData_0x123456789_x.txt", true, "NEData", 0, ""},
        {"NEData_0x_x.txt", true, "NEData", 0, ""},
        {"NEData_0xg1_x.txt", true, "NEData", 0, ""},
        {"NEData_10.0.0.256_x.txt", true, "NEData", 0, ""},
        {"NEData_10.0.0_x.txt", true, "NEData", 0, ""},
        {"NEData_10.0.0.1.5_x.txt", true, "NEData", 0, ""},
        {"NEData_ne1_x.txt", true, "NEData", 0, ""},
        // No "_", or no name at all.
        {"plain.txt", false, "", 0, ""},
        {"/dir/", false, "", 0, ""},
        {"", false, "", 0, ""},
        // Names that could not be one directory entry.
        {"NEData_9-1_.._x.txt", false, "", 0, ""},
        {"/scripts/NEData_9-1_a..b_(UTF-8).txt", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptFileName f;
        f.GenerateNEFileName("Old", "10.9.9.9", "stale", "GBK");  // parts a refusal must not keep
        EXPECT_EQ(f.AnalyseFileName(c.name), c.ok);
        if (c.ok) {
            EXPECT_EQ(f.GetPrefix(), c.prefix);
            EXPECT_EQ(f.GetPhyNEID(), c.neId);
            EXPECT_EQ(f.GetIPAddr(), c.ip);
            // The whole argument is kept, directory included, even though the parts come from the
            // last path component.
            EXPECT_EQ(f.GetFileName(), c.name);
        }
        EXPECT_EQ(f.GetEncoding(), "GBK");  // the analysis never sets it
    }
}

TEST_F(ScriptFileNameTest, RefusedNamesLeaveNothingOfThemselvesOrEarlierNames) {
    // 11 + 250 + 4 = 265 bytes, ten more than one directory entry may have.
    const std::string tooLongEntry = "NEData_9-1_" + std::string(250, 'x') + ".txt";
    // The last component is short and valid by itself, so only the length of the whole path can
    // cause this refusal.
    const std::string tooLongPath = std::string(4100, 'd') + "/NEData_9-1_x.txt";
    const std::string longestEntry = "NEData_9-1_" + std::string(240, 'x') + ".txt";  // 255 bytes
    struct Case {
        const char* label;
        std::string name;
        bool ok;
    } cases[] = {
        {"dot dot", "NEData_9-1_.._x.txt", false},
        {"entry over 255 bytes", tooLongEntry, false},
        {"path over 4096 bytes", tooLongPath, false},
        {"entry of 255 bytes", longestEntry, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptFileName f;
        // Starts from an NE ID, where the test above starts from an IP address, so that between
        // them both kinds of leftover are seen to be cleared.
        f.GenerateNEFileName("Old", 0x00020003ul, "stale", nullptr);
        EXPECT_EQ(f.AnalyseFileName(c.name.c_str()), c.ok);
        if (c.ok) {
            EXPECT_EQ(f.GetPhyNEID(), 0x00090001ul);
            EXPECT_EQ(f.GetPrefix(), "NEData");
        } else {
            EXPECT_EQ(f.GetFileName(), "");
            EXPECT_EQ(f.GetPrefix(), "");
            EXPECT_EQ(f.GetPhyNEID(), 0ul);
            EXPECT_EQ(f.GetIPAddr(), "");
        }
    }
    // A null name changes nothing.
    ScriptFileName f;
    // A null pointer is told apart from a refused text: the text clears the earlier parts, while
    // null returns false and leaves the object as it was, here with 0x00020003 written as 2-3.
    f.GenerateNEFileName("Old", 0x00020003ul, "stale", nullptr);
    EXPECT_FALSE(f.AnalyseFileName(nullptr));
    EXPECT_EQ(f.GetFileName(), "Old_2-3_stale_(UTF-8).txt");
    EXPECT_EQ(f.GetPhyNEID(), 0x00020003ul);
}

TEST_F(ScriptFileNameTest, GeneratedNamesAnalyseBackToTheirParts) {
    struct Case {
        const char* prefix;
        // Chooses the overload and, further down, which of the two NE getters must be filled; the
        // other has to come back empty or 0.
        bool byId;
        unsigned long neId;
        const char* ip;
        // Not compared after the analysis, because cleaning may change it: "../evil" goes into the
        // file name as "___evil". Underscores inside it, as in "a_b_c", do no harm, since the NE
        // part already ends at the second "_".
        const char* name;
        const char* encoding;
    } cases[] = {
        {"NEData", true, 0x00090001, nullptr, "ne1", "GBK"},
        {"NEData", true, 0x00000005, nullptr, "ne5", nullptr},
        {"NEData", true, 0xFFFFFFFF, nullptr, "ne-max", "UTF-8"},
        {"NEData", true, 0x00010000, nullptr, nullptr, nullptr},
        {"NEPort", true, 0x000A0002, nullptr, "port names", "ISO8859-1"},
        {"NEPort", true, 0x00090001, nullptr, "a_b_c", nullptr},
        {"NEData", true, 0x00090001, nullptr, "../evil", nullptr},
        {"NEData", true, 0x00090001, nullptr, "\xE4\xB8\xAD\xE6\x96\x87", "GBK"},
        {"NEData", false, 0, "10.0.0.1", "ne1", nullptr},
        {"NEData", false, 0, "192.168.255.254", nullptr, "GBK"},
        {"NEPort", false, 0, "1.2.3.4", "n.1", "UTF-8"},
    };
    for (const Case& c : cases) {
        ScriptFileName built;
        if (c.byId) built.GenerateNEFileName(c.prefix, c.neId, c.name, c.encoding);
        else built.GenerateNEFileName(c.prefix, c.ip, c.name, c.encoding);
        SCOPED_TRACE(built.GetFileName());
        // The directories cover no path, forward slashes and backslashes; none of them may change
        // the parts read back.
        for (const std::string& dir : {std::string(), std::string("/scripts/in/"), std::string("D:\\in\\")}) {
            ScriptFileName back;
            // The joined string is a temporary that lives until the end of this statement, long
            // enough for the call. Show is needed because some rows have a null name.
            ASSERT_TRUE(back.AnalyseFileName((dir + built.GetFileName()).c_str())) << Show(c.name);
            EXPECT_EQ(back.GetPrefix(), c.prefix);
            EXPECT_EQ(back.GetPhyNEID(), c.byId ? c.neId : 0ul);
            EXPECT_EQ(back.GetIPAddr(), c.byId ? "" : c.ip);
        }
    }
}

TEST_F(ScriptFileNameTest, PhysicalIDFromTheNameInTheHostForm) {
    struct Case {
        const char* name;
        // 589825 is 9 * 65536 + 1, the same ID that ScriptFileName writes as 9-1, but here it must
        // be a single decimal number between two underscores. The result 0 stands for no readable
        // ID. Underscores in the directory do not count, so "a_b/NEData_65537_x_(UTF-8).txt" gives
        // 65537.
        unsigned long neId;
    } cases[] = {
        {"NEData_589825_ne1.txt", 589825},
        {"/scripts/in/NEData_589825_ne1.txt", 589825},
        {"a_b/NEData_65537_x_(UTF-8).txt", 65537},
        {"NEData_4294967295_x.txt", 0xFFFFFFFF},
        {"NEData_4294967296_x.txt", 0},  // beyond 32 bits
        {"NEData_9-1_ne1.txt", 0},       // not the host's form
        {"NEData_589825.txt", 0},        // one "_" only
        {"NEData__x.txt", 0},
        {"plain.txt", 0},
        {nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.name));
        EXPECT_EQ(GetPhyIDFromScriptFileName(c.name), c.neId);
    }
}

TEST_F(ScriptFileNameTest, CopiesCarryEveryPart) {
    ScriptFileName a;
    a.GenerateNEFileName("NEData", "10.0.0.1", "ne1", "GBK");
    ScriptFileName b(a);
    // Built empty and assigned afterwards, so that the assignment operator is exercised;
    // initialising it from a directly would call the copy constructor again.
    ScriptFileName c;
    c = a;
    for (const ScriptFileName* x : {&b, &c}) {
        EXPECT_EQ(x->GetFileName(), "NEData_10.0.0.1_ne1_(GBK).txt");
        EXPECT_EQ(x->GetIPAddr(), "10.0.0.1");
        EXPECT_EQ(x->GetPrefix(), "NEData");
        EXPECT_EQ(x->GetEncoding(), "GBK");
        EXPECT_EQ(x->GetPhyNEID(), 0ul);
    }
    // An untouched object has an empty encoding: the UTF-8 default is filled in by the generation,
    // not by the constructor.
    ScriptFileName fresh;
    EXPECT_EQ(fresh.GetFileName(), "");
    EXPECT_EQ(fresh.GetPhyNEID(), 0ul);
    EXPECT_EQ(fresh.GetEncoding(), "");
}

}  // namespace
