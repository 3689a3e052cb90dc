// The board data map file, read from the installation root.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "scriptutil/datamap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xqfuzz::Root();
    if (!xqfuzz::WriteRootFile(std::string(xqfuzz::kScriptConfDir) + "datamap.xml", data, size)) return 0;
    NSXQ_script::XQDataMap map;
    NSXQ_script::DataMapXMLInit(&map);
    return 0;
}
