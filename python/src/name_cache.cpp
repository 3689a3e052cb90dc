#include "name_cache.h"

#include <functional>
#include <utility>

namespace xqpy {

namespace {

constexpr size_t kFirstSlots = 64;

size_t HashOf(const std::string& text) { return std::hash<std::string>()(text); }

}  // namespace

// The slot holding `stored`, or the free one where it would go; the table is never full.
size_t NameCache::Place(size_t hash, const std::string& stored) const {
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (!slot.name || (slot.hash == hash && slot.stored == stored)) return i;
    }
}

PyObject* NameCache::Find(const std::string& stored) const {
    if (m_slots.empty()) return nullptr;
    return m_slots[Place(HashOf(stored), stored)].name.ptr();
}

void NameCache::Keep(const std::string& stored, py::handle name) {
    if (m_kept >= kKept || stored.size() > kKeptBytes) return;
    // At most half the slots in use, so that runs of taken slots stay short.
    if (2 * (m_kept + 1) > m_slots.size()) Grow();
    const size_t hash = HashOf(stored);
    Slot& slot = m_slots[Place(hash, stored)];
    if (slot.name) return;
    slot.hash = hash;
    slot.stored = stored;
    slot.name = py::reinterpret_borrow<py::object>(name);
    ++m_kept;
}

void NameCache::Grow() {
    std::vector<Slot> old(m_slots.empty() ? kFirstSlots : 2 * m_slots.size());
    old.swap(m_slots);
    for (Slot& kept : old) {
        if (!kept.name) continue;
        m_slots[Place(kept.hash, kept.stored)] = std::move(kept);
    }
}

}  // namespace xqpy
