/*
 * Captures what a callable prints by pointing a forked child's two output descriptors at temporary
 * files, which the parent reads back once the child has ended.
 */
#include "child_output.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "temp_dir.h"

namespace xqtest {

ChildOutput RunInChild(const std::function<void()>& body) {
    TempDir dir;
    const std::string outPath = dir.Path() + "out", errPath = dir.Path() + "err";
    // Text still buffered here would be copied by the fork and flushed a second time, into the
    // captured files.
    std::fflush(stdout);
    std::fflush(stderr);
    ChildOutput got;
    const pid_t pid = ::fork();
    if (pid < 0) return got;
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) ::_exit(3);
        body();
        // _exit does not flush stdio.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(0);
    }
    int status = 0;
    got.exited = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    got.out = TempDir::Read(outPath);
    got.err = TempDir::Read(errPath);
    return got;
}

}  // namespace xqtest
