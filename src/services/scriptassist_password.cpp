#include "scriptutil/scriptassist_password.h"

#include <cstdio>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "hexdigits.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/orbaescipher.h"

namespace NSXQ_script {
namespace {

const size_t kPlainBlock = 8;
const size_t kTextBlock = 16;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The installation's block key and pad byte, wiped when they go.
struct BlockKey {
    unsigned char m_aKey[kPlainBlock] = {};
    unsigned char m_ucPad = 0;
    ~BlockKey() { OPENSSL_cleanse(m_aKey, sizeof m_aKey); }
};

bool ParseKey(const std::string& text, BlockKey& key) {
    if (text.size() != 2 * kPlainBlock) return false;
    for (size_t i = 0; i < kPlainBlock; ++i) {
        int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        key.m_aKey[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return true;
}

bool ParsePad(const std::string& text, BlockKey& key) {
    if (text.empty() || text.size() > 3) return false;
    unsigned int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned int>(c - '0');
    }
    if (value >= 128) return false;
    key.m_ucPad = static_cast<unsigned char>(value);
    return true;
}

#ifndef XQ_SHIPPED_BLOCK_KEY_SHA256
#define XQ_SHIPPED_BLOCK_KEY_SHA256 ""
#endif

// Whether `key` is the block key that new installations ship, known by the SHA-256 of its
// 16 digits in small letters.
bool IsShippedKey(const BlockKey& key) {
    std::string text;
    text.reserve(2 * kPlainBlock);
    for (unsigned char byte : key.m_aKey) AppendHexByte(text, byte);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    bool done = EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) == 1;
    OPENSSL_cleanse(&text[0], text.size());
    std::string hex;
    for (unsigned int i = 0; done && i < size; ++i) AppendHexByte(hex, digest[i]);
    bool shipped = done && hex == XQ_SHIPPED_BLOCK_KEY_SHA256;
    OPENSSL_cleanse(digest, sizeof digest);
    return shipped;
}

// Reads both settings; traces which one is unusable, never its value, and says so in
// `outcome` too.
bool LoadBlockKey(BlockKey& key, XQPasswordOutcome& outcome) {
    std::string text;
    bool keyOk = FrameUtil::GetUserCfgInfo("TRANS", "PasswordBlockKey", text) == 0 && ParseKey(text, key);
    OPENSSL_cleanse(&text[0], text.size());
    if (!keyOk) {
        outcome.m_strBlockReason = "password block key missing or not 16 hexadecimal digits (TRANS/PasswordBlockKey)";
        XQTRACE("%s; text left unchanged", outcome.m_strBlockReason.c_str());
        return false;
    }
    if (FrameUtil::GetUserCfgInfo("TRANS", "PasswordPadByte", text) != 0 || !ParsePad(text, key)) {
        outcome.m_strBlockReason = "password pad byte missing or not a number below 128 (TRANS/PasswordPadByte)";
        XQTRACE("%s; text left unchanged", outcome.m_strBlockReason.c_str());
        return false;
    }
    outcome.m_bShippedBlockKey = IsShippedKey(key);
    return true;
}

std::string EncryptBlock(const std::string& plain, const BlockKey& key) {
    char out[2 * kPlainBlock + 1];
    for (size_t i = 0; i < kPlainBlock; ++i) {
        unsigned char c = i < plain.size() ? static_cast<unsigned char>(plain[i]) : key.m_ucPad;
        std::snprintf(out + 2 * i, 3, "%02X", static_cast<unsigned int>(c ^ key.m_aKey[i]));
    }
    std::string text(out, 2 * kPlainBlock);
    OPENSSL_cleanse(out, sizeof out);
    return text;
}

// False, `plain` untouched, when some pair is not two hexadecimal digits.
bool DecryptBlock(const std::string& text, const BlockKey& key, std::string& plain) {
    unsigned char bytes[kPlainBlock];
    for (size_t i = 0; i < kPlainBlock; ++i) {
        int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        unsigned char c = static_cast<unsigned char>((hi * 16 + lo) ^ key.m_aKey[i]);
        bytes[i] = c == key.m_ucPad ? 0 : c;
    }
    size_t len = 0;
    while (len < kPlainBlock && bytes[len] != 0) ++len;
    plain.assign(reinterpret_cast<const char*>(bytes), len);
    OPENSSL_cleanse(bytes, sizeof bytes);
    return true;
}

// Replaces `text` by `result` and wipes what `text` held.
void ReplaceSecret(std::string& text, std::string& result) {
    if (!text.empty()) OPENSSL_cleanse(&text[0], text.size());
    text.swap(result);
}

}  // namespace

void XQEncryptPassword(std::string& text) {
    if (text.empty() || text.size() > kPlainBlock) return;
    BlockKey key;
    XQPasswordOutcome ignored;
    if (!LoadBlockKey(key, ignored)) return;
    std::string result = EncryptBlock(text, key);
    ReplaceSecret(text, result);
}

void XQDecryptPassword(std::string& text) {
    if (text.size() != kTextBlock) return;
    BlockKey key;
    XQPasswordOutcome ignored;
    if (!LoadBlockKey(key, ignored)) return;
    std::string result;
    if (DecryptBlock(text, key, result)) ReplaceSecret(text, result);
}

void XQEncryptPasswordEx(std::string& text) {
    XQPasswordOutcome ignored;
    XQEncryptPasswordEx(text, ignored);
}

void XQDecryptPasswordEx(std::string& text) {
    XQPasswordOutcome ignored;
    XQDecryptPasswordEx(text, ignored);
}

void XQEncryptPasswordEx(std::string& text, XQPasswordOutcome& outcome) {
    outcome = XQPasswordOutcome();
    if (text.empty()) return;  // nothing to hide; an AES text of it would not read back
    std::string result = OrbAESCipher::encrypt(text, outcome.m_strAESReason);
    if (!result.empty() && result != text) {
        ReplaceSecret(text, result);
        outcome.m_eScheme = XQPasswordOutcome::kAES;
        return;
    }
    XQTRACE("OrbAESCipher::encrypt faild, fallback to old encrypt algorithm");
    BlockKey key;
    if (!LoadBlockKey(key, outcome)) return;
    result.clear();
    result.reserve((text.size() + kPlainBlock - 1) / kPlainBlock * kTextBlock);
    for (size_t pos = 0; pos < text.size(); pos += kPlainBlock) {
        std::string block = text.substr(pos, kPlainBlock);
        result += EncryptBlock(block, key);
        OPENSSL_cleanse(&block[0], block.size());
    }
    ReplaceSecret(text, result);
    outcome.m_eScheme = XQPasswordOutcome::kBlock;
}

void XQDecryptPasswordEx(std::string& text, XQPasswordOutcome& outcome) {
    outcome = XQPasswordOutcome();
    if (text.empty()) return;
    if (static_cast<unsigned char>(text[0]) >= 0x50) {
        std::string result = OrbAESCipher::decrypt(text, outcome.m_strAESReason);
        if (!result.empty() && result != text) {
            ReplaceSecret(text, result);
            outcome.m_eScheme = XQPasswordOutcome::kAES;
            return;
        }
        if (!result.empty()) OPENSSL_cleanse(&result[0], result.size());
    }
    if (text.size() % kTextBlock != 0) {
        outcome.m_strBlockReason = "the text is no block text (its length is not a multiple of 16)";
        return;
    }
    BlockKey key;
    if (!LoadBlockKey(key, outcome)) return;
    std::string result;
    result.reserve(text.size());  // plain texts are shorter: no copy is left behind by growth
    bool decrypted = false;
    for (size_t pos = 0; pos < text.size(); pos += kTextBlock) {
        std::string block = text.substr(pos, kTextBlock), plain;
        if (DecryptBlock(block, key, plain)) {
            result += plain;
            OPENSSL_cleanse(&plain[0], plain.size());
            decrypted = true;
        } else {
            result += block;
        }
    }
    ReplaceSecret(text, result);
    if (decrypted) outcome.m_eScheme = XQPasswordOutcome::kBlock;
    else outcome.m_strBlockReason = "the text is no block text (not hexadecimal digits)";
}

}  // namespace NSXQ_script
