/*
 * Reads a source file whole and writes its content below the test's root, taking source
 * directories from macros that the build must define.
 */
#include "fixture_files.h"

namespace xqtest {

const char* const kScriptConfDir = "cbb/trans/core/conf/xml/script/";

std::string CopyFixture(const TempDir& dir, const std::string& fixture, const std::string& relative) {
    return dir.Write(relative, TempDir::Read(std::string(XQ_TEST_DATA_DIR) + "/" + fixture));
}

std::string CopyShipped(const TempDir& dir, const std::string& relative) {
    return dir.Write(relative, TempDir::Read(std::string(XQ_SOURCE_CONF_DIR) + "/" + relative));
}

}  // namespace xqtest
