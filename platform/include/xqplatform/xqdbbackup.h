// The database backup guard: tells a task that writes to the database whether it must wait
// for a running backup. The answer comes from the current host (the default host runs no
// backups). A guard is used by one thread at a time; guards on different threads are
// independent.
#pragma once

#include <string>

#include "xqplatform/export.h"

namespace DBBACKUP_FRAME {

class XQ_API DBBackupGuard {
public:
    // `name` tells the host who is waiting (the importing task's name).
    explicit DBBackupGuard(const std::string& name) : m_strName(name) {}
    DBBackupGuard(const DBBackupGuard&) = delete;
    DBBackupGuard& operator=(const DBBackupGuard&) = delete;
    ~DBBackupGuard() = default;

    // True while a database backup is running and the caller must wait.
    bool IsBlocked() const;
    const std::string& Name() const { return m_strName; }

private:
    std::string m_strName;
};

}  // namespace DBBACKUP_FRAME
