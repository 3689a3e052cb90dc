// The enumeration table's types: its key, its {number, text} pairs and the table itself. The
// converter (xqscriptenummgr.h), the configuration store (scriptenumcfg.h) and the enumeration
// file reader share them.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "xqplatform/export.h"

namespace NSXQ_script {

// Key of the table. Order: cmdid (unsigned), then name byte-wise, then extendid (signed).
struct XQ_API XQEnumMapKey {
    unsigned long cmdid = 0;  // command code (32-bit); 0 for entries of no command
    std::string name;         // parameter name exactly as scripts write it
    int extendid = 0;         // separates several enumerations of one parameter; lookups pass 0

    XQEnumMapKey() = default;
    XQEnumMapKey(unsigned long cmdCode, std::string paraName, int extendId)
        : cmdid(cmdCode & 0xFFFFFFFFUL), name(std::move(paraName)), extendid(extendId) {}

    bool operator<(const XQEnumMapKey& other) const;
    bool operator==(const XQEnumMapKey& other) const {
        return cmdid == other.cmdid && name == other.name && extendid == other.extendid;
    }
};

// One enumerated value: its number and its text as scripts write it.
struct XQ_API XQEnumPair {
    int num = 0;
    std::string str;

    XQEnumPair() = default;
    XQEnumPair(int number, std::string text) : num(number), str(std::move(text)) {}
    bool operator==(const XQEnumPair& other) const { return num == other.num && str == other.str; }
};

using XQEnumPairList = std::vector<XQEnumPair>;
// The enumeration table. Repeated keys are allowed; a new entry goes after the entries with
// its key, and lookups use the first entry of a key.
using XQEnumMap = std::multimap<XQEnumMapKey, XQEnumPairList>;

}  // namespace NSXQ_script
