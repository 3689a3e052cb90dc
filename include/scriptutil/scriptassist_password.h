// Password protection: in-place transformations of passwords that scripts store.
//
// Two schemes. The block scheme turns each block of up to 8 bytes into 16 upper-case
// hexadecimal digits by combining it with the installation's block key; blocks shorter than 8
// bytes are filled with the installation's pad byte, which decryption takes as the end of the
// text. Key and pad byte are the user configuration values "PasswordBlockKey" (16 hexadecimal
// digits) and "PasswordPadByte" (a decimal number below 128) of section "TRANS"; they must
// equal those with which the stored texts were written. Without a valid pair the block scheme
// leaves every text unchanged and traces why. The block scheme hides a password from a casual
// reader only; it is kept to read older scripts and for hosts without an AES key.
//
// The current scheme (the ...Ex pair) uses the host's AES cipher (OrbAESCipher) and falls back
// to the block scheme when the cipher gives no result; it reads texts of either kind.
//
// The four basic operations report nothing: a text that cannot be handled is left unchanged.
// The ...Ex pair has a second form that also says what it did (XQPasswordOutcome), for
// callers that tell their user. No password, key or decrypted text is ever traced or put in
// an outcome. No state: any thread may call these functions.
#pragma once

#include <string>

#include "xqplatform/export.h"

namespace NSXQ_script {

// A text of 1 to 8 bytes becomes its 16-digit block text; other lengths stay unchanged.
XQ_API void XQEncryptPassword(std::string& text);
// A 16-digit block text becomes its plain text (up to the pad byte or the first zero byte);
// other lengths, or a pair that is not two hexadecimal digits, leave the text unchanged.
XQ_API void XQDecryptPassword(std::string& text);
// AES; when AES gives no result, the block scheme over consecutive 8-byte blocks (traced).
// An empty text stays empty.
XQ_API void XQEncryptPasswordEx(std::string& text);
// AES for a text whose first character is 'P' (0x50) or above; otherwise, or when AES gives
// no result, the block scheme over consecutive 16-digit blocks, when the length is a
// multiple of 16 (a block that does not decrypt stays as it is).
XQ_API void XQDecryptPasswordEx(std::string& text);

// What XQEncryptPasswordEx or XQDecryptPasswordEx did with a text.
struct XQPasswordOutcome {
    enum Scheme { kUnchanged, kAES, kBlock };
    // The scheme that gave the result; kUnchanged when the text was left as it was.
    Scheme m_eScheme = kUnchanged;
    // The block scheme was tried with the block key that new installations ship: the same key
    // in every installation, which hides nothing from anyone who has one.
    bool m_bShippedBlockKey = false;
    // Why AES gave no result (the key file and why it was refused, a malformed text, a text
    // that failed to authenticate); empty when AES gave the result or was not tried.
    std::string m_strAESReason;
    // Why the block scheme gave no result; empty when it gave one or was not tried.
    std::string m_strBlockReason;
};
// The same operations, with what they did in `outcome` (overwritten).
XQ_API void XQEncryptPasswordEx(std::string& text, XQPasswordOutcome& outcome);
XQ_API void XQDecryptPasswordEx(std::string& text, XQPasswordOutcome& outcome);

}  // namespace NSXQ_script
