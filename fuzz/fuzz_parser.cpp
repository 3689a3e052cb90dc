// One command text through both parser entry points; the two must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "scriptutil/mmlparser.h"

// Parses the input into two separate structures and aborts on a disagreement, which the fuzzer
// records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xqfuzz::Root();
    const RWCString text(std::string(reinterpret_cast<const char*>(data), size));
    NSXQ_script::MMLCmdStruct cmd;
    NSXQ_script::MMLParseError error;
    const int rc = NSXQ_script::AnalyseOneCommandEx(text, cmd, error);
    // Code 0 and kind None must go together: a failure without a kind aborts, as does a success
    // with one.
    if ((rc == 0) != (error.kind == NSXQ_script::MMLParseError::None)) std::abort();
    NSXQ_script::MMLCmdStruct again;
    if (NSXQ_script::AnalyseOneCommand(text, again) != rc) std::abort();
    if (rc == 0 && again.cmdName != cmd.cmdName) std::abort();
    return 0;
}
