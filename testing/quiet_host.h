// A host that keeps traces, debug output and messages off the terminal and roots the installation in a
// given directory: for benchmarks and fuzz targets, where output would only slow them down.
#pragma once

#include <string>
#include <utility>

#include "xqplatform/xqhost.h"

namespace xqtest {

class QuietHost : public NSXQ_util::XQHostWrapper {
public:
    explicit QuietHost(std::string root) : XQHostWrapper(NSXQ_util::DefaultHost()), m_strRoot(std::move(root)) {}
    void Trace(const std::string&) override {}
    void Debug(int, const std::string&) override {}
    void Message(const std::string&) override {}
    std::string RootPath() override { return m_strRoot; }

private:
    std::string m_strRoot;
};

}  // namespace xqtest
