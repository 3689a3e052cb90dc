// The command-text reader's own state and its one cutting path, kept out of the installed
// header of TScriptStream: the raw bytes of the text being cut (their room reused from one text
// to the next) and the longest text a stream holds. Not installed.
#pragma once

#include <cstddef>
#include <string>

#include "scriptutil/tscriptfileimpl.h"

namespace NSXQ_script {

class TPlaceRecorder;

struct TScriptStream::Cut {
    size_t maxText = kMaxCommandTextBytes;  // raw bytes a text may have
    std::string raw;                        // the text being cut
};

struct TScriptStreamCut {
    // Cuts the next text of `stream` out of `source` (a byte source of the cutter), traces one
    // beyond the stream's longest text (given empty, `tooLong` set), converts the others to
    // UTF-8 and strips their blanks. Returns the line of the text's end, 0 at the end of the
    // input. With `places`, the recorder follows the cut (the source must be its tracking
    // source). Defined beside its callers (fileimpl_read.cpp).
    template <class Source>
    static unsigned long Take(TScriptStream& stream, Source& source, RWCString& text, bool& tooLong,
                              TPlaceRecorder* places = nullptr);
    // Lowers the longest command text `stream` holds (kMaxCommandTextBytes otherwise).
    static void SetMaxText(TScriptStream& stream, size_t bytes) { stream.m_pCut->maxText = bytes; }
};

}  // namespace NSXQ_script
