// The commands of a reader in memory mode, kept in a compact serialised form: each command is
// one record (code, line, then its parameters: names, values and object groups, depth first)
// in large contiguous chunks, and is built again as a TScriptCmd whenever it is handed out.
// A whole number costs a byte or two instead of a 48-byte value, a run of consecutive whole
// numbers (an expanded range) a few bytes in all, and no list has a block of its own, so a
// file held in memory takes about its own size.
//
// The store is a value type (copies are deep); it is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recordpool.h"
#include "scriptutil/mmlcmd.h"

namespace NSXQ_script {

class TCmdStore {
public:
    size_t Count() const { return m_index.size(); }

    // The one place where a command enters the store: appends it after the others.
    void Append(unsigned long code, unsigned long line, const MMLParaList& paras);
    // Appends every command of `other`, in order.
    void AppendAll(const TCmdStore& other);
    // Drops every command.
    void Clear();

    // REQUIRES: i < Count().
    unsigned long Code(size_t i) const;
    unsigned long Line(size_t i) const;
    // Builds command `i` into `cmd` (code, line, parameters; its view points at its own list).
    // The lists `cmd` held go back into `pool` first, and the new ones come from it.
    void Load(size_t i, TScriptCmd& cmd, TRecordPool& pool) const;

private:
    static constexpr size_t kChunkBytes = size_t(1) << 20;

    struct Entry {
        uint32_t chunk;
        uint32_t offset;
    };
    const unsigned char* Record(size_t i) const;
    void Place(const std::string& record);

    std::vector<std::vector<char>> m_chunks;  // each filled up to its room, never grown
    std::vector<Entry> m_index;               // where each command's record starts
    std::string m_record;                     // the record being made (reused; not part of the value)
};

}  // namespace NSXQ_script
