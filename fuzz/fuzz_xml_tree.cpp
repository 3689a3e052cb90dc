// The host's XML document parser, which builds the tree the interpreters read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "xqplatform/xqxml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string relative = "tree.xml";
    if (!xqfuzz::WriteRootFile(relative, data, size)) return 0;
    NSXQ_util::XMLNode root;
    NSXQ_util::ParseXMLDocument(xqfuzz::Root() + relative, root);
    return 0;
}
