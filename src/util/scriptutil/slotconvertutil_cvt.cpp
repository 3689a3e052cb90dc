#include "scriptutil/slotconvert.h"

namespace NSXQ_script {

// Placeholder until the conversion lands: commands pass unchanged.
void ConvertCmdSlot(TScriptCmd&) {}

}  // namespace NSXQ_script
