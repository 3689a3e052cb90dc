// The whole public interface of libxq_scriptutil.
#pragma once

#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/convertdatastore.h"
#include "scriptutil/mmlcmd.h"
#include "scriptutil/mmlparser.h"
#include "scriptutil/scriptassist_password.h"
#include "scriptutil/scriptassist_topo.h"
#include "scriptutil/scriptescape.h"
#include "scriptutil/scriptfile.h"
#include "scriptutil/scriptresult.h"
#include "scriptutil/scriptservices.h"
#include "scriptutil/sendgauge.h"
#include "scriptutil/tscriptfileimpl.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"
