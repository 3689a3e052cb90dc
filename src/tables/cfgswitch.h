// The configuration switches: values configured in the enumeration table under command code 0
// (e.g. "curscriptencoding" of the parameter "encoding").
#pragma once

namespace NSXQ_script {

// True and the switch's code in `value`; false (value unchanged) when it is not configured.
bool ReadCfgSwitch(int& value, const char* text, const char* paraName);

}  // namespace NSXQ_script
