// An enumeration file loaded from the installation root, then one conversion each way.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "scriptutil/xqscriptenummgr.h"

// Each input replaces script_enum.xml, and the conversions run only if the loader reports 0. Their
// results are ignored, so a finding is a crash, hang or sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xqfuzz::Root();
    const std::string file = std::string(xqfuzz::kScriptConfDir) + "script_enum.xml";
    if (!xqfuzz::WriteRootFile(file, data, size)) return 0;
    {
        NSXQ_script::XQScriptEnumMgr::Loader loader(file.c_str());
        if (loader.Result() == 0) {
            int code = 0;
            std::string text;
            NSXQ_script::ValueS2C(code, std::string("1"), 0, std::string("encoding"), 0);
            NSXQ_script::ValueC2S(text, 1, 0, std::string("encoding"), 0);
        }
    }
    // Placed after the block so that the loader is destructed before the manager goes.
    NSXQ_script::XQScriptEnumMgr::Destroy();
    return 0;
}
