// The benchmark program's counting allocator: operator new and delete over malloc and free,
// counting the blocks handed out, so that the figures can give allocations per command. The
// library itself is built and shipped without it.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "script_bench_env.h"

namespace {

// One counter a thread, each on its own cache line: a single shared counter made every
// allocation of the thread benchmarks fight over one line and capped their speed-up.
constexpr unsigned kSlots = 64;
constexpr unsigned kNoSlot = ~0u;

struct alignas(64) Slot {
    std::atomic<uint64_t> count{0};
};

Slot g_slots[kSlots];
std::atomic<unsigned> g_nextSlot{0};
thread_local unsigned t_slot = kNoSlot;

void* Allocate(std::size_t size) {
    if (t_slot == kNoSlot) t_slot = g_nextSlot.fetch_add(1, std::memory_order_relaxed) % kSlots;
    g_slots[t_slot].count.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace xqbench {

uint64_t AllocationCount() {
    uint64_t total = 0;
    for (const Slot& slot : g_slots) total += slot.count.load(std::memory_order_relaxed);
    return total;
}

}  // namespace xqbench
