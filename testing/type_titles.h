// The title each script type's header carries, as the tests expect it, written out apart from
// the library's own table; types without a title have none.
#pragma once

#include <vector>

namespace xqtest {

struct TypeTitle {
    unsigned int type;
    const char* title;
};

inline const std::vector<TypeTitle>& ExpectedTypeTitles() {
    static const std::vector<TypeTitle> titles = {
        {1, "NE Configuration Data Script"},
        {2, "NE Port Name Script"},
        {3, "Network Config Script"},
        {4, "NE List Script"},
        {5, "Local NM Information"},
        {6, "Transmit Service Data Script"},
        {7, "Error List file"},
        {10, "MDS Config Script"},
        {15, "Template File"},
        {40, "Usercfgparam Information"},
    };
    return titles;
}

}  // namespace xqtest
