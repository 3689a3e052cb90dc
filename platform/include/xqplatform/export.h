// Symbol visibility for the public interface of libxq_scriptutil.
// The library is built with hidden visibility; only what carries XQ_API is exported.
#pragma once

#if defined(XQ_SCRIPTUTIL_BUILDING)
#define XQ_API __attribute__((visibility("default")))
#else
#define XQ_API
#endif
