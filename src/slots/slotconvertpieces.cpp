/*
 * Cuts a value into pieces whose texts can be changed, and joins them back with everything around
 * those texts kept. CutValue and MakePiece set the quotation marks and signs aside, and JoinPieces
 * puts them back in the same order. StripQuotes handles a value that is quoted as a whole, before
 * it is cut.
 */
#include "slotconvertpieces.h"

namespace NSXQ_script {

ValuePiece MakePiece(const std::string& raw, const std::string& trailer) {
    ValuePiece piece;
    size_t begin = 0, end = raw.size();
    if (end > begin && raw[begin] == '"') {
        piece.prefix = "\"";
        ++begin;
    }
    // The test against begin keeps a lone quotation mark, already taken as prefix, from being
    // counted again as suffix.
    if (end > begin && raw[end - 1] == '"') {
        piece.suffix = "\"";
        --end;
    }
    piece.text = RWCString(raw.substr(begin, end - begin));
    piece.trailer = trailer;
    return piece;
}

ValuePieces CutValue(const std::string& text, const std::string& sign) {
    ValuePieces pieces;
    if (text.empty()) return pieces;
    if (sign.empty()) {
        pieces.push_back(MakePiece(text, std::string()));
        return pieces;
    }
    size_t pos = 0;
    // With the sign "&", the text "a&b"&c gives the pieces "a&b" and c. Each break leaves the
    // rest, from pos on, to become the last piece.
    for (;;) {
        size_t found = text.find(sign, pos);
        if (found == std::string::npos) break;
        if (text[pos] != '"' || text.size() < 2) {
            pieces.push_back(MakePiece(text.substr(pos, found - pos), sign));
            pos = found + sign.size();
            continue;
        }
        size_t close = text.find('"', pos + 1);
        if (close == std::string::npos) break;
        // The quoted text runs to its closing mark; the piece ends at the next sign after it.
        // (Assuming a sign right after the mark would invent one and lose what stood there.)
        size_t next = text.find(sign, close + 1);
        if (next == std::string::npos) break;
        pieces.push_back(MakePiece(text.substr(pos, next - pos), sign));
        pos = next + sign.size();
    }
    // A sign at the very end adds no empty piece: 1& gives one piece with the trailer "&".
    if (pos < text.size()) pieces.push_back(MakePiece(text.substr(pos), std::string()));
    return pieces;
}

std::string JoinPieces(const ValuePieces& pieces) {
    std::string out;
    for (const auto& piece : pieces) {
        out += piece.prefix;
        out += piece.text.std();
        out += piece.suffix;
        out += piece.trailer;
    }
    return out;
}

bool StripQuotes(const std::string& text, std::string& inner) {
    // Two quoted texts side by side, such as "a"&"b", are refused because the second mark is not
    // the last character.
    if (text.size() < 2 || text.front() != '"' || text.find('"', 1) != text.size() - 1) return false;
    inner = text.substr(1, text.size() - 2);
    return true;
}

}  // namespace NSXQ_script
