// Lists of command records kept for reuse by one reader: the value lists, parameter lists and
// lists of object groups of commands the reader's caller is done with go back into the pool,
// and the next parse takes its lists from there instead of allocating them again.
//
// Bounded: a list that grew beyond kMaxKeptCapacity elements is freed, not kept, and the pool
// keeps at most kMaxKeptElements elements of room in all, so that one huge command does not
// pin its memory for the rest of the file. A pool is used by one thread at a time.
#pragma once

#include <cstddef>
#include <vector>

#include "scriptutil/mmlcmd.h"

namespace NSXQ_script {

class TRecordPool {
public:
    static constexpr size_t kMaxKeptCapacity = 256;    // elements of one kept list
    static constexpr size_t kMaxKeptElements = 16384;  // elements of room kept in all

    // Empties `list`, keeping its own room within the bound, and takes back the value lists, the group
    // lists and the lists of groups of its parameters, at every depth.
    void Reclaim(MMLParaList& list);

    // An empty value list, with room when one was kept.
    std::vector<XQValue> TakeValues() { return Take(m_values); }
    // An empty parameter list, with room when one was kept.
    MMLParaList TakeList() { return Take(m_lists); }
    // An empty list of object groups, with room when one was kept.
    std::vector<MMLParaList> TakeGroups() { return Take(m_groups); }

private:
    template <class List>
    List Take(std::vector<List>& kept) {
        if (kept.empty()) return List();
        List list = std::move(kept.back());
        kept.pop_back();
        m_nKeptElements -= list.capacity();
        return list;
    }
    template <class List>
    void Keep(std::vector<List>& kept, List&& list);

    std::vector<std::vector<XQValue>> m_values;
    std::vector<MMLParaList> m_lists;
    std::vector<std::vector<MMLParaList>> m_groups;
    size_t m_nKeptElements = 0;  // room of the lists kept, in elements
};

// The calling thread's pool for records built by hand: DeleteAllPara gives the lists of a
// command back to it and the parameter writers take theirs from it, so a caller that clears
// one TScriptCmd and fills it again for every command allocates little. Null while the thread
// ends (after its pool is gone): the lists are then made and freed as usual.
TRecordPool* ThreadRecordPool();

}  // namespace NSXQ_script
