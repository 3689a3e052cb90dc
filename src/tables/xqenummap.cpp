#include "scriptutil/xqenummap.h"

namespace NSXQ_script {

bool XQEnumMapKey::operator<(const XQEnumMapKey& other) const {
    if (cmdid != other.cmdid) return cmdid < other.cmdid;
    int c = name.compare(other.name);
    if (c != 0) return c < 0;
    return extendid < other.extendid;
}

}  // namespace NSXQ_script
