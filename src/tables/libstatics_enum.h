// The enumeration converter's process-wide state (one of the library's process-wide objects,
// built in the order kept in libstatics.cpp).
#pragma once

#include <string>
#include <vector>

#include <ace/RW_Thread_Mutex.h>

namespace NSXQ_script {

// Guards the converter's table and flags: conversions take the read side, loads the write side.
ACE_RW_Thread_Mutex& EnumTableLock();
// The enumeration files loaded into the table; read and changed under EnumTableLock().
std::vector<std::string>& EnumTableFiles();

}  // namespace NSXQ_script
