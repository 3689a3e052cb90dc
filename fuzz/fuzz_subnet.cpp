// A "subnet" text taken apart into its maps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "scriptutil/scriptassist_topo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xqfuzz::Root();
    std::vector<NSXQ_script::SubNetInfo> out;
    NSXQ_script::ParseSubnet(std::string(reinterpret_cast<const char*>(data), size), out);
    return 0;
}
