// The host's authenticated cipher for short secrets (passwords kept in scripts).
//
// AES-256-GCM with a fresh random 96-bit nonce per text. The key is 64 hexadecimal digits in
// a key file named by the user configuration value "AESKeyFile" of section "TRANS" (a relative
// path is taken below the installation root). The file must be a regular file, owned by the
// process's (effective) user or by root, that neither the group nor other users may read or
// write; otherwise it is refused with a trace. It is opened without blocking, so a FIFO at the
// path is refused rather than waited on. The key
// is read on every call, so a changed key file takes effect at once, and it is wiped from
// memory after use. Traces name the key file and the reason, never a key or a text.
//
// Text form: "XQAES1-" followed by the base64 of nonce (12 bytes), cipher text and tag
// (16 bytes). The prefix is authenticated too, and its first character ('X', 0x58) lies above
// every character of the older hexadecimal password form.
//
// Both functions may be called from any thread.
#pragma once

#include <string>

#include "xqplatform/export.h"

class XQ_API OrbAESCipher {
public:
    OrbAESCipher() = delete;

    // The cipher text of `plain`. Empty when there is no usable key, when `plain` is empty or
    // when the cipher fails.
    static std::string encrypt(const std::string& plain);
    // The plain text of `text`. Empty when `text` is not in the text form above, when there is
    // no usable key, or when the text fails authentication (changed, or written under another
    // key).
    static std::string decrypt(const std::string& text);

    // The same two, with the reason in `why` when the result is empty (the text the trace
    // gives: the key file and why it was refused, a malformed text, a text that failed to
    // authenticate); `why` is empty after a result, and for a text that does not begin with
    // the prefix of the text form (no AES text at all).
    static std::string encrypt(const std::string& plain, std::string& why);
    static std::string decrypt(const std::string& text, std::string& why);

    // The key file the settings name, a relative setting taken below the installation root;
    // empty when none is configured.
    static std::string keyFilePath();
    // Writes a new random key to keyFilePath() as a new file of mode 0600 (synced, and its
    // directory too). Never replaces anything: an existing file or link at the path is
    // refused. True with the file's path in `path`; false with the reason in `why` (traced),
    // and no file left behind.
    static bool createKeyFile(std::string& path, std::string& why);
};
