/*
 * Reads a script whole into memory, looks for a closing check-code line and compares its stored
 * digits with a digest computed afresh. ReadCheckCode splits the bytes at the marker and Sha256Hex
 * hashes what stands before it. A file without such a line is still a successful read, with
 * present left false.
 */
#include "check_code.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

namespace xqscript {

namespace {

const char kMarker[] = "\n// FileCheckCode = ";
constexpr size_t kMarkerLength = sizeof kMarker - 1;
constexpr size_t kDigits = 64;

bool ReadWhole(const std::string& path, std::string& bytes) {
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return false;
    char buf[65536];
    size_t n;
    bytes.clear();
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) bytes.append(buf, n);
    bool ok = !std::ferror(fp);
    std::fclose(fp);
    return ok;
}

}  // namespace

std::string Sha256Hex(const std::string& bytes) {
    size_t used = strnlen(bytes.data(), bytes.size());
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest gives an empty text, which cannot equal 64 stored digits, so ReadCheckCode
    // then reports no match.
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), bytes.data(), used) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return "";
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 0xF]);
    }
    return out;
}

bool ReadCheckCode(const std::string& path, CheckCodeState& state) {
    state = CheckCodeState();
    std::string bytes;
    if (!ReadWhole(path, bytes)) return false;
    // The sealing appends the line last, with no line feed after it.
    size_t at = bytes.rfind(kMarker);
    // The marker begins with a line feed of its own, so the search starts one byte later; a
    // further line feed means the marker line is not the last.
    if (at == std::string::npos || bytes.find('\n', at + 1) != std::string::npos) return true;
    state.present = true;
    state.stored = bytes.substr(at + kMarkerLength);
    state.line = 2;
    for (size_t i = 0; i < at; ++i)
        if (bytes[i] == '\n') ++state.line;
    state.wellFormed = state.stored.size() == kDigits;
    for (char c : state.stored)
        if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'a' || c > 'f')) state.wellFormed = false;
    state.computed = Sha256Hex(bytes.substr(0, at));
    state.matches = state.wellFormed && state.stored == state.computed;
    return true;
}

}  // namespace xqscript
