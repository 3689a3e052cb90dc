#include "libstatics.h"

namespace NSXQ_script {

LibraryStatics& LibStatics() {
    // Built on first use, so a caller running during another object's static initialisation
    // still finds it; destroyed at unload in reverse member order.
    static LibraryStatics s_statics;
    return s_statics;
}

namespace {
// Builds the objects at library load even when nothing asks for them yet.
const bool g_bStaticsBuilt = (LibStatics(), true);
}  // namespace

}  // namespace NSXQ_script
