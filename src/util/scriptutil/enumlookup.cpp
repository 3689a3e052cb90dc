#include "enumlookup.h"

namespace NSXQ_script {

bool LookupEnumCode(int&, const std::string&, unsigned long, const std::string&) { return false; }
bool LookupEnumText(std::string&, int, unsigned long, const std::string&) { return false; }

}  // namespace NSXQ_script
