/*
 * Asks the current host on each call, so the answer can change between calls.
 */
#include "xqplatform/xqdbbackup.h"

#include "xqplatform/xqhost.h"

namespace DBBACKUP_FRAME {

bool DBBackupGuard::IsBlocked() const { return NSXQ_util::CurrentHost()->IsDBBackupBlocked(m_strName); }

}  // namespace DBBACKUP_FRAME
