#include "fault_sweep.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace xqtest {

namespace {

const char* const kOpNames[kIoOps] = {"open", "read", "write", "sync", "close", "rename"};

int Index(IoOp op) { return static_cast<int>(op); }

// The real file behind a stream of the host: its descriptor and the plan its calls pass.
struct PlannedFile {
    int fd;
    FaultPlan* plan;
};

ssize_t PlannedRead(void* cookie, char* buffer, size_t size) {
    auto* f = static_cast<PlannedFile*>(cookie);
    if (f->plan->Fail(IoOp::kRead)) return -1;
    return ::read(f->fd, buffer, size);
}

// stdio takes anything short of `size` as a failed write, and needs 0 rather than -1 for
// one that wrote nothing (errno says why).
ssize_t PlannedWrite(void* cookie, const char* buffer, size_t size) {
    auto* f = static_cast<PlannedFile*>(cookie);
    if (f->plan->Fail(IoOp::kWrite)) return 0;
    size_t put = 0;
    while (put < size) {
        const ssize_t n = ::write(f->fd, buffer + put, size - put);
        if (n <= 0) break;
        put += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(put);
}

int PlannedSeek(void* cookie, off64_t* offset, int whence) {
    auto* f = static_cast<PlannedFile*>(cookie);
    const off_t at = ::lseek(f->fd, static_cast<off_t>(*offset), whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
}

// The descriptor is closed whatever the plan says; a failed close reports the error as a file
// system that lost the last bytes would.
int PlannedClose(void* cookie) {
    auto* f = static_cast<PlannedFile*>(cookie);
    const bool fail = f->plan->Fail(IoOp::kClose);
    const int error = errno;
    const int rc = ::close(f->fd);
    delete f;
    if (fail) {
        errno = error;
        return -1;
    }
    return rc;
}

// The open(2) flags of an fopen mode.
int OpenFlags(const char* mode) {
    const bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r': return plus ? O_RDWR : O_RDONLY;
    case 'w': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default: return -1;
    }
}

}  // namespace

const char* IoOpName(IoOp op) { return kOpNames[Index(op)]; }

void FaultPlan::Arm(IoOp op, int k, int error) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (int& count : m_counts) count = 0;
    m_op = op;
    m_iAt = k;
    m_iError = error;
    m_bFired = false;
}

bool FaultPlan::Fail(IoOp op) {
    std::lock_guard<std::mutex> guard(m_lock);
    const int n = ++m_counts[Index(op)];
    if (op != m_op || m_iAt == 0 || n != m_iAt) return false;
    m_bFired = true;
    errno = m_iError;
    return true;
}

int FaultPlan::Count(IoOp op) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_counts[Index(op)];
}

bool FaultPlan::Fired() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bFired;
}

FILE* FaultSweepHost::OpenFile(const std::string& path, const char* mode) {
    const int flags = mode ? OpenFlags(mode) : -1;
    if (flags < 0) {
        errno = EINVAL;
        return nullptr;
    }
    if (m_plan.Fail(IoOp::kOpen)) return nullptr;
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    auto* file = new PlannedFile{fd, &m_plan};
    FILE* stream = fopencookie(file, mode, {PlannedRead, PlannedWrite, PlannedSeek, PlannedClose});
    if (!stream) {
        ::close(fd);
        delete file;
    }
    return stream;
}

int FaultSweepHost::Rename(const std::string& from, const std::string& to) {
    if (m_plan.Fail(IoOp::kRename)) return -1;
    return RecordingHost::Rename(from, to);
}

}  // namespace xqtest
