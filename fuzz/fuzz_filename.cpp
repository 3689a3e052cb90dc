// A file name taken apart, and the name built again from what the analysis found.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "scriptutil/tfilename.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xqfuzz::Root();
    const std::string name(reinterpret_cast<const char*>(data), size);
    TFileName file;
    if (file.SetFileName(name.c_str())) {
        TFileName built;
        built.SetFileName(file.GetScriptType(), file.GetNEId(), file.GetNEName().c_str());
        built.SetFileName(file.GetScriptType(), file.GetNMName().c_str());
    }
    TFileName::ResetScriptFileNameStyle();
    return 0;
}
