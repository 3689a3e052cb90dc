// Tracing and the debug interface.
//
// XQTrace formats one trace line and hands it to the current host's trace sink (standard error
// by default). The debug interface carries the library's assertion texts and level-1 debug
// output to the host's debug sink. XQMessage formats a message for the program's user (the
// parser's and the XML reader's errors) and hands it to the host's message sink (standard
// output by default, xqhost.h). All functions may be called from any thread.
#pragma once

#include "xqplatform/export.h"

namespace NSXQ_util {

XQ_API void XQTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same line prefixed with "file:line: ", so that every trace names where it came from.
XQ_API void XQTraceAt(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
// One message, as formatted (its line feed included), to the current host's message sink.
XQ_API void XQMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

class XQ_API XQDebugInterface {
public:
    virtual ~XQDebugInterface() = default;
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    // Debug output at a level (the library passes 1).
    virtual void Output(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Plain debug output; failed checks go here.
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// The process-wide debug interface; belongs to the library and is never deleted.
XQ_API XQDebugInterface* GetDefaultDebugInterface();

}  // namespace NSXQ_util

// Writes "ASSERT: file %s, line %d assertion failed for '%s'.\n" through the debug interface
// when the condition is false; processing continues.
#define XQ_ASSERT(cond)                                                                                            \
    do {                                                                                                           \
        if (!(cond))                                                                                               \
            NSXQ_util::GetDefaultDebugInterface()->Output("ASSERT: file %s, line %d assertion failed for '%s'.\n", \
                                                          __FILE__, __LINE__, #cond);                              \
    } while (0)

// A trace line that names its source file and line. The library's trace texts stay word for
// word as hosts have always seen them, misspellings included ("succed", "faild", "falied",
// "Regeister", "Guage"): their log readers match them.
#define XQTRACE(...) NSXQ_util::XQTraceAt(__FILE__, __LINE__, __VA_ARGS__)
