// The process's peak resident set, for tests that bound the memory a step takes.
#pragma once

#include <sys/resource.h>

namespace xqtest {

// The peak resident set of the process so far, in kilobytes.
inline long PeakKB() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPeakIsMeaningful = false;  // the sanitizer keeps freed memory in quarantine
#else
inline constexpr bool kPeakIsMeaningful = true;
#endif

}  // namespace xqtest
