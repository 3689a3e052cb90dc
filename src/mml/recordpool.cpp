// Taking back the records of a command for reuse.
#include "recordpool.h"

#include "xqplatform/threadowned.h"

#include <utility>

namespace NSXQ_script {

template <class List>
void TRecordPool::Keep(std::vector<List>& kept, List&& list) {
    const size_t room = list.capacity();
    if (room == 0 || room > kMaxKeptCapacity || m_nKeptElements + room > kMaxKeptElements) return;  // freed
    list.clear();
    kept.push_back(std::move(list));
    m_nKeptElements += room;
}

void TRecordPool::Reclaim(MMLParaList& list) {
    for (MMLParaStruct& para : list) {
        if (para.paraValues.capacity() != 0) Keep(m_values, std::move(para.paraValues));
        if (para.objectGroups.capacity() == 0) continue;
        for (MMLParaList& group : para.objectGroups) {
            Reclaim(group);
            Keep(m_lists, std::move(group));
        }
        Keep(m_groups, std::move(para.objectGroups));
    }
    list.clear();
    if (list.capacity() > kMaxKeptCapacity) MMLParaList().swap(list);
}

TRecordPool* ThreadRecordPool() { return NSXQ_util::ThreadOwned<TRecordPool>(); }

}  // namespace NSXQ_script
