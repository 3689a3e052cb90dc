// The file check code that seals an NE configuration data script: its last line, a line feed,
// "// FileCheckCode = " and the 64 lower-case hexadecimal digits of the SHA-256 digest of every
// byte before that line feed (zero bytes included), with no line feed after it.
//
// The marker, the digest rule and the parse of a stored code live here alone: the writer's
// sealing (TScriptFileImpl::AddSHA256CheckCode), the reader's header facts and every caller
// that verifies a file use these functions. Digests are computed in blocks, so memory stays
// the same whatever the size of the file. All functions may be called from any thread; each
// call uses only its own arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "xqplatform/export.h"

namespace NSXQ_script {

// The text that opens the check-code line, its line feed included.
inline constexpr char kCheckCodeMarker[] = "\n// FileCheckCode = ";
inline constexpr size_t kCheckCodeMarkerLength = sizeof kCheckCodeMarker - 1;
// Digits of a check code.
inline constexpr size_t kCheckCodeDigits = 64;

// The SHA-256 digest of every byte `fp` delivers from its current position to its end, as 64
// lower-case hexadecimal digits in `hex`. False (hex unchanged) when reading fails or the
// digest cannot be computed; the stream's error flag then tells a read failure. The stream is
// left at its end.
XQ_API bool DigestStreamHex(FILE* fp, std::string& hex);

// The check-code line for a digest: kCheckCodeMarker followed by `hex`.
XQ_API std::string CheckCodeLine(const std::string& hex);

// True when `stored` is a well-formed check code (64 lower-case hexadecimal digits); false with
// the reason in `reason` ("63 digits, 64 expected", "'G' is no lower-case hexadecimal digit").
XQ_API bool ParseStoredCheckCode(const std::string& stored, std::string& reason);

// What a file says of its check code.
enum class CheckCodeState {
    kNone,       // no check-code line
    kMatches,    // a well-formed code equal to the digest of the bytes before its line
    kMismatch,   // a well-formed code that differs: the content was changed after sealing
    kMalformed,  // the line is there but holds no well-formed code (reason given)
};

// The check code of a file and what surrounds it. The check-code line is the last occurrence
// of kCheckCodeMarker in the file.
struct XQ_API TCheckCodeReport {
    CheckCodeState state = CheckCodeState::kNone;
    std::string reason;                  // kMalformed: why
    std::string stored;                  // the text after the marker up to the line's end (bounded)
    std::string computed;                // digest of the bytes before the check-code line
    unsigned long line = 0;              // 1-based line of the check code ("// FileCheckCode = ...")
    uint64_t contentBytes = 0;           // bytes before the check-code line (what the code covers)
    bool lineFeedAfter = false;          // the code is followed by a line feed and nothing else
    bool contentAfter = false;           // further bytes follow the check-code line (an appended command)
    unsigned long contentAfterLine = 0;  // 1-based line where they start
    bool zeroByte = false;               // the file holds a zero byte
    uint64_t zeroOffset = 0;             // ... the first one at this byte offset,
    unsigned long zeroLine = 0;          // on this 1-based line,
    unsigned long zeroColumn = 0;        // at this 1-based byte column
};

// What a file's seal says, content after the code included: the one state set that every
// verifier reports (the tool's verify, Python's verify()).
enum class SealState {
    kNone,        // no check-code line
    kIntact,      // the code matches and nothing follows its line (a line feed at most)
    kNotCovered,  // the code matches what it covers, but content follows it that it does not cover
    kMismatch,    // the code differs from the digest of what it covers
    kMalformed,   // the line holds no well-formed code
};
XQ_API SealState SealStateOf(const TCheckCodeReport& report);
// The state's word: "none", "matches", "not covered", "mismatch", "malformed".
XQ_API const char* SealStateWord(SealState state);
// The one-line verdict: "check code matches", "check code does not match the content",
// "malformed check code (REASON)", "no check code", with "; line N and on come after it and are
// not covered" or "; a line feed follows it" when that is so.
XQ_API std::string SealVerdict(const TCheckCodeReport& report);

// Reads the regular file `path` once, in blocks, and fills `report`. False, with the reason in
// `error` (the system's, or "not a regular file"), when the file cannot be opened, is no
// regular file (a directory, device, FIFO or socket: their "content" has no end or no
// meaning here), or fails to read (any read of it: the system's reason); `report` is then empty.
XQ_API bool CheckScriptFile(const std::string& path, TCheckCodeReport& report, std::string& error);

// The same over an open stream from its start; it must be seekable (it is read twice near the
// end). The stream's position afterwards is unspecified.
XQ_API bool CheckScriptStream(FILE* fp, TCheckCodeReport& report, std::string& error);

// Whether a check-code line closes the file `fp` holds, looked for in its last bytes only (no
// digest): true when the last marker there is followed by the rest of the line and nothing more
// (a line feed after it counts as closing too). `fp` is left at its start. False for a null or
// unseekable stream, and for one whose last bytes cannot be read: `readError` (may be null)
// then gets the system's error number, unless it holds one already.
XQ_API bool EndsWithCheckCode(FILE* fp, int* readError = nullptr);

}  // namespace NSXQ_script
