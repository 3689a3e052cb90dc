#include "cfgswitch.h"

namespace NSXQ_script {

bool ReadCfgSwitch(int&, const char*, const char*) { return false; }

}  // namespace NSXQ_script
