// One object of a type for each thread, for state a thread keeps from one call to the next
// (conversion descriptors and room, record pools): made at its first use, destroyed when the
// thread ends.
#pragma once

namespace NSXQ_util {

// The calling thread's object of T; null while the thread (or the process) ends, after the
// object is gone, so that late callers fall back to objects of their own. Plain thread-local
// values stay readable then.
template <class T>
T* ThreadOwned() {
    thread_local T* t_pOwned = nullptr;
    thread_local bool t_bGone = false;
    struct TOwner {
        ~TOwner() {
            delete t_pOwned;
            t_pOwned = nullptr;
            t_bGone = true;
        }
    };
    if (!t_pOwned && !t_bGone) {
        thread_local TOwner owner;
        t_pOwned = new T;
    }
    return t_pOwned;
}

}  // namespace NSXQ_util
