/*
 * Flattens nested command records into rows once, at construction, and later replays them into
 * script records. AddParas and Fill mirror each other: both recurse per group, one writing the
 * opening and closing rows that the other consumes. Rows refer to texts and lists by offset or
 * index, so they stay valid while those containers grow.
 */
#include "export_rows.h"

#include <charconv>

namespace xqbench {

ExportRows::ExportRows(const std::vector<xqgen::ScriptCmd>& cmds) {
    for (const xqgen::ScriptCmd& c : cmds) AddCommand(c);
}

// The added zero lets Text() hand out a C string: "ab" then "c" get offsets 0 and 3.
uint32_t ExportRows::AddText(const std::string& text) {
    const auto offset = static_cast<uint32_t>(m_texts.size());
    m_texts.append(text).push_back('\0');
    return offset;
}

void ExportRows::AddCommand(const xqgen::ScriptCmd& cmd) {
    // Kept as an index because AddParas appends to m_rows, which may move the rows.
    const size_t at = m_rows.size();
    Row row{kCommand};
    row.name = static_cast<uint32_t>(xqgen::kScriptCmdCodeBase + static_cast<unsigned long>(cmd.nameIndex));
    row.first = static_cast<int>(m_annotations.size());
    row.second = static_cast<int>(cmd.annotations.size());
    for (const std::string& a : cmd.annotations) m_annotations.push_back(AddText("//" + a + "\n"));
    m_rows.push_back(row);
    AddParas(cmd.paras);
    // Counts group ends too: an int plus a group holding one int spans 4 rows.
    m_rows[at].text = static_cast<uint32_t>(m_rows.size() - at - 1);
}

void ExportRows::AddParas(const std::vector<xqgen::ScriptPara>& paras) {
    for (const xqgen::ScriptPara& p : paras) {
        Row row{p.kind};
        row.name = AddText(p.name);
        switch (p.kind) {
        case xqgen::kParaInt:
        case xqgen::kParaNeg: row.first = static_cast<int>(p.number); break;
        case xqgen::kParaList:
            row.text = static_cast<uint32_t>(m_lists.size());
            m_lists.push_back(p.numbers);
            break;
        case xqgen::kParaRange:
            row.first = p.numbers[0];
            row.second = p.numbers[1];
            break;
        case xqgen::kParaGroup:
            // One row opening each group, its parameters, one row closing it.
            for (const auto& group : p.groups) {
                m_rows.push_back(row);
                AddParas(group);
                m_rows.push_back(Row{kGroupEnd});
            }
            // Skips the shared push below; a parameter without groups leaves no row.
            continue;
        default: row.text = AddText(p.text); break;
        }
        m_rows.push_back(row);
    }
}

size_t ExportRows::Fill(NSXQ_script::TScriptCmdRef cmd, size_t at, size_t end) const {
    while (at < end) {
        const Row& r = m_rows[at++];
        const char* name = Text(r.name);
        switch (r.kind) {
        // `at` is already past the closing row, so the caller resumes right after the group.
        case kGroupEnd: return at;
        case xqgen::kParaInt:
        case xqgen::kParaNeg: cmd.AddPara(name, r.first); break;
        case xqgen::kParaList: cmd.AddPara(name, m_lists[r.text]); break;
        case xqgen::kParaRange: {
            // An int takes at most 11 characters, so both ends, "&&" and the zero need 25; 1 and 3
            // give "1&&3".
            char range[32];
            char* to = std::to_chars(range, range + 12, r.first).ptr;
            *to++ = '&';
            *to++ = '&';
            *std::to_chars(to, to + 12, r.second).ptr = '\0';
            cmd.AddPara(name, range);
            break;
        }
        case xqgen::kParaText: cmd.AddPara(name, Text(r.text), true); break;
        case xqgen::kParaGroup: at = Fill(cmd.AddObjectPara(name), at, end); break;
        default: cmd.AddPara(name, Text(r.text)); break;
        }
    }
    return at;
}

}  // namespace xqbench
