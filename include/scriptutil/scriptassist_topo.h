// Topology of a device in a script: the "subnet" text that names the chain of sub-network
// maps holding a device, outermost first, as "/A,10,20/B,30,40/" (name, x, y per map). The
// root view "S102" is never written into such a text.
//
// No state of its own; any thread may call these functions. Coordinates that a text leaves
// out come from the host's pseudo-random generator (NSXQ_util::XQRand), whose sequence the
// whole process shares.
#pragma once

#include <string>
#include <vector>

#include "xqplatform/export.h"

namespace NSXQ_script {

// One sub-network map of a "subnet" text.
struct XQ_API SubNetInfo {
    int x = 0;
    int y = 0;
    std::string name;
};

// Takes a "subnet" text apart into `out` (emptied first), outermost map first. The leading
// "/" is optional. A group "name,x,y" gives its numbers (read like atoi, kept within 32 bits;
// no digits give 0); a group "name,..." without a second "," and a last group without any ","
// (as the B of "/A,1,2/B") are placed at random in [20, 520] x [20, 420]. Never fails.
XQ_API void ParseSubnet(const std::string& text, std::vector<SubNetInfo>& out);

}  // namespace NSXQ_script
