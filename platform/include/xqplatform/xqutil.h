// Numbers, NE identifiers, formatting, pseudo-random numbers and time.
// All functions may be called from any thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "xqplatform/export.h"
#include "xqplatform/rwcstring.h"

namespace NSXQ_util {

// Decimal text of the value. The flag is passed through by callers; it does not change the
// decimal form.
XQ_API std::string IntToStr(long value, bool flag = false);
// True when the whole text (blanks around it allowed) is a number in `base` that fits an int.
XQ_API bool StrToInt(const RWCString& text, int& value, int base = 10);
// "1&2&3" or "1,2,3" (either separator) into numbers; false when any part is no number.
XQ_API bool StrToNumList(const RWCString& text, std::vector<int>& values);

// The NE ID text form: the decimal number of the 32-bit identifier.
XQ_API bool XQStr2NEID(const std::string& text, unsigned long& neId);
XQ_API std::string XQNEID2Str(unsigned long neId);

// printf-style formatting into a growing text (never cut).
XQ_API void XQFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A pseudo-random number from 0 to 32767 from the host's generator; XQSeedRand restarts the
// default host's generator so that a sequence can be repeated.
XQ_API int XQRand();
XQ_API void XQSeedRand(unsigned int seed);

// The current time through the host (so tests can fix the clock).
XQ_API void GetSysTime(struct tm& local);
XQ_API void GetSysTime(int64_t& seconds);
XQ_API int64_t XQLOCAL2UTC(int64_t localSeconds);
XQ_API int64_t XQUTC2LOCAL(int64_t utcSeconds);
// The same conversions between broken-down local time and broken-down UTC / UTC seconds and
// broken-down local time.
XQ_API void XQLOCAL2UTC(const struct tm& local, struct tm& utc);
XQ_API void XQUTC2LOCAL(int64_t utcSeconds, struct tm& local);

// Sleeps through the host (tests shorten it).
XQ_API void XQSleepMs(unsigned int milliseconds);

}  // namespace NSXQ_util
