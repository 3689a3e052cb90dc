// Checks of file names that come from outside the library (directory listings, scripts,
// callers) before they are analysed or joined to a directory. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>

namespace NSXQ_script {

// Longest name one directory entry may have on the file systems the server runs on.
constexpr size_t kMaxFileNameLength = 255;

// True when `name` can stand as one entry of a directory: not empty, at most
// kMaxFileNameLength bytes, no "/", "\" (turned into "/" by the path helpers), ".." or zero
// byte.
bool IsSafeFileName(const std::string& name);

// True and `dir` + "/" + `name` in `path` when `name` is safe, so the path stays inside
// `dir`; false with `path` unchanged otherwise.
bool JoinInsideDir(const std::string& dir, const std::string& name, std::string& path);

// A part of a file name built from a caller's text (NE or NM name): "/", "\" and zero bytes
// become "_", every ".." becomes "__", and the text is cut to at most `maxLength` bytes without
// splitting a UTF-8 character.
std::string MakeSafeNamePart(const std::string& part, size_t maxLength);

}  // namespace NSXQ_script
