#include "scriptutil/scriptassist_topo.h"

#include <climits>

#include "xqplatform/hostapi.h"

namespace NSXQ_script {
namespace {

// A signed decimal number from the start of `text`: leading blanks and a sign allowed, reading
// stops at the first other character, no digits give 0, too large a number gives the limit.
int LeadingInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

// A map without coordinates lands somewhere in [20, 520] x [20, 420].
void RandomPlace(SubNetInfo& info) {
    int r1 = NSXQ_util::XQRand();
    int r2 = NSXQ_util::XQRand();
    info.x = 20 + (r1 * 500) / 32767;
    info.y = 20 + (r2 * 400) / 32767;
}

void ReadCoordinates(const std::string& part, SubNetInfo& info) {
    RandomPlace(info);
    size_t comma = part.find(',');
    if (comma == std::string::npos) return;
    info.x = LeadingInt(part.substr(0, comma));
    info.y = LeadingInt(part.substr(comma + 1));
}

}  // namespace

void ParseSubnet(const std::string& text, std::vector<SubNetInfo>& out) {
    out.clear();
    std::string s = text;
    if (!s.empty() && s[0] == '/') s.erase(0, 1);
    if (s.empty()) return;
    size_t comma = s.find(',');
    while (comma != std::string::npos) {
        size_t slash = s.find('/', comma);
        SubNetInfo info;
        info.name = s.substr(0, comma);
        ReadCoordinates(s.substr(comma + 1, slash == std::string::npos ? std::string::npos : slash - comma - 1),
                        info);
        out.push_back(info);
        if (slash == std::string::npos) {
            s.clear();
            break;
        }
        s.erase(0, slash + 1);
        comma = s.find(',');
    }
    // A last group without coordinates, as the B of "/A,1,2/B" or "/A,1,2/B/".
    if (!s.empty() && s.back() == '/') s.pop_back();
    if (!s.empty()) {
        SubNetInfo info;
        info.name = s;
        RandomPlace(info);
        out.push_back(info);
    }
}

}  // namespace NSXQ_script
