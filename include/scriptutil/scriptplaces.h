// Source places of the command texts a script file reader cuts, on request.
//
// A reader that is given an observer (TScriptFileImpl::SetReadObserver) tells it of every
// command text it cuts, with the file line and column of each of the text's characters and
// what became of the text. Without an observer the reader keeps no places at all, so imports
// pay nothing for them. Lines and columns are 1-based; a column counts characters of the
// file's encoding (a GBK double-byte character or a UTF-8 sequence is one column, a tab or a
// carriage return one column too), comments included; a byte that continues no character
// (damaged UTF-8) takes no column of its own.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "xqplatform/export.h"
#include "xqplatform/rwcstring.h"

namespace NSXQ_script {

struct XQ_API TSourcePlace {
    unsigned long line = 0;  // 0: unknown
    unsigned long column = 0;
};

inline bool operator==(const TSourcePlace& a, const TSourcePlace& b) {
    return a.line == b.line && a.column == b.column;
}
inline bool operator!=(const TSourcePlace& a, const TSourcePlace& b) { return !(a == b); }

class TPlaceRecorder;  // the reader's side (private)

// Where the characters of one command text came from: a compact map from character positions
// of the text (as the reader gives it: in UTF-8, stripped of blanks at both ends) to file
// places, one entry per run of characters that stand side by side on one line of the file.
class XQ_API TCommandTextPlaces {
public:
    // An empty map: every place unknown, the end line 0.
    TCommandTextPlaces();
    // Copies hold their own map; a moved-from map is empty again.
    TCommandTextPlaces(const TCommandTextPlaces& other);
    TCommandTextPlaces(TCommandTextPlaces&& other);
    TCommandTextPlaces& operator=(const TCommandTextPlaces& other);
    TCommandTextPlaces& operator=(TCommandTextPlaces&& other);
    ~TCommandTextPlaces();

    // The place of the character at byte `offset` of `text` (the text this map was made for);
    // an offset at or beyond its end gives the place just after its last character. A text that
    // was given empty (over-long) has its first kept character's place for every offset.
    TSourcePlace Locate(const std::string& text, size_t offset) const;
    // The place of the text's first character.
    TSourcePlace First() const;
    // The line on which the text ended (its ";" or the end of the input).
    unsigned long EndLine() const;

    // The text ran to the end of the input inside a double-quoted string: the place of the
    // quote that opened it.
    bool EndedInString() const;
    TSourcePlace StringOpened() const;

    // The text held bytes not valid in the file's declared encoding (the reader then read it
    // in another encoding or as raw bytes): the place of the first.
    bool InvalidBytes() const;
    TSourcePlace FirstInvalid() const;

private:
    friend class TPlaceRecorder;
    struct Impl;                    // the map and the text's facts (placerecorder.h, not installed)
    std::unique_ptr<Impl> m_pImpl;  // never null
};

// What became of a command text.
enum class CommandTextOutcome {
    kBuilt,    // a command (handed out by GetOneCommand or kept in memory mode)
    kRefused,  // refused by the parser or a post-analysis function (recorded as refused)
    kUnknown,  // parsed, but its name has no code (skipped)
    kTooLong,  // longer than the reader takes (recorded as refused; the text is empty)
};

// Told of every command text a reader cuts while it reads commands (not while it counts them,
// nor the texts GetMatchCommands passes over for want of a key), in file order. In stream mode the reader reads one
// command ahead, so a text is told before the command built from it is handed out. Called on the reading thread; the
// references are valid during the call only.
class XQ_API TScriptReadObserver {
public:
    virtual ~TScriptReadObserver();
    virtual void OnCommandText(const RWCString& text, const TCommandTextPlaces& places, CommandTextOutcome outcome) = 0;
};

}  // namespace NSXQ_script
