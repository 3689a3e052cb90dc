// Restoring escapes under both schemes, and escaping followed by restoring under the current
// scheme, which must give the text back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "scriptutil/scriptescape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xqfuzz::Root();
    const std::string in(reinterpret_cast<const char*>(data), size);
    std::string out;
    NSXQ_script::UnConvertSpecialCharInStrForOld(out, in);
    if (out.size() > in.size()) std::abort();
    NSXQ_script::UnConvertSpecialCharInStrForCurrent(out, in);
    if (out.size() > in.size()) std::abort();
    NSXQ_script::UnConvertSpecialCharInStr(out, in);
    std::string escaped;
    NSXQ_script::ConvertSpecialCharInStr(escaped, in);
    NSXQ_script::UnConvertSpecialCharInStrForCurrent(out, escaped);
    if (out != in) std::abort();
    return 0;
}
