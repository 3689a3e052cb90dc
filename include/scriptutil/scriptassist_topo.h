// Topology of a device in a script: the parameters "pos" (its position, "x&y", in the map that
// holds it) and "subnet", the text that names the chain of sub-network
// maps holding a device, outermost first, as "/A,10,20/B,30,40/" (name, x, y per map). The
// root view "S102" is never written into such a text.
//
// The topology comes from the host's common database engine (CPaxCommDBEngine).
//
// No state of its own; any thread may call these functions (AddSubnetCmd may add entries to
// the map it is given: callers sharing that map between threads guard it). Coordinates that a text leaves
// out come from the host's pseudo-random generator (NSXQ_util::XQRand), whose sequence the
// whole process shares.
#pragma once

#include <string>
#include <vector>

#include <map>

#include "scriptutil/mmlcmd.h"
#include "xqplatform/commdbengine.h"
#include "xqplatform/export.h"

namespace NSXQ_script {

// One sub-network map of a "subnet" text.
struct XQ_API SubNetInfo {
    int x = 0;
    int y = 0;
    std::string name;
};

// What AddDevTopoCmd returns when the topology could not be read.
inline constexpr unsigned long kTopoQueryFailed = 1;
// What AddSubnetCmd (and AddDevTopoCmd) return when the "subnet" text could not be added:
// longer than a value may be and still read back (the scanner's 65536 characters).
inline constexpr unsigned long kTopoNotAdded = 2;

// Adds "pos" and, unless the device stands directly in the root view, "subnet" for the first
// placement of device `devId` that lies under the root "S102", and returns 0. Nothing is added
// (result 0) when there is no engine, the device is unknown or no placement lies under the
// root. When a query fails (database missing, locked beyond the engine's wait, unreadable)
// nothing is added, a trace names the device and the result is kTopoQueryFailed (a "subnet"
// text too long to read back: kTopoNotAdded, as AddSubnetCmd gives it); a failed
// query of the maps is also reported as the failed check "retval >= 0". Only the chains of
// the device's own maps are asked for (CPaxCommDBEngine::GetSubmapChain), so the cost grows
// with their depth, not with the number of maps.
XQ_API unsigned long AddDevTopoCmd(TScriptCmd& cmd, unsigned int devId);
// Adds "pos" and (outside the root view) the quoted "subnet" text for the placement `node`,
// using the maps of `submaps`; the placement's map is added to `submaps` (empty) when it is
// missing. 0; kTopoNotAdded, after a trace and with only "pos" added, when the text is too
// long to read back.
XQ_API unsigned long AddSubnetCmd(TScriptCmd& cmd, std::map<std::string, SubmapStruct>& submaps,
                                  const NodeStruct& node);

// Takes a "subnet" text apart into `out` (emptied first), outermost map first. The leading
// "/" is optional. A group "name,x,y" gives its numbers (read like atoi, kept within 32 bits;
// no digits give 0); a group "name,..." without a second "," and a last group without any ","
// (as the B of "/A,1,2/B") are placed at random in [20, 520] x [20, 420]. Never fails.
XQ_API void ParseSubnet(const std::string& text, std::vector<SubNetInfo>& out);

}  // namespace NSXQ_script
