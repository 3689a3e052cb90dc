// A stored password text decrypted under both schemes; a text encrypted under the current
// scheme must decrypt to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "scriptutil/scriptassist_password.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xqfuzz::Root();
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string text = input;
    NSXQ_script::XQDecryptPasswordEx(text);
    std::string block = input;
    NSXQ_script::XQDecryptPassword(block);
    std::string sealed = input;
    NSXQ_script::XQEncryptPasswordEx(sealed);
    NSXQ_script::XQDecryptPasswordEx(sealed);
    if (sealed != input) std::abort();
    return 0;
}
