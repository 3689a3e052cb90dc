// The generated commands as an export task holds what it writes: one row a command, a
// parameter or the end of a group, in one array walked in order, their texts in one block.
// The write benchmarks build their records from these rows, so that what they time is the
// library's building and writing rather than a walk over the generator's nested records
// (a parameter there is 128 bytes of its own, and the commands of 10 MB do not stay in the
// caches from one pass to the next).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script_gen.h"
#include "scriptutil/mmlcmd.h"

namespace xqbench {

class ExportRows {
public:
    explicit ExportRows(const std::vector<xqgen::ScriptCmd>& cmds);

    // Calls `annotate(text)` for every annotation line ("//...\n") and `write(code, fill)` for
    // every command, where `fill(cmd)` adds the command's parameters to a cleared record.
    template <class Annotate, class Write>
    bool WriteAll(Annotate annotate, Write write) const;

private:
    enum Kind : char { kCommand = 'C', kGroupEnd = 'E' };  // parameters use the generator's kinds
    struct Row {
        char kind;
        int first = 0, second = 0;  // a number; a range's ends; a command's annotations (first row, count)
        uint32_t name = 0;          // offset of the name in m_texts; a command: its code
        uint32_t text = 0;          // offset of a text; a list: its index in m_lists; a command: rows it spans
    };

    void AddCommand(const xqgen::ScriptCmd& cmd);
    void AddParas(const std::vector<xqgen::ScriptPara>& paras);
    uint32_t AddText(const std::string& text);
    const char* Text(uint32_t offset) const { return m_texts.data() + offset; }
    // Adds the parameter rows from `at` up to the end of the group (or `end`) to `cmd`; the
    // row after them.
    size_t Fill(NSXQ_script::TScriptCmdRef cmd, size_t at, size_t end) const;

    std::vector<Row> m_rows;
    std::vector<uint32_t> m_annotations;
    std::vector<std::vector<int>> m_lists;
    std::string m_texts;
};

template <class Annotate, class Write>
bool ExportRows::WriteAll(Annotate annotate, Write write) const {
    bool ok = true;
    for (size_t at = 0; at < m_rows.size();) {
        const Row& c = m_rows[at];
        for (int i = 0; i < c.second; ++i)
            annotate(Text(m_annotations[static_cast<size_t>(c.first) + static_cast<size_t>(i)]));
        const size_t end = at + 1 + c.text;
        ok = write(static_cast<unsigned long>(c.name),
                   [&](NSXQ_script::TScriptCmdRef cmd) { Fill(cmd, at + 1, end); }) &&
             ok;
        at = end;
    }
    return ok;
}

}  // namespace xqbench
