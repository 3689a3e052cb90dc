// The configuration switches: values configured in the enumeration table under command code 0
// (e.g. "curscriptencoding" of the parameter "encoding").
#pragma once

namespace NSXQ_script {

// True and the switch's code in `value`; false (value unchanged) when it is not configured.
bool ReadCfgSwitch(int& value, const char* text, const char* paraName);

// The configured script encoding ("curscriptencoding" of "encoding"): "GBK" (0), "ISO8859-1" (2)
// or "UTF-8" (1, any other value, or none configured). GetCfgEncoding (scriptservices.h) answers by it.
const char* ConfiguredScriptEncoding();

}  // namespace NSXQ_script
