#include "scriptswitch.h"

namespace NSXQ_script {

bool ReadScriptSwitch(int&, const char* lookupText, const char* entryName) {
    if (!lookupText || !entryName) return false;
    return false;  // no enumeration table to ask yet
}

}  // namespace NSXQ_script
