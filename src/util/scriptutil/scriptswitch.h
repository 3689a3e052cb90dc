// The library's own switches ("scriptname", "encoding", ...), kept in the enumeration table
// under command code 0. Readers of the file-name and script code call this one function.
#pragma once

namespace NSXQ_script {

// True and the value of the switch `entryName` looked up by `lookupText` (for example
// "forcewithoutnename" / "scriptname"); false, value unchanged, when the table has none.
bool ReadScriptSwitch(int& value, const char* lookupText, const char* entryName);

}  // namespace NSXQ_script
