#include "gbkchars.h"

#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <new>

namespace NSXQ_util {
namespace detail {

namespace {

constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kLastLead = 0xFE;
constexpr unsigned kLeads = kLastLead - kFirstLead + 1;

// The UTF-8 form of each two-byte character, by lead and trail byte: the length in the low
// byte and up to three bytes above it; 0 where iconv refuses the pair or gives more.
class TGbkChars {
public:
    TGbkChars() {
        const iconv_t cd = ::iconv_open("UTF-8", "GBK");
        if (cd == reinterpret_cast<iconv_t>(-1)) return;
        for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead)
            for (unsigned trail = 0; trail < 256; ++trail) m_forms[Index(lead, trail)] = Ask(cd, lead, trail);
        ::iconv_close(cd);
        m_bReady = true;
    }

    bool Ready() const { return m_bReady; }
    uint32_t Form(unsigned char lead, unsigned char trail) const { return m_forms[Index(lead, trail)]; }

private:
    static size_t Index(unsigned lead, unsigned trail) { return (lead - kFirstLead) * 256 + trail; }

    // iconv's answer for the one pair, packed.
    static uint32_t Ask(iconv_t cd, unsigned lead, unsigned trail) {
        char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char utf8[8];
        char* in = pair;
        size_t inLeft = sizeof pair;
        char* out = utf8;
        size_t outLeft = sizeof utf8;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (::iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return 0;
        const size_t length = sizeof utf8 - outLeft;
        if (length == 0 || length > 3) return 0;
        uint32_t form = static_cast<uint32_t>(length);
        for (size_t i = 0; i < length; ++i)
            form |= static_cast<uint32_t>(static_cast<unsigned char>(utf8[i])) << (8 * (i + 1));
        return form;
    }

    uint32_t m_forms[kLeads * 256] = {};
    bool m_bReady = false;
};

// Null when there was no memory for it: the texts then go to iconv.
const TGbkChars* Chars() {
    static const TGbkChars* const s_pChars = new (std::nothrow) TGbkChars;  // never destroyed: usable at exit
    return s_pChars;
}

}  // namespace

bool GbkToUtf8ByTable(const std::string& in, std::string& room, std::string& out) {
    const TGbkChars* chars = Chars();
    if (!chars || !chars->Ready()) return false;
    // Two bytes become at most three.
    const size_t most = in.size() / 2 * 3 + in.size() % 2;
    try {
        if (room.size() < most + 1) room.resize(most + 1);
    } catch (const std::bad_alloc&) {
        return false;  // iconv has its go
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in.data());
    const unsigned char* const end = p + in.size();
    char* const start = &room[0];
    char* to = start;
    while (p < end) {
        if (*p < 0x80) {
            *to++ = static_cast<char>(*p++);
            continue;
        }
        if (*p < kFirstLead || *p > kLastLead || end - p < 2) return false;
        const uint32_t form = chars->Form(p[0], p[1]);
        const unsigned length = form & 0xFF;
        if (length == 0) return false;
        const char bytes[3] = {static_cast<char>(form >> 8), static_cast<char>(form >> 16),
                               static_cast<char>(form >> 24)};
        std::memcpy(to, bytes, length);
        to += length;
        p += 2;
    }
    out.assign(start, static_cast<size_t>(to - start));
    return true;
}

}  // namespace detail
}  // namespace NSXQ_util
