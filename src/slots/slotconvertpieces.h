// Cutting parameter values into pieces for the slot conversion, and joining them back.
//
// A piece keeps the double quotation marks at its ends and the separator that followed it
// apart from its text, so that joining the pieces gives back the value byte for byte:
// prefix + text + suffix + trailer, piece after piece.
#pragma once

#include <string>
#include <vector>

#include "xqplatform/rwcstring.h"

namespace NSXQ_script {

struct ValuePiece {
    std::string prefix;   // "\"" when the piece started with a quotation mark, else empty
    std::string suffix;   // "\"" when the piece ended with one, else empty
    RWCString text;       // the piece without those marks
    std::string trailer;  // the separator after the piece; empty for the last piece
};

using ValuePieces = std::vector<ValuePiece>;

// A piece made of `raw`: a leading quotation mark goes to prefix, a trailing one to suffix
// (one lone mark is a prefix only).
ValuePiece MakePiece(const std::string& raw, const std::string& trailer);

// Cuts `text` at each `sign`. An empty text gives no pieces, an empty sign one piece. A piece
// that starts with a quotation mark runs to the next mark, so a quoted text may hold the sign;
// it then ends at the next sign after that mark (the last piece when there is none).
ValuePieces CutValue(const std::string& text, const std::string& sign);

// The value the pieces were cut from (with their texts as they are now).
std::string JoinPieces(const ValuePieces& pieces);

// True, and `inner` the text between, when `text` is one quoted text: it starts with a
// quotation mark, is at least two characters long and its next mark is its last character.
bool StripQuotes(const std::string& text, std::string& inner);

}  // namespace NSXQ_script
