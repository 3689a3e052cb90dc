/*
 * Copies a stretch of a document into a scratch script, has ImportReader read it, and keeps the
 * first command text the reader reports, with the places of its parsed items. Blanks stand in for
 * whatever precedes the command, so columns carry over unchanged and only line numbers are shifted
 * back. The text listener does the recording while Next runs; the command that Next fills in is
 * not used.
 */
#include "lsp/command_cut.h"

#include <fstream>

#include "input_file.h"
#include "script_source.h"

namespace xqscript::lsp {

namespace {

// The characters before `column` of `line` as blanks, so that the cut starts at the command
// and every column stays where it was.
std::string BlankBefore(const std::string& line, unsigned long column) {
    std::string out;
    size_t at = 0;
    for (unsigned long col = 1; col < column && at < line.size(); ++col) {
        // A character of several bytes becomes one blank, because columns count characters: with
        // column 3, "éa=1" turns into two blanks and "=1".
        size_t n = 1;
        while (at + n < line.size() && (static_cast<unsigned char>(line[at + n]) & 0xC0) == 0x80) ++n;
        out += ' ';
        at += n;
    }
    return out + line.substr(at);
}

// The character at `column` is itself left out: column 3 of "abcd" gives "ab". A shorter line
// comes back whole.
std::string UpToColumn(const std::string& line, unsigned long column) {
    size_t at = 0;
    for (unsigned long col = 1; col < column && at < line.size(); ++col) {
        ++at;
        while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
    }
    return line.substr(0, at);
}

}  // namespace

bool CutCommandAt(const DocumentText& doc, unsigned long firstLine, unsigned long firstColumn, unsigned long stopLine,
                  unsigned long stopColumn, const std::string& scratch, CutCommand& out) {
    if (firstLine == 0 || stopLine < firstLine) return false;
    // The document's own text, in UTF-8, read as a UTF-8 script whose line 2 is firstLine.
    std::string bytes = "// encoding=\"UTF-8\"\n";
    for (unsigned long line = firstLine; line <= stopLine && line <= doc.LineCount(); ++line) {
        std::string text = doc.Line(line - 1);
        if (line == stopLine && stopColumn > 0) text = UpToColumn(text, stopColumn);
        if (line == firstLine) text = BlankBefore(text, firstColumn);
        bytes += text;
        if (line != stopLine) bytes += '\n';
    }
    {
        std::ofstream file(scratch, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file.flush()) return false;
    }
    InputFile input;
    ImportReader reader;
    bool found = false;
    const long shift = static_cast<long>(firstLine) - 2;
    auto place = [shift](NSXQ_script::TSourcePlace p) {
        p.line = static_cast<unsigned long>(static_cast<long>(p.line) + shift);
        return p;
    };
    reader.SetTextListener(
        [&](const RWCString& text, const NSXQ_script::TCommandTextPlaces& places, NSXQ_script::CommandTextOutcome) {
            // The loop below tests `found` only between calls of Next; this keeps the first text
            // if one call reports several.
            if (found) return;
            found = true;
            out.text = text.std();
            NSXQ_script::MMLParseError error;
            // No result is checked here, so a text the parser refuses still counts as found.
            NSXQ_script::ListCommandItems(text, out.items, error, out.next);
            out.errorOffset = error.offset;
            out.starts.clear();
            out.itemEnds.clear();
            for (size_t i = 0; i < out.items.size(); ++i) {
                out.starts.emplace_back(i, place(places.Locate(out.text, out.items[i].offset)));
                out.itemEnds.push_back(place(places.Locate(out.text, out.items[i].offset + out.items[i].length)));
            }
            out.end = place(places.Locate(out.text, out.text.size()));
        });
    if (!input.Open(scratch, "read") || !reader.Open(input)) return false;
    NSXQ_script::TScriptCmd cmd;
    NSXQ_script::TSourcePlace at;
    while (!found && reader.Next(cmd, at)) {}
    return found;
}

}  // namespace xqscript::lsp
