/*
 * Forwards a code-set conversion to the current host; a null code-set name gives -1 before the
 * host is asked.
 */
#include "xqplatform/xqcodeset.h"

#include "xqplatform/xqhost.h"

namespace OrbGlobalUtils {

int OrbCodeSetConvert(const char* fromCodeSet, const char* toCodeSet, const std::string& in, std::string& out) {
    if (!fromCodeSet || !toCodeSet) return -1;
    return NSXQ_util::CurrentHost()->CodeSetConvert(fromCodeSet, toCodeSet, in, out);
}

}  // namespace OrbGlobalUtils
