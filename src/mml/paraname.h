// Parameter names are compared with callers' names through their text form.
#pragma once

#include "xqplatform/xqvalue.h"

namespace NSXQ_script {

inline bool NameMatches(const XQValue& paraName, const char* name) {
    // Text names compare without building a copy; numeric names through their decimal text.
    return paraName.type() == RWDBValue::String ? paraName.text() == name : paraName.asString() == name;
}

}  // namespace NSXQ_script
