/*
 * Gives the script file objects fixed answers: no switch found, UTF-8 encoding, not English, and
 * nothing sent or prepared.
 */
#include "fileimpl_deps.h"

#include "scriptutil/tscriptfileimpl.h"

namespace NSXQ_script {
namespace fileimpl {

bool CfgSwitch(int&, const char*, const char*) { return false; }
const char* CfgEncoding() { return kScriptEncodingUTF8; }
void SendProgressDetail(const char*) {}
void PrepareSlotConversion(bool, bool) {}
bool OneLanguageIsEnglish() { return false; }

}  // namespace fileimpl
}  // namespace NSXQ_script
