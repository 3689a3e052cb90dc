// The whole public interface of libxq_scriptutil.
#pragma once

#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/mmlcmd.h"
#include "scriptutil/mmlparser.h"
#include "scriptutil/scriptdir.h"
#include "scriptutil/scriptmanager.h"
#include "scriptutil/tfilename.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"
