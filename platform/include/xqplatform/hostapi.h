// Everything the library takes from its host, in one include. Library code includes this,
// never xqhost.h (the seam itself).
#pragma once

#include "xqplatform/commdbengine.h"
#include "xqplatform/orbaescipher.h"
#include "xqplatform/orbos.h"
#include "xqplatform/rwcstring.h"
#include "xqplatform/xqcodeset.h"
#include "xqplatform/xqconfig.h"
#include "xqplatform/xqdbutil.h"
#include "xqplatform/xqdbbackup.h"
#include "xqplatform/xqprogress.h"
#include "xqplatform/xqtask.h"
#include "xqplatform/xqtrace.h"
#include "xqplatform/xqutil.h"
#include "xqplatform/xqvalue.h"
#include "xqplatform/xqxml.h"
