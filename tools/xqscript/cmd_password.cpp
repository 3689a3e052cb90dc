// xqscript password encrypt|decrypt|keygen.
//
// The text comes from standard input, never from the command line, where other users could
// see it; on a terminal it is asked for without echo (twice for encrypt). The tool keeps no
// copy it does not wipe, writes the result unbuffered, and cannot be dumped or traced by
// other processes of the user while it holds a text or a key. Nothing of the input is shown
// when it cannot be handled.
#include <CLI/CLI.hpp>

#include <scriptutil/scriptutil.h>
#include <xqplatform/orbaescipher.h>

#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>  // explicit_bzero: a wipe the compiler may not drop
#include <memory>
#include <string>

#include "standard_output.h"
#include "tool.h"

namespace xqscript {
namespace {

const size_t kMaxText = 65536;

// A text that holds a secret: its room is taken once, so it never leaves copies behind by
// growing, and it is wiped when it goes.
class SecretText {
public:
    SecretText() { m_strText.reserve(kMaxText + 1); }
    ~SecretText() { Wipe(); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    std::string& Text() { return m_strText; }
    void Wipe() {
        if (!m_strText.empty()) explicit_bzero(&m_strText[0], m_strText.size());
        m_strText.clear();
    }

private:
    std::string m_strText;
};

// The terminal's settings while echo is off, for the signal handlers to give back.
struct termios g_savedTerminal;
volatile std::sig_atomic_t g_echoOff = 0;
// Not SIGTSTP: the shell gives a stopped job's terminal its settings back itself.
const int kTerminalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RestoreEchoAndLeave(int sig) {
    if (g_echoOff) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    g_echoOff = 0;
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}

// Echo off for as long as it lives; the terminal gets its settings back however the tool
// ends.
class HiddenInput {
public:
    HiddenInput() {
        if (::tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0) return;
        struct sigaction restore {};
        restore.sa_handler = RestoreEchoAndLeave;
        sigemptyset(&restore.sa_mask);
        for (size_t i = 0; i < sizeof kTerminalSignals / sizeof kTerminalSignals[0]; ++i)
            ::sigaction(kTerminalSignals[i], &restore, &m_previous[i]);
        struct termios quiet = g_savedTerminal;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
        g_echoOff = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        m_bActive = true;
    }
    ~HiddenInput() {
        if (!m_bActive) return;
        if (g_echoOff) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
        g_echoOff = 0;
        for (size_t i = 0; i < sizeof kTerminalSignals / sizeof kTerminalSignals[0]; ++i)
            ::sigaction(kTerminalSignals[i], &m_previous[i], nullptr);
    }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

private:
    bool m_bActive = false;
    struct sigaction m_previous[sizeof kTerminalSignals / sizeof kTerminalSignals[0]];
};

void WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void Say(const std::string& text) { WriteAll(STDERR_FILENO, text.data(), text.size()); }

// Reads standard input to its end (with `stopAtLineEnd`, to the first line feed) into `text`,
// without the line ends that close it. False when that is more than kMaxText bytes or cannot
// be read.
bool ReadText(std::string& text, bool stopAtLineEnd, std::string& error) {
    text.clear();
    char c[1];
    char block[4096];
    for (;;) {
        ssize_t n = stopAtLineEnd ? ::read(STDIN_FILENO, c, 1) : ::read(STDIN_FILENO, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::string("cannot read standard input: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        if (stopAtLineEnd && c[0] == '\n') break;
        if (text.size() + static_cast<size_t>(n) > kMaxText) {
            explicit_bzero(block, sizeof block);
            error = "the text is longer than " + std::to_string(kMaxText) + " bytes";
            return false;
        }
        text.append(stopAtLineEnd ? c : block, static_cast<size_t>(n));
    }
    explicit_bzero(block, sizeof block);
    explicit_bzero(c, sizeof c);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return true;
}

bool AskHidden(const char* prompt, std::string& text, std::string& error) {
    HiddenInput hidden;
    Say(prompt);
    bool ok = ReadText(text, true, error);
    Say("\n");  // the line end the user typed was not shown
    return ok;
}

// The text to work on: asked for on a terminal (twice to encrypt), else all of standard input.
bool ReadSecret(bool encrypt, SecretText& text, std::string& error) {
    if (!::isatty(STDIN_FILENO)) return ReadText(text.Text(), false, error);
    if (!AskHidden(encrypt ? "Password: " : "Text to decrypt: ", text.Text(), error)) return false;
    if (!encrypt) return true;
    SecretText again;
    if (!AskHidden("Again: ", again.Text(), error)) return false;
    if (again.Text() != text.Text()) {
        error = "the two entries differ; nothing was encrypted";
        return false;
    }
    return true;
}

void Warn(const std::string& text) { Info("xqscript: warning: " + text); }

// What the user should know about how the text was handled; the result is shown already.
void TellHowItWasDone(bool encrypt, const NSXQ_script::XQPasswordOutcome& outcome) {
    using NSXQ_script::XQPasswordOutcome;
    if (outcome.m_eScheme != XQPasswordOutcome::kBlock) return;
    if (encrypt && !outcome.m_strAESReason.empty())
        Warn("AES was not used: " + outcome.m_strAESReason + "; the text is in the older block scheme");
    if (outcome.m_bShippedBlockKey)
        Warn(
            "the block key is the one new installations ship, the same in every installation: "
            "it hides the text from nobody who has one. Give this installation an AES key "
            "(xqscript password keygen) or its own PasswordBlockKey");
}

std::string WhyUnchanged(bool encrypt, const NSXQ_script::XQPasswordOutcome& outcome) {
    std::string why = encrypt ? "cannot encrypt the text" : "cannot decrypt the text";
    if (!outcome.m_strAESReason.empty()) why += ": " + outcome.m_strAESReason;
    // A text that AES refused is no block text either: that is no news.
    if (!outcome.m_strBlockReason.empty() && (encrypt || outcome.m_strAESReason.empty()))
        why += (outcome.m_strAESReason.empty() ? ": " : "; ") + outcome.m_strBlockReason;
    return why;
}

int RunCipher(bool encrypt) {
    SecretText text;
    std::string error;
    if (!ReadSecret(encrypt, text, error)) {
        Error(error);
        return kExitError;
    }
    if (text.Text().empty()) {
        Error(encrypt ? "no text to encrypt was given" : "no text to decrypt was given");
        return kExitError;
    }
    NSXQ_script::XQPasswordOutcome outcome;
    if (encrypt) NSXQ_script::XQEncryptPasswordEx(text.Text(), outcome);
    else NSXQ_script::XQDecryptPasswordEx(text.Text(), outcome);
    if (outcome.m_eScheme == NSXQ_script::XQPasswordOutcome::kUnchanged) {
        Error(WhyUnchanged(encrypt, outcome));  // the text itself is never shown
        return kExitFindings;
    }
    // Unbuffered, so that the result lingers in no buffer; a failed write is said at the end.
    StandardOutput& out = StandardOutput::Get();
    if (!out.WriteNow(text.Text().data(), text.Text().size()) || !out.WriteNow("\n", 1)) return kExitError;
    TellHowItWasDone(encrypt, outcome);
    return kExitOk;
}

int RunKeygen() {
    std::string path, why;
    if (!OrbAESCipher::createKeyFile(path, why)) {
        Error(why);
        return kExitError;
    }
    Info("xqscript: wrote a new AES key to " + path +
         " (mode 0600); keep a copy in a safe place: texts encrypted under it cannot be read without it");
    return kExitOk;
}

int RunPassword(const std::string& action) {
    // A core dump, or another process of the user reading this one's memory, would show the
    // text or the key.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    if (action == "keygen") return RunKeygen();
    return RunCipher(action == "encrypt");
}

}  // namespace

void AddPasswordCommand(CLI::App& app, int& exitCode) {
    auto action = std::make_shared<std::string>();
    CLI::App* sub = app.add_subcommand(
        "password", "Encrypt or decrypt a password read from standard input, or make a new AES key file");
    sub->add_option("action", *action, "encrypt, decrypt or keygen")
        ->required()
        ->check(CLI::IsMember({"encrypt", "decrypt", "keygen"}));
    sub->callback([action, &exitCode] { exitCode = RunPassword(*action); });
}

}  // namespace xqscript
