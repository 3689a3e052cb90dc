// The parameter readers and writers reach the enumeration table through these two calls.
#pragma once

#include <string>

namespace NSXQ_script {

// The code of an enumerated text for this command and parameter; false when unknown.
bool LookupEnumCode(int& code, const std::string& text, unsigned long cmdCode, const std::string& paraName);
// The text of an enumerated code for this command and parameter; false when unknown.
bool LookupEnumText(std::string& text, int code, unsigned long cmdCode, const std::string& paraName);

}  // namespace NSXQ_script
