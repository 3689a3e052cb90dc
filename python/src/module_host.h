// The module's place in the library's host: the installation root the module reads its
// configuration from, whether library trace lines are shown, and the tables loaded on demand
// (the command catalogue of each root used, the enumeration table).
#pragma once

#include <string>
#include <vector>

namespace xqpy {

// Installs the module's host over the library's default one and lets the readers read commands
// of names without a code (under codes from 0xFFF00000 up); once, at import. Until SetRoot
// names one, the root is the library's: an installed module's library finds the root of its
// own prefix.
void InstallHost();

// The root the module uses (ends in "/"); XQ_ROOT in the environment wins over it, as
// everywhere in the library.
std::string Root();
void SetRoot(const std::string& root);
// Library trace lines on standard error: off unless asked for.
void SetTrace(bool on);

// The library's last trace line on the calling thread while the capture lives, traced or not:
// the reason of a failure that the library tells only its trace (a header, check code or
// close the file did not take), which is the last thing it traces. Captures do not nest.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;
    // The line, without its source place and line feed; empty when none came.
    const std::string& Last() const { return m_last; }

private:
    friend void NoteTraceLine(const std::string& line);
    std::string m_last;
};

// Registers the command catalogue of the current root, once per root; the names it holds
// (empty when the root has none).
std::vector<std::string> EnsureCatalogue();
// Loads the enumeration table once; true when it is readable.
bool EnsureEnumTable();

}  // namespace xqpy
