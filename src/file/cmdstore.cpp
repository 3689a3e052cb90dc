// Serialising commands into the memory-mode store and building them again.
#include "cmdstore.h"

#include <cstring>
#include <limits>
#include <utility>

namespace NSXQ_script {

namespace {

// Value tags. A run holds two or more consecutive whole numbers, each one more than the last.
enum TValueTag : unsigned char { kTagNone = 0, kTagWhole = 1, kTagReal = 2, kTagText = 3, kTagRun = 4 };

void PutVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

uint64_t ZigZag(long v) {
    const uint64_t u = static_cast<uint64_t>(v);
    return v < 0 ? ~(u << 1) : u << 1;
}
long UnZigZag(uint64_t u) {
    const uint64_t v = (u & 1) ? ~(u >> 1) : u >> 1;
    return static_cast<long>(v);
}

void PutValue(std::string& out, const XQValue& value) {
    switch (value.type()) {
    case RWDBValue::Int:
        out.push_back(static_cast<char>(kTagWhole));
        PutVarint(out, ZigZag(value.wholeNumber()));
        break;
    case RWDBValue::Double: {
        out.push_back(static_cast<char>(kTagReal));
        const double d = value.asDouble();
        char bytes[sizeof d];
        std::memcpy(bytes, &d, sizeof d);
        out.append(bytes, sizeof d);
        break;
    }
    case RWDBValue::String:
        out.push_back(static_cast<char>(kTagText));
        PutVarint(out, value.text().size());
        out.append(value.text());
        break;
    default: out.push_back(static_cast<char>(kTagNone)); break;
    }
}

// The values from `i` on that continue a run of whole numbers starting at values[i].
size_t RunLength(const std::vector<XQValue>& values, size_t i) {
    if (values[i].type() != RWDBValue::Int) return 1;
    size_t n = 1;
    long last = values[i].wholeNumber();
    while (i + n < values.size() && values[i + n].type() == RWDBValue::Int && last < std::numeric_limits<long>::max() &&
           values[i + n].wholeNumber() == last + 1) {
        ++last;
        ++n;
    }
    return n;
}

void PutValues(std::string& out, const std::vector<XQValue>& values) {
    PutVarint(out, values.size());
    for (size_t i = 0; i < values.size();) {
        const size_t run = RunLength(values, i);
        if (run >= 3) {
            out.push_back(static_cast<char>(kTagRun));
            PutVarint(out, ZigZag(values[i].wholeNumber()));
            PutVarint(out, run);
            i += run;
        } else {
            PutValue(out, values[i++]);
        }
    }
}

void PutList(std::string& out, const MMLParaList& list) {
    PutVarint(out, list.size());
    for (const MMLParaStruct& para : list) {
        PutValue(out, para.paraName);
        PutValues(out, para.paraValues);
        PutVarint(out, para.objectGroups.size());
        for (const MMLParaList& group : para.objectGroups) PutList(out, group);
    }
}

// Reads what the Put functions wrote; the bytes are the store's own, so they are trusted.
class TRecordReader {
public:
    // `pool` (null when only the code and line are read) gives the lists.
    TRecordReader(const unsigned char* p, TRecordPool* pool) : m_p(p), m_pPool(pool) {}

    uint64_t Varint() {
        uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            const unsigned char b = *m_p++;
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
    }
    XQValue Value() {
        const unsigned char tag = *m_p++;
        switch (tag) {
        case kTagWhole: return XQValue(UnZigZag(Varint()));
        case kTagReal: {
            double d;
            std::memcpy(&d, m_p, sizeof d);
            m_p += sizeof d;
            return XQValue(d);
        }
        case kTagText: {
            const size_t n = static_cast<size_t>(Varint());
            const char* text = reinterpret_cast<const char*>(m_p);
            m_p += n;
            return XQValue(text, n, false);
        }
        default: return XQValue();
        }
    }
    void Values(std::vector<XQValue>& into) {
        const size_t n = static_cast<size_t>(Varint());
        if (n == 0) return;
        into = m_pPool->TakeValues();
        into.reserve(n);
        while (into.size() < n) {
            if (*m_p == kTagRun) {
                ++m_p;
                long v = UnZigZag(Varint());
                for (uint64_t k = Varint(); k > 0; --k) into.emplace_back(v++);
            } else {
                into.push_back(Value());
            }
        }
    }
    void List(MMLParaList& into) {
        const size_t n = static_cast<size_t>(Varint());
        into.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            MMLParaStruct& para = into.emplace_back();
            para.paraName = Value();
            Values(para.paraValues);
            const size_t groups = static_cast<size_t>(Varint());
            if (groups == 0) continue;
            para.objectGroups = m_pPool->TakeGroups();
            para.objectGroups.reserve(groups);
            for (size_t g = 0; g < groups; ++g) List(para.objectGroups.emplace_back(m_pPool->TakeList()));
        }
    }

private:
    const unsigned char* m_p;
    TRecordPool* m_pPool;
};

}  // namespace

void TCmdStore::Append(unsigned long code, unsigned long line, const MMLParaList& paras) {
    m_record.clear();
    PutVarint(m_record, code);
    PutVarint(m_record, line);
    PutList(m_record, paras);
    Place(m_record);
}

void TCmdStore::Place(const std::string& record) {
    if (m_chunks.empty() || m_chunks.back().capacity() - m_chunks.back().size() < record.size()) {
        m_chunks.emplace_back();
        m_chunks.back().reserve(record.size() > kChunkBytes ? record.size() : kChunkBytes);
    }
    std::vector<char>& chunk = m_chunks.back();
    m_index.push_back({static_cast<uint32_t>(m_chunks.size() - 1), static_cast<uint32_t>(chunk.size())});
    chunk.insert(chunk.end(), record.begin(), record.end());
}

void TCmdStore::AppendAll(const TCmdStore& other) {
    std::string record;
    for (size_t i = 0; i < other.Count(); ++i) {
        const Entry& e = other.m_index[i];
        const std::vector<char>& chunk = other.m_chunks[e.chunk];
        const size_t end =
            i + 1 < other.Count() && other.m_index[i + 1].chunk == e.chunk ? other.m_index[i + 1].offset : chunk.size();
        record.assign(chunk.data() + e.offset, end - e.offset);
        Place(record);
    }
}

void TCmdStore::Clear() {
    m_chunks.clear();
    m_index.clear();
}

const unsigned char* TCmdStore::Record(size_t i) const {
    const Entry& e = m_index[i];
    return reinterpret_cast<const unsigned char*>(m_chunks[e.chunk].data()) + e.offset;
}

unsigned long TCmdStore::Code(size_t i) const {
    return static_cast<unsigned long>(TRecordReader(Record(i), nullptr).Varint());
}

unsigned long TCmdStore::Line(size_t i) const {
    TRecordReader reader(Record(i), nullptr);
    reader.Varint();
    return static_cast<unsigned long>(reader.Varint());
}

void TCmdStore::Load(size_t i, TScriptCmd& cmd, TRecordPool& pool) const {
    pool.Reclaim(cmd.m_paraList);
    TRecordReader reader(Record(i), &pool);
    cmd.m_ulCmdCode = static_cast<unsigned long>(reader.Varint());
    cmd.m_ulLineNO = static_cast<unsigned long>(reader.Varint());
    reader.List(cmd.m_paraList);
    cmd.m_pParaList = &cmd.m_paraList;
}

}  // namespace NSXQ_script
