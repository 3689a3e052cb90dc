// The record bytes memory mode's budget counts for a command: CommandRecordBytes with every
// list at its size, as the records were held when memory mode kept them as they are. The
// reader's recycled lists have room beyond their size, which the budget does not count.
#pragma once

#include <cstdint>

#include "scriptutil/mmlcmd.h"

namespace NSXQ_script {

uint64_t ExactRecordBytes(const MMLParaList& paraList);

}  // namespace NSXQ_script
