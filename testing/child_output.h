// What a piece of code writes to standard output and standard error, run in a child process
// whose two descriptors go to files: for tests of the default host's outputs, so that the
// test's own process never moves a descriptor.
#pragma once

#include <functional>
#include <string>

namespace xqtest {

struct ChildOutput {
    bool exited = false;  // the child ran `body` and exited normally
    std::string out;      // what it wrote to standard output
    std::string err;      // ... and to standard error
};

// Runs `body` in a forked child (stdio flushed before it exits) and gives what it wrote.
ChildOutput RunInChild(const std::function<void()>& body);

}  // namespace xqtest
