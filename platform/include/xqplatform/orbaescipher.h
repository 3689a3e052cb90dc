// The host's authenticated cipher for short secrets (passwords kept in scripts).
//
// AES-256-GCM with a fresh random 96-bit nonce per text. The key is 64 hexadecimal digits in
// a key file named by the user configuration value "AESKeyFile" of section "TRANS" (a relative
// path is taken below the installation root). The file must be a regular file that neither
// the group nor other users may read or write; otherwise it is refused with a trace. The key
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
};
