/*
 * Encrypts short texts with AES-256-GCM under a key read from a configured file, and creates that
 * file. An encrypted text is the prefix followed by base64 of nonce, ciphertext and tag, in that
 * order; the prefix is authenticated along with the text. Both directions load the key anew
 * through LoadKey(), so a replaced key file counts from the next call on. Failures give an empty
 * string or false, with the reason in `why`. Key bytes and the working plaintext of decryption
 * live in SecretBytes, which wipes them on every way out.
 */
#include "xqplatform/orbaescipher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "usercfgpath.h"
#include "xqplatform/orbos.h"
#include "xqplatform/xqtrace.h"

namespace {

// Marks a text as encrypted and is also fed to the cipher as additional data. Changing it makes
// stored texts unreadable, since decrypt() tests for it and the tag depends on it.
const char kPrefix[] = "XQAES1-";
const size_t kPrefixLen = sizeof kPrefix - 1;
const size_t kKeyLen = 32;
const size_t kNonceLen = 12;
const size_t kTagLen = 16;
const size_t kKeyFileMax = 256;  // a key file is 64 digits and perhaps a line end

// Bytes that held secrets are wiped before their memory is given back.
class SecretBytes {
public:
    explicit SecretBytes(size_t size = 0) : m_vecBytes(size) {}
    ~SecretBytes() { Wipe(); }
    // Not copyable, so the bytes cannot end up in a second buffer by accident.
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    unsigned char* Data() { return m_vecBytes.data(); }
    size_t Size() const { return m_vecBytes.size(); }
    void Resize(size_t size) {
        // A vector that shrinks keeps its memory, and Wipe() reaches only the bytes within the
        // current size, so the cut-off tail is cleared first.
        if (size < m_vecBytes.size()) OPENSSL_cleanse(m_vecBytes.data() + size, m_vecBytes.size() - size);
        m_vecBytes.resize(size);
    }
    void Wipe() {
        // OPENSSL_cleanse is used because a plain memset just before the memory is freed may be
        // optimised away. The size stays as it was.
        if (!m_vecBytes.empty()) OPENSSL_cleanse(m_vecBytes.data(), m_vecBytes.size());
    }

private:
    std::vector<unsigned char> m_vecBytes;
};

// Lets a unique_ptr close a descriptor held in a local variable: it points at that int and frees
// no memory. The variable must be declared before the pointer so that it outlives it.
struct FdCloser {
    void operator()(int* fd) const {
        if (fd && *fd >= 0) ::close(*fd);
    }
};
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Sets `why` to the reason and traces it; the reason names the key file, never what it holds.
bool Refuse(std::string& why, const std::string& reason) {
    // Returns false so that a check can refuse and leave in one statement.
    why = reason;
    XQTRACE("%s", reason.c_str());
    return false;
}

// Three octal digits of the permission bits: a file with mode 0640 gives "640".
std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%03o", static_cast<unsigned int>(mode & 0777));
    return text;
}

// Reads the key from the configured key file into `key` (32 bytes). Traces why not, and
// gives the same text in `why`.
bool LoadKey(SecretBytes& key, std::string& why) {
    std::string path = OrbAESCipher::keyFilePath();
    if (path.empty()) return Refuse(why, "AES key file not configured (TRANS/AESKeyFile)");
    // Without blocking, so that a FIFO put at the path is refused instead of waited on.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Refuse(why, "AES key file " + path + " cannot be opened: " + std::strerror(errno));
    // From here on each return closes the file.
    std::unique_ptr<int, FdCloser> closer(&fd);
    // The open file itself is checked, so it cannot be swapped between check and read.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Refuse(why, "AES key file " + path + " is not a regular file; key refused");
    // Only the effective user or root may own the file, since the owner can change its content and
    // mode at will.
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return Refuse(why, "AES key file " + path + " belongs to another user (uid " + std::to_string(st.st_uid) +
                               "); key refused");
    // Mode 0600 or 0400 passes; 0640 and 0644 are refused because others could read the key.
    if (st.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH))
        return Refuse(
            why, "AES key file " + path + " is open to other users (mode " + ModeText(st.st_mode) + "); key refused");
    // One byte above the limit, so a file that is too long shows itself: 257 bytes read exceed
    // 256, without reading the rest.
    SecretBytes text(kKeyFileMax + 1);
    size_t got = 0;
    while (got < text.Size()) {
        ssize_t n = ::read(fd, text.Data() + got, text.Size() - got);
        // A read interrupted by a signal is repeated; other results of zero or less end the loop.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    // Blanks around the digits are skipped, so the 65 bytes that createKeyFile() writes, 64 digits
    // and a line end, leave 64. A blank between digits fails in HexValue().
    size_t begin = 0, end = got;
    while (begin < end && IsBlank(text.Data()[begin])) ++begin;
    while (end > begin && IsBlank(text.Data()[end - 1])) --end;
    bool ok = got <= kKeyFileMax && end - begin == 2 * kKeyLen;
    key.Resize(kKeyLen);
    // Two digits make one byte, high half first: "3f" gives 3 * 16 + 15 = 63.
    for (size_t i = 0; ok && i < kKeyLen; ++i) {
        int hi = HexValue(text.Data()[begin + 2 * i]);
        int lo = HexValue(text.Data()[begin + 2 * i + 1]);
        if (hi < 0 || lo < 0) ok = false;
        else key.Data()[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    if (!ok) {
        // Digits before the bad one have already been turned into key bytes.
        key.Wipe();
        return Refuse(why, "AES key file " + path + " does not hold 64 hexadecimal digits; key refused");
    }
    return true;
}

std::string Base64(const unsigned char* data, size_t size) {
    // EVP_EncodeBlock also writes a closing zero byte, hence the extra one: 33 bytes need room for
    // 45 and return 44 characters.
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data, static_cast<int>(size));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Decodes canonical base64 only: one text, one byte string, so no changed text decodes alike.
bool Unbase64(const std::string& text, std::vector<unsigned char>& out) {
    if (text.empty() || text.size() % 4 != 0) return false;
    size_t pad = 0;
    while (pad < 2 && text[text.size() - 1 - pad] == '=') ++pad;
    // Checked here because EVP_DecodeBlock itself tolerates blanks around the text. A "=" anywhere
    // but in the last two places fails as well.
    for (size_t i = 0; i < text.size() - pad; ++i)
        if (!IsBase64Char(text[i])) return false;
    out.assign(text.size() / 4 * 3, 0);
    int n =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    // The decoder counts padding as zero bytes: "QUI=" returns 3, and taking off one pad leaves
    // the 2 bytes "AB".
    if (n < 0 || static_cast<size_t>(n) < pad) return false;
    out.resize(static_cast<size_t>(n) - pad);
    // Encoding again catches stray bits in the last digit: "QUJ=" also decodes to "AB", but that
    // encodes to "QUI=", so it is refused.
    return Base64(out.data(), out.size()) == text;
}

}  // namespace

// An empty result means that no key file is configured; LoadKey() and createKeyFile() both refuse
// then.
std::string OrbAESCipher::keyFilePath() { return NSXQ_util::detail::TransPathSetting("AESKeyFile", ""); }

// Drops the reason, so an empty result is the only sign of failure.
std::string OrbAESCipher::encrypt(const std::string& plain) {
    std::string why;
    return encrypt(plain, why);
}

std::string OrbAESCipher::decrypt(const std::string& text) {
    std::string why;
    return decrypt(text, why);
}

// The result grows with the text: 5 plain bytes are sealed into 12 + 5 + 16 = 33 bytes, which make
// 44 base64 characters and 51 with the prefix.
std::string OrbAESCipher::encrypt(const std::string& plain, std::string& why) {
    why.clear();
    if (plain.empty()) {
        why = "an empty text is not encrypted";
        return std::string();
    }
    SecretBytes key;
    if (!LoadKey(key, why)) return std::string();
    // OpenSSL takes lengths as int, so the text plus nonce and tag must fit in one.
    if (plain.size() > static_cast<size_t>(INT32_MAX) - kNonceLen - kTagLen) {
        why = "the text is too long for AES";
        return std::string();
    }

    // One buffer for all three parts: the pointers below mark nonce, body and tag in the order in
    // which decrypt() takes them apart.
    std::vector<unsigned char> sealed(kNonceLen + plain.size() + kTagLen);
    unsigned char* nonce = sealed.data();
    unsigned char* body = nonce + kNonceLen;
    unsigned char* tag = body + plain.size();
    // Drawn anew for each text: GCM loses its protection when a nonce is used twice under one key.
    // Equal texts therefore encrypt differently.
    if (RAND_bytes(nonce, static_cast<int>(kNonceLen)) != 1) {
        Refuse(why, "AES nonce could not be drawn");
        return std::string();
    }
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    int len = 0, fin = 0;
    // The order is fixed: choose the cipher, set the nonce length, then give key and nonce. The
    // update with a null output adds the prefix as additional data; the next one encrypts and
    // overwrites `len`, so len + fin counts the body alone. The tag exists only after the final
    // call.
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceLen), nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.Data(), nonce) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kPrefix),
                                static_cast<int>(kPrefixLen)) == 1 &&
              EVP_EncryptUpdate(ctx.get(), body, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), body + len, &fin) == 1 && static_cast<size_t>(len + fin) == plain.size() &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagLen), tag) == 1;
    if (!ok) {
        Refuse(why, "AES encryption failed");
        return std::string();
    }
    return kPrefix + Base64(sealed.data(), sealed.size());
}

// A text without the prefix gives an empty result with an empty `why`, which lets the caller tell
// "not encrypted" from a failed decryption.
std::string OrbAESCipher::decrypt(const std::string& text, std::string& why) {
    why.clear();
    if (text.compare(0, kPrefixLen, kPrefix) != 0) return std::string();  // not tried: no reason
    std::vector<unsigned char> sealed;
    // At least 29 bytes are needed, nonce and tag plus one byte of body, because encrypt() never
    // seals an empty text.
    if (!Unbase64(text.substr(kPrefixLen), sealed) || sealed.size() <= kNonceLen + kTagLen) {
        Refuse(why, "AES text is malformed");
        return std::string();
    }
    SecretBytes key;
    if (!LoadKey(key, why)) return std::string();

    size_t bodyLen = sealed.size() - kNonceLen - kTagLen;
    unsigned char* nonce = sealed.data();
    unsigned char* body = nonce + kNonceLen;
    unsigned char* tag = body + bodyLen;
    // The cipher writes plaintext before the tag is checked; if the check fails, these bytes are
    // wiped and not returned.
    SecretBytes plain(bodyLen);
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    int len = 0, fin = 0;
    // Mirrors the steps of encrypt(), prefix included. The stored tag must be set before the final
    // call, which compares it and fails on a mismatch.
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceLen), nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.Data(), nonce) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kPrefix),
                                static_cast<int>(kPrefixLen)) == 1 &&
              EVP_DecryptUpdate(ctx.get(), plain.Data(), &len, body, static_cast<int>(bodyLen)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagLen), tag) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), plain.Data() + len, &fin) == 1 &&
              static_cast<size_t>(len + fin) == bodyLen;
    if (!ok) {
        Refuse(why, "AES text failed to authenticate (changed, or written under another key)");
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(plain.Data()), bodyLen);
}

// Writes a new random key as 64 hexadecimal digits and a line end, the form LoadKey() reads.
// `path` is set even on failure, so the caller can name the file.
bool OrbAESCipher::createKeyFile(std::string& path, std::string& why) {
    why.clear();
    path = keyFilePath();
    if (path.empty()) return Refuse(why, "AES key file not configured (TRANS/AESKeyFile)");
    SecretBytes key(kKeyLen);
    if (RAND_bytes(key.Data(), static_cast<int>(kKeyLen)) != 1) return Refuse(why, "AES key could not be drawn");
    SecretBytes text(2 * kKeyLen + 1);
    static const char kDigits[] = "0123456789abcdef";
    // High half first, as LoadKey() expects: the byte 0x3f becomes "3" and "f".
    for (size_t i = 0; i < kKeyLen; ++i) {
        text.Data()[2 * i] = static_cast<unsigned char>(kDigits[key.Data()[i] >> 4]);
        text.Data()[2 * i + 1] = static_cast<unsigned char>(kDigits[key.Data()[i] & 0x0F]);
    }
    text.Data()[2 * kKeyLen] = '\n';
    // Never over an existing file, nor through a link: a key that stored texts need is kept.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) return Refuse(why, "AES key file " + path + " exists already; it is left as it is");
    if (fd < 0) return Refuse(why, "AES key file " + path + " cannot be created: " + std::strerror(errno));
    bool ok = ::fchmod(fd, 0600) == 0;  // exactly 0600, whatever the umask
    size_t done = 0;
    // write() may take only part of the bytes, so the loop goes on from `done` until all 65 are
    // out.
    while (ok && done < text.Size()) {
        ssize_t n = ::write(fd, text.Data() + done, text.Size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    // Saved at once, since close() and unlink() may change errno before the message is built.
    int err = errno;
    // A failed close() can be the first report of a lost write, so it counts as a failure; an
    // earlier error keeps its own code.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // The incomplete file is removed; left behind, it would make the next attempt stop at "exists
    // already".
    if (!ok) {
        ::unlink(path.c_str());
        return Refuse(why, "AES key file " + path + " cannot be written: " + std::strerror(err));
    }
    // Up to and including the last slash: "a/key" gives "a/". Without a slash, npos + 1 wraps to 0
    // and leaves an empty name, for which "." is opened.
    std::string dir = path.substr(0, path.rfind('/') + 1);
    int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Syncing the directory makes the new name itself last through a crash. It is a best effort:
    // the key is already written, so a failure here is not reported.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}
