// The progress gauges' process-wide state (one of the library's process-wide objects, built in
// the order kept in libstatics.cpp).
#pragma once

#include <ace/Thread_Mutex.h>

namespace NSXQ_script {

// Guards the import gauge's duplicate test and its update.
ACE_Thread_Mutex& GaugeLock();

}  // namespace NSXQ_script
