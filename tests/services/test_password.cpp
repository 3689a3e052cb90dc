/*
 * Tests the two password schemes and the choice between them. The block scheme turns up to eight
 * bytes into 16 hex digits by XOR with a configured key and pad byte; the AES scheme writes a
 * prefix followed by base64 and needs a key file. The Ex functions try AES first and fall back to
 * blocks, splitting longer texts, and leave a text unchanged if neither works. Settings come from
 * the current host, so tests switch scheme by changing settings or key files between calls. The
 * host's recorded lines serve twice: to show that failures are explained and that no password or
 * key appears in them.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "hex_text.h"
#include "host_fixture.h"
#include "recording_host.h"
#include "scriptutil/scriptassist_password.h"
#include "temp_dir.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

const char kBlockKey[] = "0123456789ABCDEF";
const char kPad[] = "29";  // 0x1D
const char kAesKey[] = "000819304d06603ce44daf5fc05ed62e689b1ee62bc7f7831c7e8cec6557a7c0";
// The bytes of the first key in reverse order: equally well formed, so a failure to decrypt with
// it comes from the key's value and not from its form.
const char kOtherAesKey[] = "1f165574c90426eab7f9e0b08e478fbab5d31cd5695187a22647cb6846d9590f";
// Compared with the trace as it stands, so the two texts can only be changed together.
const char kFallbackTrace[] = "OrbAESCipher::encrypt faild, fallback to old encrypt algorithm";

std::string LowerCase(std::string text) {
    // The cast matters for bytes from 0x80 up, which may be negative as char; passing a negative
    // value to tolower is undefined.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class PasswordTest : public xqtest::HostFixture {
protected:
    void SetUp() override {
        ::unsetenv("XQ_ROOT");
        // The block scheme is configured for every test but no AES key file is, so the Ex
        // functions use blocks until a test calls UseAesKey.
        m_host.SetUserConfig("TRANS", "PasswordBlockKey", kBlockKey);
        m_host.SetUserConfig("TRANS", "PasswordPadByte", kPad);
    }
    // Writes the AES key file with `mode` and names it in the settings (relative to the root).
    std::string UseAesKey(const std::string& content, mode_t mode = 0600) {
        std::string path = m_dir.Write("conf/aes.key", content);
        ::chmod(path.c_str(), mode);
        // Each call writes the same path again, so a second call replaces the key while the
        // setting keeps its value.
        m_host.SetUserConfig("TRANS", "AESKeyFile", "conf/aes.key");
        return path;
    }
    // No trace or debug line holds any of `secrets` (in either letter case for hex keys).
    void ExpectNotTraced(const std::vector<std::string>& secrets) {
        // Trace and debug lines are searched together, since a secret in either would be a leak.
        std::vector<std::string> lines = m_host.Traces();
        for (const auto& d : m_host.Debugs()) lines.push_back(d);
        for (const auto& line : lines) {
            const std::string lower = LowerCase(line);
            for (const auto& secret : secrets) {
                // Checked as written and again in lower case, because a key could be printed with
                // its hex digits in the other case.
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
                EXPECT_EQ(lower.find(LowerCase(secret)), std::string::npos) << line;
            }
        }
    }
};

TEST_F(PasswordTest, BlockTextsMatchKnownVectors) {
    // Each byte (or the pad byte 0x1D) XOR the key 01 23 45 67 89 AB CD EF, as upper-case hex.
    struct Case {
        const char* name;
        std::string plain;
        const char* text;
    };
    // The letter a is 0x61, XOR 0x01 gives 60; the seven places left take the pad, 0x1D XOR 0x23
    // giving 3E and so on up to F2. A password of eight bytes fills the block and has no pad at
    // all.
    const Case cases[] = {
        {"one byte", "a", "603E587A94B6D0F2"},
        {"three bytes", "abc", "6041267A94B6D0F2"},
        {"full block", "password", "719BE40F9F932487"},
        {"high bytes", "\x80\xff\xe4\xb8\xad", "81DCA1DF24B6D0F2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string s = c.plain;
        XQEncryptPassword(s);
        EXPECT_EQ(s, c.text);
        XQDecryptPassword(s);
        EXPECT_EQ(s, c.plain);
        std::string lower = LowerCase(c.text);  // hexadecimal digits are read in either case
        XQDecryptPassword(lower);
        EXPECT_EQ(lower, c.plain);
    }
}

TEST_F(PasswordTest, BlockTextsRoundTripForEveryLengthOneToEight) {
    const std::string source = "Zq9#\x7f\x80\xfe~";  // neither a zero byte nor the pad byte
    // Eight bytes are the most one block can hold; shorter texts are padded, so the result has 16
    // digits for every length.
    for (size_t len = 1; len <= 8; ++len) {
        SCOPED_TRACE(len);
        std::string s = source.substr(0, len);
        XQEncryptPassword(s);
        ASSERT_EQ(s.size(), 16u);
        EXPECT_TRUE(xqtest::IsUpperHex(s)) << s;
        XQDecryptPassword(s);
        EXPECT_EQ(s, source.substr(0, len));
    }
}

TEST_F(PasswordTest, BlockSchemeLeavesWhatItCannotHandle) {
    struct Case {
        const char* name;
        bool encrypt;
        std::string text;
    };
    // Texts of the wrong length or with a foreign character come back untouched. The last three
    // would slip through a converter like strtol, which skips blanks and takes a sign or a 0x
    // prefix, so digits must be checked one by one.
    const Case cases[] = {
        {"empty text", true, ""},
        {"nine bytes", true, "ninebytes"},
        {"fifteen digits", false, "603E587A94B6D0F"},
        {"seventeen digits", false, "603E587A94B6D0F21"},
        {"letter beyond F", false, "603E587A94B6D0G2"},
        {"blank in a pair", false, " 03E587A94B6D0F2"},
        {"sign in a pair", false, "603E587A94B6D0+2"},
        {"hex prefix", false, "0x3E587A94B6D0F2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string s = c.text;
        if (c.encrypt) XQEncryptPassword(s);
        else XQDecryptPassword(s);
        EXPECT_EQ(s, c.text);
    }
}

TEST_F(PasswordTest, DecryptionEndsAtThePadByteOrAZeroByte) {
    struct Case {
        const char* name;
        const char* text;
        const char* plain;
    };
    // In the first row 58 XOR 45 gives 1D, the pad, so the text ends after two letters. In the
    // second 45 XOR 45 gives zero, which ends it likewise. A text equal to the key decrypts to
    // zeros only and therefore to nothing. This is why the round-trip source above avoids both
    // byte values.
    const Case cases[] = {
        // 'a' 'b', the pad byte, 'c' 'd': what follows the pad is dropped.
        {"pad in the middle", "60415804EDB6D0F2", "ab"},
        {"zero byte", "6041456789ABCDEF", "ab"},
        {"first byte zero", "0123456789ABCDEF", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string s = c.text;
        XQDecryptPassword(s);
        EXPECT_EQ(s, c.plain);
    }
}

TEST_F(PasswordTest, MissingOrBadBlockSettingsLeaveTextsUnchangedAndSayWhy) {
    struct Case {
        const char* name;
        const char* key;
        const char* pad;
        const char* why;
    };
    // Exactly one setting is missing or malformed in each row, and the trace has to name that one.
    // The key needs 16 hex digits; a pad of 128 is already too large.
    const Case cases[] = {
        {"no key", nullptr, kPad, "PasswordBlockKey"},
        {"short key", "0123456789ABCDE", kPad, "PasswordBlockKey"},
        {"key not hex", "0123456789ABCDEX", kPad, "PasswordBlockKey"},
        {"no pad", kBlockKey, nullptr, "PasswordPadByte"},
        {"pad too large", kBlockKey, "128", "PasswordPadByte"},
        {"pad negative", kBlockKey, "-1", "PasswordPadByte"},
        {"pad not a number", kBlockKey, "2x", "PasswordPadByte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A host of its own for each case: the settings made in SetUp are absent, so a null entry
        // really means not configured, and traces of earlier cases cannot satisfy the check.
        xqtest::RecordingHost host;
        host.SetRoot(m_dir.Path());
        if (c.key) host.SetUserConfig("TRANS", "PasswordBlockKey", c.key);
        if (c.pad) host.SetUserConfig("TRANS", "PasswordPadByte", c.pad);
        NSXQ_util::XQScopedHost scope(&host);
        std::string plain = "hunter2", text = "603E587A94B6D0F2";
        XQEncryptPassword(plain);
        XQDecryptPassword(text);
        EXPECT_EQ(plain, "hunter2");
        EXPECT_EQ(text, "603E587A94B6D0F2");
        // At 14 bytes this is more than one block, so it also shows that a text is not left partly
        // encrypted when the settings are bad.
        std::string ex = "hunter2hunter2";  // no AES key either: the fallback changes nothing
        XQEncryptPasswordEx(ex);
        EXPECT_EQ(ex, "hunter2hunter2");
        EXPECT_TRUE(host.Traced(c.why));
        for (const auto& line : host.Traces()) {
            EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
            // The refused key must not be quoted in the explanation, even if it is malformed.
            if (c.key) { EXPECT_EQ(line.find(c.key), std::string::npos) << line; }
        }
    }
}

TEST_F(PasswordTest, ExFallsBackToBlocksWithoutAnAesKey) {
    struct Case {
        const char* name;
        std::string plain;
        size_t textLen;
    };
    // The text is cut into pieces of eight bytes and each piece gives 16 digits: nine bytes are 8
    // + 1 and give 32, seventeen are 8 + 8 + 1 and give 48.
    const Case cases[] = {
        {"one byte", "a", 16},
        {"eight bytes", "password", 16},
        {"nine bytes", "ninebytes", 32},
        {"sixteen bytes", "sixteen-bytes-pw", 32},
        {"seventeen bytes", "seventeen-byte-pw", 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string s = c.plain;
        XQEncryptPasswordEx(s);
        EXPECT_EQ(s.size(), c.textLen);
        EXPECT_TRUE(xqtest::IsUpperHex(s)) << s;
        XQDecryptPasswordEx(s);
        EXPECT_EQ(s, c.plain);
    }
    std::string nine = "ninebytes";
    XQEncryptPasswordEx(nine);
    // The first 16 digits equal those of the first eight bytes encrypted alone, so the blocks do
    // not depend on each other or on their position.
    EXPECT_EQ(nine.substr(0, 16), [] {
        std::string b = "ninebyte";
        XQEncryptPassword(b);
        return b;
    }());
    EXPECT_TRUE(m_host.Traced(kFallbackTrace));
    EXPECT_TRUE(m_host.Traced("AESKeyFile"));  // and why AES gave nothing
    std::string empty;
    XQEncryptPasswordEx(empty);
    EXPECT_EQ(empty, "");
}

TEST_F(PasswordTest, ExDecryptionOfTextsThatAreNoCipherText) {
    // With a usable key in place, the results below follow from the form of the text and not from
    // a missing key.
    UseAesKey(kAesKey);
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // Blocks are decrypted one at a time, so a bad second block stays as its 16 digits behind the
    // plain text of the first. A length that is no multiple of 16, such as 20, stops the whole
    // text from being read as blocks.
    const Case cases[] = {
        {"empty", "", ""},
        {"block text skips AES", "6041267A94B6D0F2", "abc"},
        {"two blocks", "6041267A94B6D0F2603E587A94B6D0F2", "abca"},
        {"a block that fails stays", "6041267A94B6D0F2603E587A94B6D0G2", "abc603E587A94B6D0G2"},
        {"length not a multiple of 16", "6041267A94B6D0F2603E", "6041267A94B6D0F2603E"},
        {"plain text AES cannot read", "Plain text", "Plain text"},
        {"prefix without a body", "XQAES1-", "XQAES1-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string s = c.text;
        XQDecryptPasswordEx(s);
        EXPECT_EQ(s, c.expected);
    }
}

TEST_F(PasswordTest, AesTextsRoundTripWithAKeyFile) {
    // A line feed after the digits is accepted, as editors tend to leave one.
    UseAesKey(std::string(kAesKey) + "\n");
    const std::string cases[] = {"a", "secret", "password", "ninebytes", "\x80\xff\xe4\xb8\xad", std::string(200, 'x')};
    for (const auto& plain : cases) {
        SCOPED_TRACE(plain.size());
        std::string s = plain;
        XQEncryptPasswordEx(s);
        ASSERT_EQ(s.compare(0, 7, "XQAES1-"), 0) << s;
        // Upper-case hex digits end at F, 0x46, while the prefix starts with X, 0x58, so the first
        // byte already separates an AES text from a block text as it is written.
        EXPECT_GE(static_cast<unsigned char>(s[0]), 0x50);
        std::string again = plain;
        XQEncryptPasswordEx(again);
        EXPECT_NE(again, s);  // a fresh nonce each time
        XQDecryptPasswordEx(s);
        EXPECT_EQ(s, plain);
        XQDecryptPasswordEx(again);
        EXPECT_EQ(again, plain);
    }
    // Had AES failed for one of the texts, the block scheme would have round-tripped it as well;
    // the absent trace rules that out.
    EXPECT_FALSE(m_host.Traced(kFallbackTrace));
}

TEST_F(PasswordTest, AesReadsTheStandardCipherForm) {
    // AES-256-GCM of "secret\x80pw" under the key 00..1f with the nonce cafebabefacedbaddecaf888
    // and the prefix as associated data, made by an independent AES-GCM implementation.
    UseAesKey(kAesKey);
    // After the prefix, 52 base64 characters hold 37 bytes: 12 of nonce, 9 of cipher text for the
    // nine plain bytes and 16 of tag. A round trip alone would not notice a change of this layout,
    // but passwords already stored would become unreadable.
    const std::string text = "XQAES1-yv66vvrO263eyviI+cbDVM8Oz2sxHM8SC8oNmLDwUX0sr2ajQA==";
    EXPECT_EQ(OrbAESCipher::decrypt(text), "secret\x80pw");
}

TEST_F(PasswordTest, ChangedAesTextsFailCleanly) {
    UseAesKey(kAesKey);
    const std::string good = "XQAES1-yv66vvrO263eyviI+cbDVM8Oz2sxHM8SC8oNmLDwUX0sr2ajQA==";
    struct Case {
        const char* name;
        std::string text;
    };
    // Each row breaks one part. Cutting the last four characters leaves valid base64 of 36 bytes,
    // one short of the full tag. The last row decodes to 28 bytes, exactly nonce and tag, so there
    // is no cipher text in between.
    const Case cases[] = {
        {"cipher byte changed", "XQAES1-yv66vvrO263eyviI+cbDVM8Pz2sxHM8SC8oNmLDwUX0sr2ajQA=="},
        {"nonce changed", "XQAES1-zv66vvrO263eyviI+cbDVM8Oz2sxHM8SC8oNmLDwUX0sr2ajQA=="},
        {"tag changed", "XQAES1-yv66vvrO263eyviI+cbDVM8Oz2sxHM8SC8oNmLDwUX0sr2ajQQ=="},
        {"cut short", "XQAES1-yv66vvrO263eyviI+cbDVM8Oz2sxHM8SC8oNmLDwUX0sr2aj"},
        {"prefix changed", "XQAES2-yv66vvrO263eyviI+cbDVM8Oz2sxHM8SC8oNmLDwUX0sr2ajQA=="},
        {"not base64", "XQAES1-yv66vvrO263eyviI*cbDVM8Oz2sxHM8SC8oNmLDwUX0sr2ajQA=="},
        {"bytes appended", good + "AAAA"},
        {"only nonce and tag", "XQAES1-" + std::string(36, 'A') + "AA=="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cipher reports failure as an empty string, whereas the Ex function below keeps the
        // text it was given, so a caller never loses the stored form.
        EXPECT_EQ(OrbAESCipher::decrypt(c.text), "");
        std::string s = c.text;
        XQDecryptPasswordEx(s);
        EXPECT_EQ(s, c.text);
    }
    EXPECT_EQ(OrbAESCipher::decrypt(good), "secret\x80pw");  // the original still reads
}

TEST_F(PasswordTest, AesTextsDoNotReadUnderAnotherKey) {
    std::string path = UseAesKey(kAesKey);
    std::string s = "Sw0rdf1sh";
    XQEncryptPasswordEx(s);
    const std::string text = s;
    // Path and setting stay the same and only the content changes, so the key has to be read from
    // the file again for the next call.
    UseAesKey(kOtherAesKey);
    XQDecryptPasswordEx(s);
    // Because the text survives the failed attempt, it can be decrypted further down once the
    // first key is back.
    EXPECT_EQ(s, text);
    EXPECT_TRUE(m_host.Traced("failed to authenticate"));
    UseAesKey(kAesKey);
    XQDecryptPasswordEx(s);
    EXPECT_EQ(s, "Sw0rdf1sh");
    ExpectNotTraced({"Sw0rdf1sh", kAesKey, kOtherAesKey});
}

TEST_F(PasswordTest, KeyFilesOpenToOthersOrMalformedAreRefused) {
    struct Case {
        const char* name;
        std::string content;
        mode_t mode;
        bool usable;
        const char* why;
    };
    // Any permission for group or others makes a key unusable, whether to read or to write. The
    // content must be 64 hex digits, with a line end allowed: dropping the first digit gives 63,
    // and adding a g to those gives the right length with a wrong character.
    const Case cases[] = {
        {"owner only", kAesKey, 0600, true, ""},
        {"owner read only", kAesKey, 0400, true, ""},
        {"upper-case digits, line end", std::string(kOtherAesKey) + "\r\n", 0600, true, ""},
        {"group may read", kAesKey, 0640, false, "open to other users"},
        {"others may read", kAesKey, 0604, false, "open to other users"},
        {"group may write", kAesKey, 0620, false, "open to other users"},
        {"63 digits", std::string(kAesKey).substr(1), 0600, false, "64 hexadecimal digits"},
        {"65 digits", std::string(kAesKey) + "0", 0600, false, "64 hexadecimal digits"},
        {"not hex", std::string(kAesKey).substr(1) + "g", 0600, false, "64 hexadecimal digits"},
        {"empty file", "", 0600, false, "64 hexadecimal digits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseAesKey(c.content, c.mode);
        std::string s = "K3y-Pw!";
        XQEncryptPasswordEx(s);
        if (c.usable) {
            EXPECT_EQ(s.compare(0, 7, "XQAES1-"), 0) << s;
        } else {
            EXPECT_EQ(OrbAESCipher::encrypt("pw"), "");
            // Seven bytes fit one block, hence 16 digits.
            EXPECT_EQ(s.size(), 16u);  // the block scheme took over
            EXPECT_TRUE(m_host.Traced(c.why));
        }
        // Decryption goes by the form of the text, so the same call reads the AES result and the
        // block result.
        XQDecryptPasswordEx(s);
        EXPECT_EQ(s, "K3y-Pw!");
    }
    ExpectNotTraced({"K3y-Pw!", kAesKey, kOtherAesKey});
}

TEST_F(PasswordTest, MissingKeyFilesAreTraced) {
    struct Case {
        const char* name;
        const char* setting;
        const char* why;
    };
    const Case cases[] = {
        {"not configured", nullptr, "AESKeyFile"},
        {"file missing", "conf/none.key", "cannot be opened"},
        {"a directory", "conf", "not a regular file"},
    };
    // Creates the conf directory, which the last case names as its key file.
    m_dir.Write("conf/placeholder", "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case, so a trace can only come from the case at hand.
        xqtest::RecordingHost host;
        host.SetRoot(m_dir.Path());
        if (c.setting) host.SetUserConfig("TRANS", "AESKeyFile", c.setting);
        NSXQ_util::XQScopedHost scope(&host);
        EXPECT_EQ(OrbAESCipher::encrypt("pw"), "");
        EXPECT_TRUE(host.Traced(c.why));
    }
}

TEST_F(PasswordTest, NoSecretReachesATrace) {
    const std::string password = "Tr0ub4dor&3";
    // Every path that traces: fallback, refused key file, failed authentication, bad settings.
    std::string s = password;
    // No key file is configured yet, so this goes through the fallback. Its result is kept for the
    // bad block key at the end.
    XQEncryptPasswordEx(s);
    std::string blockText = s;
    XQDecryptPasswordEx(s);
    EXPECT_EQ(s, password);
    // Readable by others, so the key is refused and the fallback runs again.
    UseAesKey(kAesKey, 0644);
    s = password;
    XQEncryptPasswordEx(s);
    UseAesKey(kAesKey);
    s = password;
    XQEncryptPasswordEx(s);
    UseAesKey(kOtherAesKey);
    // Encrypted with one key and decrypted with the other, which takes the path of failed
    // authentication.
    XQDecryptPasswordEx(s);
    m_host.SetUserConfig("TRANS", "PasswordBlockKey", "0123456789ABCDEZ");
    // A well-formed block text, so it gets as far as the block key that was just spoilt.
    s = blockText;
    XQDecryptPasswordEx(s);
    // Without any trace the search below would pass without having looked at anything.
    EXPECT_FALSE(m_host.Traces().empty());
    ExpectNotTraced({password, kAesKey, kOtherAesKey, kBlockKey, "0123456789ABCDEZ", blockText});
}

// The block key of the shipped settings, as a new installation has it.
std::string ShippedBlockKey() {
    // Takes the key from the settings in the source tree, so the tests follow when that file
    // changes. The + 2 steps over the equals sign and exactly one blank after it. If no line
    // matches, the result is empty and the caller's check for 16 digits fails.
    std::ifstream in(std::string(XQ_SOURCE_CONF_DIR) + "/conf/usercfg.ini");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("PasswordBlockKey", 0) == 0) return line.substr(line.find('=') + 2);
    return "";
}

TEST_F(PasswordTest, KeyFilesNotPlainFilesOfOursAreRefused) {
    std::string good = UseAesKey(kAesKey);
    // Only the superuser can give a file away; otherwise no file of another user is at hand.
    struct Case {
        const char* name;
        bool needsRoot;
        std::function<std::string()> make;
        const char* why;
    };
    // The cases are functions because the files must be made only when their turn comes: chown
    // needs root, and a case that cannot run must not leave a failed expectation.
    const Case cases[] = {
        {"fifo", false,
         [this] {
             std::string path = m_dir.Path() + "conf/fifo.key";
             EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
             return std::string("conf/fifo.key");
         },
         "is not a regular file"},
        {"owned by another user", true,
         [this] {
             std::string path = m_dir.Write("conf/theirs.key", kAesKey);
             ::chmod(path.c_str(), 0600);
             // An arbitrary id other than root's; the mode stays 0600, so ownership is the only
             // ground for refusal.
             EXPECT_EQ(::chown(path.c_str(), 4321, 4321), 0);
             return std::string("conf/theirs.key");
         },
         "belongs to another user (uid 4321)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) continue;
        std::string setting = c.make();
        m_host.SetUserConfig("TRANS", "AESKeyFile", setting);
        // Opening a FIFO for reading normally waits for a writer. The call runs in a thread of its
        // own so that such a wait shows up as a failure after ten seconds instead of hanging the
        // test run.
        auto done = std::async(std::launch::async, [] {
            std::string why;
            // This overload also returns the reason. If encryption succeeds, the word returned in
            // its place matches none of the expected reasons.
            std::string text = OrbAESCipher::encrypt("pw", why);
            return text.empty() ? why : std::string("encrypted");
        });
        if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Let a reader waiting on the FIFO go before failing.
            int fd = ::open((m_dir.Path() + setting).c_str(), O_WRONLY | O_NONBLOCK);
            // With O_NONBLOCK the open fails at once if nobody reads the FIFO, so releasing the
            // other thread cannot block this one. The release is needed since get() below waits
            // for that thread.
            if (fd >= 0) ::close(fd);
            ADD_FAILURE() << "the key file was waited on";
        }
        std::string why = done.get();
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_TRUE(m_host.Traced(c.why));
    }
    // A link to a good key file of ours is followed.
    ASSERT_EQ(::symlink(good.c_str(), (m_dir.Path() + "conf/link.key").c_str()), 0);
    m_host.SetUserConfig("TRANS", "AESKeyFile", "conf/link.key");
    EXPECT_EQ(OrbAESCipher::encrypt("pw").compare(0, 7, "XQAES1-"), 0);
}

TEST_F(PasswordTest, OutcomesSayWhatWasDone) {
    const std::string shipped = ShippedBlockKey();
    // Stops here if the settings file could not be read or its line has another form, as the cases
    // for the shipped key would mean nothing then.
    ASSERT_EQ(shipped.size(), 16u);
    const std::string lowerShipped = LowerCase(shipped);
    struct Case {
        const char* name;
        bool aesKey;
        std::string blockKey;
        XQPasswordOutcome::Scheme scheme;
        bool shippedKey;
        const char* aesReason;
    };
    // Only the block scheme reports the shipped key, and it has to recognise it in either letter
    // case, since both spellings stand for the same bytes.
    const Case cases[] = {
        {"aes", true, kBlockKey, XQPasswordOutcome::kAES, false, ""},
        {"block, own key", false, kBlockKey, XQPasswordOutcome::kBlock, false, "cannot be opened"},
        {"block, shipped key", false, shipped, XQPasswordOutcome::kBlock, true, "cannot be opened"},
        {"block, shipped key in small letters", false, lowerShipped, XQPasswordOutcome::kBlock, true,
         "cannot be opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.SetUserConfig("TRANS", "PasswordBlockKey", c.blockKey);
        if (c.aesKey) {
            UseAesKey(kAesKey);
        } else {
            // The key file of the first case is still on disk, so the setting has to point
            // elsewhere to make AES fail.
            m_host.SetUserConfig("TRANS", "AESKeyFile", "conf/none.key");
        }
        std::string s = "Pa55word";
        XQPasswordOutcome outcome;
        XQEncryptPasswordEx(s, outcome);
        EXPECT_EQ(outcome.m_eScheme, c.scheme);
        EXPECT_EQ(outcome.m_bShippedBlockKey, c.shippedKey);
        EXPECT_NE(outcome.m_strAESReason.find(c.aesReason), std::string::npos) << outcome.m_strAESReason;
        // Searching for an empty string succeeds in any text, so the check above proves nothing
        // for the AES case and the reason is compared directly.
        if (!*c.aesReason) { EXPECT_EQ(outcome.m_strAESReason, ""); }
        EXPECT_EQ(outcome.m_strBlockReason, "");
        // The same outcome object is passed again; it must describe this call as well, with the
        // scheme and key that were used to read the text.
        XQDecryptPasswordEx(s, outcome);
        EXPECT_EQ(s, "Pa55word");
        EXPECT_EQ(outcome.m_eScheme, c.scheme);
        EXPECT_EQ(outcome.m_bShippedBlockKey, c.shippedKey);
    }
}

TEST_F(PasswordTest, OutcomesOfTextsLeftUnchanged) {
    UseAesKey(kAesKey);
    const std::string tampered = "XQAES1-yv66vvrO263eyviI+cbDVM8Pz2sxHM8SC8oNmLDwUX0sr2ajQA==";
    struct Case {
        const char* name;
        bool decrypt;
        std::string text;
        const char* aesReason;
        const char* blockReason;
    };
    // A text with the AES prefix is tried as AES and then as blocks, so both reasons are filled
    // in: the tampered text has 59 characters, no multiple of 16. The third text has the right
    // length but ends in a letter that is no digit.
    const Case cases[] = {
        {"tampered aes text", true, tampered, "failed to authenticate", "not a multiple of 16"},
        {"malformed aes text", true, "XQAES1-abc", "malformed", "not a multiple of 16"},
        {"not hexadecimal", true, "0123456789ABCDEZ", "", "not hexadecimal"},
        {"empty", false, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string s = c.text;
        XQPasswordOutcome outcome;
        if (c.decrypt) {
            XQDecryptPasswordEx(s, outcome);
        } else {
            XQEncryptPasswordEx(s, outcome);
        }
        EXPECT_EQ(s, c.text);
        EXPECT_EQ(outcome.m_eScheme, XQPasswordOutcome::kUnchanged);
        EXPECT_NE(outcome.m_strAESReason.find(c.aesReason), std::string::npos) << outcome.m_strAESReason;
        EXPECT_NE(outcome.m_strBlockReason.find(c.blockReason), std::string::npos) << outcome.m_strBlockReason;
    }
    m_host.SetUserConfig("TRANS", "PasswordPadByte", "300");
    // Well formed as a block text, so the bad pad setting is the only thing that can stop it.
    std::string s = "0123456789ABCDEF";
    XQPasswordOutcome outcome;
    XQDecryptPasswordEx(s, outcome);
    EXPECT_EQ(outcome.m_eScheme, XQPasswordOutcome::kUnchanged);
    EXPECT_NE(outcome.m_strBlockReason.find("PasswordPadByte"), std::string::npos);
}

TEST_F(PasswordTest, KeyFilesAreMadeNewOnly) {
    m_host.SetUserConfig("TRANS", "AESKeyFile", "conf/new.key");
    // Provides the directory; the key file itself must not exist yet.
    m_dir.Write("conf/placeholder", "");
    std::string path, why;
    ASSERT_TRUE(OrbAESCipher::createKeyFile(path, why)) << why;
    EXPECT_EQ(path, m_dir.Path() + "conf/new.key");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask covers the set-id and sticky bits too, so the mode must be exactly 0600, the
    // strictness the reading side asks for.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string key = xqtest::TempDir::Read(path);
    EXPECT_EQ(key.size(), 65u);  // 64 digits and a line feed
    // The new file is used straight away, which shows that it passes the checks made when a key is
    // read.
    std::string s = "made-key";
    XQEncryptPasswordEx(s);
    EXPECT_EQ(s.compare(0, 7, "XQAES1-"), 0);
    // Never over what is there: a file, a link, a FIFO.
    ASSERT_EQ(::symlink("elsewhere.key", (m_dir.Path() + "conf/link.key").c_str()), 0);
    ::mkfifo((m_dir.Path() + "conf/fifo.key").c_str(), 0600);
    // The link points to a file that does not exist. Creation that followed links would succeed
    // there and write the key to another place, so the link itself has to count as existing.
    for (const char* setting : {"conf/new.key", "conf/link.key", "conf/fifo.key"}) {
        SCOPED_TRACE(setting);
        m_host.SetUserConfig("TRANS", "AESKeyFile", setting);
        EXPECT_FALSE(OrbAESCipher::createKeyFile(path, why));
        EXPECT_NE(why.find("exists already"), std::string::npos) << why;
    }
    // The refused attempts left the first key as it was; a replaced key would make all texts
    // encrypted with it unreadable.
    EXPECT_EQ(xqtest::TempDir::Read(m_dir.Path() + "conf/new.key"), key);
    EXPECT_FALSE(std::ifstream(m_dir.Path() + "conf/elsewhere.key").good());
    // The directory is missing here, and creating a key does not make it.
    m_host.SetUserConfig("TRANS", "AESKeyFile", "nodir/new.key");
    EXPECT_FALSE(OrbAESCipher::createKeyFile(path, why));
    EXPECT_NE(why.find("cannot be created"), std::string::npos) << why;
    // The line feed is left off, because a trace holding just the digits would otherwise not be
    // found.
    ExpectNotTraced({key.substr(0, 64)});
}

}  // namespace
