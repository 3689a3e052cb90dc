/*
 * Turns variadic arguments into one finished string and hands it to the current host, which
 * decides where trace, message and debug text goes. Each function closes its argument list before
 * it calls the host, so the host only ever sees plain text.
 */
#include "xqplatform/xqtrace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "formatv.h"
#include "xqplatform/xqhost.h"

namespace NSXQ_util {

void XQTrace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = detail::FormatV(format, args);
    va_end(args);
    CurrentHost()->Trace(line);
}

void XQTraceAt(const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = detail::FormatV(format, args);
    va_end(args);
    const char* base = file;
    for (const char* p = file; *p; ++p)
        if (*p == '/') base = p + 1;
    std::string full = std::string(base) + ":" + std::to_string(line) + ": " + text;
    CurrentHost()->Trace(full);
}

void XQMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = detail::FormatV(format, args);
    va_end(args);
    CurrentHost()->Message(text);
}

void XQDebugInterface::Output(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = detail::FormatV(format, args);
    va_end(args);
    CurrentHost()->Debug(level, text);
}

void XQDebugInterface::Output(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = detail::FormatV(format, args);
    va_end(args);
    // A call that names no level is passed on as level 0.
    CurrentHost()->Debug(0, text);
}

XQDebugInterface* GetDefaultDebugInterface() {
    static XQDebugInterface* s_pDebug = new XQDebugInterface;  // never destroyed: usable at exit
    return s_pDebug;
}

}  // namespace NSXQ_util
