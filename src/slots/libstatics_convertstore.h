// The conversion data store's process-wide state (one of the library's process-wide objects,
// built in the order kept in libstatics.cpp).
#pragma once

#include <ace/RW_Thread_Mutex.h>

namespace NSXQ_script {

// Guards the conversion data store's one-time load.
ACE_RW_Thread_Mutex& ConvertStoreLock();

}  // namespace NSXQ_script
