/*
 * Converts between text, numbers and times, and passes random numbers, the clock and sleeping to
 * the current host. The parsers accept a text whole or not at all: on false they leave the output
 * argument as it was. StrToNumList builds on StrToInt, and the struct tm conversion to UTC builds
 * on the one for seconds.
 */
#include "xqplatform/xqutil.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>

#include "formatv.h"
#include "xqplatform/xqhost.h"

namespace NSXQ_util {

std::string IntToStr(long value, bool) { return std::to_string(value); }

bool StrToInt(const RWCString& text, int& value, int base) {
    const char* s = text.data();
    while (*s == ' ' || *s == '\t') ++s;
    if (!*s) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so a stale ERANGE would otherwise
    // reject a good number.
    errno = 0;
    long v = std::strtol(s, &end, base);
    if (end == s || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end) return false;
    value = static_cast<int>(v);
    return true;
}

bool StrToNumList(const RWCString& text, std::vector<int>& values) {
    std::vector<int> result;
    const std::string& s = text.std();
    size_t pos = 0;
    // The bound includes s.size(), so a trailing separator yields a last empty part, which
    // StrToInt refuses: "1&2,3" gives 1, 2, 3, while "1," and an empty text fail.
    while (pos <= s.size()) {
        size_t sep = s.find_first_of("&,", pos);
        std::string part = s.substr(pos, sep == std::string::npos ? std::string::npos : sep - pos);
        int v = 0;
        if (!StrToInt(RWCString(part), v, 10)) return false;
        result.push_back(v);
        if (sep == std::string::npos) break;
        pos = sep + 1;
    }
    values.swap(result);
    return true;
}

bool XQStr2NEID(const std::string& text, unsigned long& neId) {
    // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum, so the range is
    // checked once after the loop.
    if (text.empty() || text.size() > 10) return false;
    unsigned long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > 0xFFFFFFFFull) return false;
    neId = static_cast<unsigned long>(v);
    return true;
}

// Keeps the low 32 bits, so the result fits what XQStr2NEID accepts.
std::string XQNEID2Str(unsigned long neId) { return std::to_string(neId & 0xFFFFFFFFul); }

void XQFormat(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    out = detail::FormatV(format, args);
    va_end(args);
}

int XQRand() { return CurrentHost()->Rand(); }
void XQSeedRand(unsigned int seed) { CurrentHost()->SeedRand(seed); }

void GetSysTime(struct tm& local) {
    XQHost* host = CurrentHost();
    host->LocalTime(host->Now(), local);
}

void GetSysTime(int64_t& seconds) { seconds = CurrentHost()->Now(); }

int64_t XQLOCAL2UTC(int64_t localSeconds) { return localSeconds - CurrentHost()->UtcOffset(localSeconds); }
int64_t XQUTC2LOCAL(int64_t utcSeconds) { return utcSeconds + CurrentHost()->UtcOffset(utcSeconds); }

void XQLOCAL2UTC(const struct tm& local, struct tm& utc) {
    struct tm fields = local;
    // The local fields read as if they were UTC give local seconds; the host's offset gives UTC.
    int64_t localSeconds = static_cast<int64_t>(::timegm(&fields));
    time_t utcSeconds = static_cast<time_t>(XQLOCAL2UTC(localSeconds));
    struct tm result {};
    if (::gmtime_r(&utcSeconds, &result)) utc = result;
}

void XQUTC2LOCAL(int64_t utcSeconds, struct tm& local) { CurrentHost()->LocalTime(utcSeconds, local); }

void XQSleepMs(unsigned int milliseconds) { CurrentHost()->SleepMs(milliseconds); }

}  // namespace NSXQ_util
