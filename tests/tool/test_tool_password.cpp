// xqscript password: what it says about the scheme and key it used, what it never shows, and
// the key files it makes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hex_text.h"
#include "tool_runner.h"

using xqtool::ReadFile;
using xqtool::RunTool;
using xqtool::ScratchDir;

namespace {

// Looked for both where it must appear and where it must be absent. If the tool's wording changed,
// the absence test would still pass, but the two tests for its presence would fail.
const char kShippedKeyWarning[] = "the block key is the one new installations ship";
const char kPassword[] = "Corr3ct-h0rse";

// A copy of the installed root whose settings a test may change.
class OwnRoot {
public:
    // The whole root is copied, so a test can change settings or make a key file here while
    // ToolRoot stays as it is for other tests.
    OwnRoot() : m_root(m_dir.Path() + "/root") {
        std::filesystem::copy(xqtool::ToolRoot(), m_root, std::filesystem::copy_options::recursive);
    }
    const std::string& Path() const { return m_root; }
    std::string KeyFile() const { return m_root + "/conf/aes.key"; }
    // Replaces the line of `key` in the user settings (removes it when `value` is null).
    void Set(const std::string& key, const char* value) const {
        // Lines are matched by the start `key =`, one space included. A key without such a line is
        // not added: Set changes or removes a setting but cannot make a new one.
        std::string path = m_root + "/conf/usercfg.ini";
        std::ifstream in(path);
        std::string line, out;
        while (std::getline(in, line)) {
            if (line.rfind(key + " =", 0) == 0) {
                if (value) out += key + " = " + value + "\n";
                continue;
            }
            out += line + "\n";
        }
        // Opening with trunc empties the file, so this waits until the loop has read it to the
        // end. The unnamed stream closes with the statement, and a tool started next reads the new
        // settings.
        std::ofstream(path, std::ios::trunc) << out;
    }
    xqtool::Run Password(const std::string& action, const std::string& input) const {
        return RunTool({"--root", m_root, "password", action}, input);
    }

private:
    // Must stay before m_root: members are initialised in the order of declaration, and m_root is
    // built from m_dir.Path().
    ScratchDir m_dir;
    std::string m_root;
};

TEST(ToolPassword, TheShippedBlockKeyIsNamed) {
    // The shipped settings: no AES key file, the block key of every new installation.
    auto enc = RunTool({"password", "encrypt"}, std::string(kPassword) + "\n");
    ASSERT_EQ(enc.rc, 0) << enc.err;
    EXPECT_TRUE(xqtest::IsUpperHex(enc.out.substr(0, enc.out.size() - 1))) << enc.out;
    EXPECT_NE(enc.err.find(kShippedKeyWarning), std::string::npos) << enc.err;
    EXPECT_NE(enc.err.find("aes.key cannot be opened: No such file or directory"), std::string::npos) << enc.err;
    auto dec = RunTool({"password", "decrypt"}, enc.out);
    ASSERT_EQ(dec.rc, 0) << dec.err;
    EXPECT_EQ(dec.out, std::string(kPassword) + "\n");
    EXPECT_NE(dec.err.find(kShippedKeyWarning), std::string::npos) << dec.err;

    OwnRoot root;
    // With a block key other than the shipped one, encryption still has to succeed, but without
    // the warning.
    root.Set("PasswordBlockKey", "0123456789ABCDEF");
    enc = root.Password("encrypt", kPassword);
    ASSERT_EQ(enc.rc, 0) << enc.err;
    EXPECT_EQ(enc.err.find(kShippedKeyWarning), std::string::npos) << enc.err;
}

TEST(ToolPassword, KeygenThenAes) {
    OwnRoot root;
    auto gen = root.Password("keygen", "");
    ASSERT_EQ(gen.rc, 0) << gen.err;
    EXPECT_EQ(gen.out, "");
    struct stat st {};
    ASSERT_EQ(::stat(root.KeyFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string key = ReadFile(root.KeyFile());
    // 64 hexadecimal digits and a newline.
    EXPECT_EQ(key.size(), 65u);
    // Never a second time over the first: texts written under it would be lost.
    auto again = root.Password("keygen", "");
    EXPECT_EQ(again.rc, 2);
    EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
    EXPECT_EQ(ReadFile(root.KeyFile()), key);

    auto enc = root.Password("encrypt", kPassword);
    ASSERT_EQ(enc.rc, 0) << enc.err;
    EXPECT_EQ(enc.out.rfind("XQAES1-", 0), 0u) << enc.out;
    // Nothing on standard error: once the key file is there, neither the shipped-key warning nor
    // the missing aes.key may be reported.
    EXPECT_EQ(enc.err, "");
    auto dec = root.Password("decrypt", enc.out);
    ASSERT_EQ(dec.rc, 0) << dec.err;
    EXPECT_EQ(dec.out, std::string(kPassword) + "\n");

    std::string tampered = enc.out;
    // `XQAES1-` fills positions 0 to 6, so position 10 lies behind the prefix. An `A` there
    // becomes `B` and another character becomes `A`, so the text changes whatever it held.
    tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
    auto bad = root.Password("decrypt", tampered);
    EXPECT_EQ(bad.rc, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("failed to authenticate"), std::string::npos) << bad.err;
    EXPECT_EQ(bad.err.find("no usable key"), std::string::npos) << bad.err;
}

TEST(ToolPassword, RefusedKeyFilesSayWhyWithoutTrace) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        const char* why;
    } cases[] = {
        {"open_to_others",
         [](const std::string& p) {
             // The content is well formed, 64 digits and a newline, which leaves the mode as the
             // ground for refusal.
             std::ofstream(p) << std::string(64, 'a') << "\n";
             ::chmod(p.c_str(), 0644);
         },
         "is open to other users (mode 644); key refused"},
        {"fifo", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, "is not a regular file; key refused"},
        {"malformed",
         [](const std::string& p) {
             std::ofstream(p) << "not a key\n";
             ::chmod(p.c_str(), 0600);
         },
         "does not hold 64 hexadecimal digits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnRoot root;
        // The FIFO gets no writer, so a tool that opened it and waited for one would hang here.
        c.make(root.KeyFile());
        auto enc = root.Password("encrypt", kPassword);
        ASSERT_EQ(enc.rc, 0) << enc.err;  // the block scheme took over
        EXPECT_NE(enc.err.find(root.KeyFile() + " " + c.why), std::string::npos) << enc.err;
        EXPECT_EQ(enc.err.find(kPassword), std::string::npos);
    }
}

TEST(ToolPassword, TheInputIsNeverShownOnFailure) {
    OwnRoot root;
    root.Set("PasswordBlockKey", nullptr);  // no AES key file and no block key: nothing applies
    // Exit code 1 stands for text that cannot be encrypted or decrypted with the settings at hand,
    // 2 for input refused as such: empty, or 70000 bytes against a limit of 65536.
    struct Case {
        const char* name;
        const char* action;
        std::string input;
        int rc;
        const char* why;
    } cases[] = {
        {"encrypt_without_any_key", "encrypt", kPassword, 1, "PasswordBlockKey"},
        {"decrypt_no_cipher_text", "decrypt", "my-plain-password", 1, "no block text"},
        {"decrypt_block_text_without_key", "decrypt", "0123456789ABCDEF", 1, "PasswordBlockKey"},
        {"nothing_given", "encrypt", "\n", 2, "no text to encrypt"},
        {"too_long", "encrypt", std::string(70000, 'x'), 2, "longer than 65536 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = root.Password(c.action, c.input);
        EXPECT_EQ(run.rc, c.rc);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
        // Twelve characters also catch a message that quotes just the beginning:
        // `my-plain-password` is looked for as `my-plain-pas`. The lone newline is left out, as a
        // message may contain one itself.
        if (c.input.size() > 1) { EXPECT_EQ(run.err.find(c.input.substr(0, 12)), std::string::npos) << run.err; }
    }
}

TEST(ToolPassword, OnATerminalWithoutEcho) {
    struct Case {
        const char* name;
        std::string action;
        std::vector<xqtool::TerminalTurn> turns;
        int rc;
        // An empty text is found in every output, so the first case claims nothing with it.
        const char* shows;
    } cases[] = {
        {"encrypt_asks_twice", "encrypt", {{"Password: ", "s3cret-Pw\n"}, {"Again: ", "s3cret-Pw\n"}}, 0, ""},
        {"entries_differ",
         "encrypt",
         {{"Password: ", "s3cret-Pw\n"}, {"Again: ", "s3cret-Px\n"}},
         2,
         "the two entries differ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<bool> echoed;
        auto run = xqtool::RunToolOnTerminal({"password", c.action}, c.turns, &echoed);
        EXPECT_EQ(run.rc, c.rc) << run.out;
        EXPECT_EQ(echoed, std::vector<bool>(c.turns.size(), false));
        EXPECT_EQ(run.out.find("s3cret"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(c.shows), std::string::npos) << run.out;
    }
    // Ctrl-C at the prompt gives the terminal its echo back.
    auto stopped = xqtool::RunToolOnTerminal({"password", "encrypt"}, {{"Password: ", "s3c\x03"}});
    EXPECT_EQ(stopped.rc, -1);
    EXPECT_TRUE(stopped.echoAtEnd);
    EXPECT_EQ(stopped.out.find("s3c"), std::string::npos) << stopped.out;
    // What it encrypted on the terminal reads back.
    auto run =
        xqtool::RunToolOnTerminal({"password", "encrypt"}, {{"Password: ", "s3cret-Pw\n"}, {"Again: ", "s3cret-Pw\n"}});
    size_t begin = run.out.find("Again: \r\n");
    ASSERT_NE(begin, std::string::npos) << run.out;
    // `Again: ` is 7 characters and the terminal's line end `\r\n` is 2, so 9 steps lead to the
    // encrypted text, which runs to the next `\r`.
    begin += 9;
    std::string text = run.out.substr(begin, run.out.find('\r', begin) - begin);
    ASSERT_TRUE(xqtest::IsUpperHex(text)) << run.out;
    EXPECT_EQ(RunTool({"password", "decrypt"}, text).out, "s3cret-Pw\n");
}

// The files of a process that may not be dumped belong to root in /proc; those of others to
// the process's user. The superuser runs the tool as another user to see the difference.
TEST(ToolPassword, NoCoreDumpWhileHoldingAText) {
    // The parent keeps the write end open and sends nothing, so the tool waits for a password
    // while /proc is looked at. The child closes its own copy of that end, or the parent's close
    // would not bring the end of input.
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(input[0], 0);
        ::close(input[1]);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // The group goes first, because after setuid the process may no longer change it. Code 127
        // marks a failure here, which the last check tells apart from the tool's own exit.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(127);
        xqtool::ExecTool({"password", "encrypt"});
    }
    ::close(input[0]);
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    bool rootOwned = false;
    // The tool needs time to start, so the owner is looked up as many as 5000 times, 1 ms apart:
    // at least five seconds before the test gives up.
    for (int i = 0; i < 5000 && !rootOwned; ++i) {
        struct stat st {};
        rootOwned = ::stat(status.c_str(), &st) == 0 && st.st_uid == 0;
        if (!rootOwned) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(rootOwned) << "the tool can still be dumped while it waits for the password";
    ::close(input[1]);  // end of input: the tool ends
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) != 127);
}

}  // namespace
