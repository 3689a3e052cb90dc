// Taking back the records of a command for reuse.
#include "recordpool.h"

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

namespace {

// Plain thread-local values stay readable while the thread (or the process) ends, after the
// owner below has freed the pool: records destroyed or cleared then simply go unpooled.
thread_local TRecordPool* t_pPool = nullptr;
thread_local bool t_bPoolGone = false;

struct TThreadPoolOwner {
    ~TThreadPoolOwner() {
        delete t_pPool;
        t_pPool = nullptr;
        t_bPoolGone = true;
    }
};

}  // namespace

TRecordPool* ThreadRecordPool() {
    if (!t_pPool && !t_bPoolGone) {
        thread_local TThreadPoolOwner owner;
        t_pPool = new TRecordPool;
    }
    return t_pPool;
}

}  // namespace NSXQ_script
