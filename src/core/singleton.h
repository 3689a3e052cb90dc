// Creation of the library's singletons: once, under ACE's process-wide static-object lock,
// with a second test inside the lock.
#pragma once

#include <atomic>

#include <ace/Guard_T.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <ace/Static_Object_Lock.h>

namespace NSXQ_script {

// The object in `slot`, made by `make()` when there is none yet. Null when the static-object
// lock cannot be taken (or `make` gives null).
template <class T, class Make>
T* CreateSingleton(std::atomic<T*>& slot, Make make) {
    T* object = slot.load(std::memory_order_acquire);
    if (object) return object;
    ACE_Recursive_Thread_Mutex* lock = ACE_Static_Object_Lock::instance();
    if (!lock) return nullptr;
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(*lock);
    if (!guard.locked()) return nullptr;
    object = slot.load(std::memory_order_relaxed);
    if (!object) {
        object = make();
        slot.store(object, std::memory_order_release);
    }
    return object;
}

// Takes the object out of `slot`, if any, and hands it to `release` (which may reach a
// private destructor), under the static-object lock.
template <class T, class Release>
void DeleteSingleton(std::atomic<T*>& slot, Release release) {
    ACE_Recursive_Thread_Mutex* lock = ACE_Static_Object_Lock::instance();
    if (!lock) return;
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(*lock);
    if (!guard.locked()) return;
    if (T* object = slot.exchange(nullptr, std::memory_order_acq_rel)) release(object);
}

}  // namespace NSXQ_script
