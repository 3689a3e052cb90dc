// The function ID catalogue, read from the installation root for each of its operations.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "scriptutil/scriptfuncid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xqfuzz::Root();
    if (!xqfuzz::WriteRootFile(std::string(xqfuzz::kScriptConfDir) + "script_funcid.xml", data, size)) return 0;
    std::vector<unsigned long> ids;
    for (unsigned long operation : {0x203147ul, 0x20314Dul}) NSXQ_script::GetAllSupportFuncID(ids, operation);
    return 0;
}
