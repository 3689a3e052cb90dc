// The header probe of a file opened for reading (encoding, slot flags, version marker) and
// the two version texts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fileimpl_header.h"
#include "fuzz_support.h"
#include "fileimpl_access.h"
#include "scriptutil/tscriptfileimpl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xqfuzz::Root();
    const std::string text(reinterpret_cast<const char*>(data), size);
    unsigned long version = 0;
    NSXQ_script::ParseFullVersionText(text, version);
    NSXQ_script::ParseShortVersionText(text, version);
    NSXQ_script::ScanVersionInProbe(text, version);

    // A file's worth of bytes seen through a stream, as opening for reading sees them.
    FILE* fp = size ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : nullptr;
    if (!fp) return 0;
    NSXQ_script::TScriptFileImpl file(1, nullptr);
    NSXQ_script::TScriptFileImplAccess peer(file);
    peer.AttachStream(fp, false);
    peer.GetScriptPara();
    peer.ScanScriptVersion();
    return 0;
}
