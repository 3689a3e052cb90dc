// The whole public interface of libxq_scriptutil.
#pragma once

#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/mmlcmd.h"
#include "scriptutil/mmlparser.h"
#include "scriptutil/scriptassist_password.h"
#include "scriptutil/scriptassist_topo.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"
