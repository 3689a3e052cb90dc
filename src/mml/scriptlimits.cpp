#include "scriptutil/scriptlimits.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

#include "recordbytes.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

namespace {

const char kMaxValuesKey[] = "ScriptMaxCommandValues";
const char kBudgetKey[] = "ScriptMemoryBudgetMB";
const char kFileValuesKey[] = "ScriptMaxFileValues";

// The positive whole number configured under `key` in "TRANS", or false (with a trace when a
// value is there but is not one).
bool ReadPositive(const char* key, uint64_t& value) {
    std::string text;
    if (FrameUtil::GetUserCfgInfo("TRANS", key, text) != 0 || text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || n == 0 || text[0] == '-') {
        XQTRACE("TRANS/%s is not a positive whole number (%s); the default applies.", key, text.c_str());
        return false;
    }
    value = n;
    return true;
}

// Heap bytes of a text kept in a value, beyond the value itself (short texts live inside it).
uint64_t TextBytes(const XQValue& value) {
    const std::string& text = value.text();
    return text.size() < sizeof(std::string) ? 0 : text.capacity() + 1;
}

}  // namespace

XQScriptLimits ReadScriptLimits() {
    XQScriptLimits limits;
    uint64_t n = 0;
    if (ReadPositive(kMaxValuesKey, n))
        limits.maxCommandValues =
            n > std::numeric_limits<size_t>::max() ? std::numeric_limits<size_t>::max() : static_cast<size_t>(n);
    constexpr uint64_t kMiB = uint64_t(1) << 20;
    if (ReadPositive(kBudgetKey, n))
        limits.memoryBudget =
            n > std::numeric_limits<uint64_t>::max() / kMiB ? std::numeric_limits<uint64_t>::max() : n * kMiB;
    if (ReadPositive(kFileValuesKey, n)) limits.maxFileValues = n;
    return limits;
}

namespace {

// `configured` when it is set, else `perByte` for each byte of the file and at least `floor`.
uint64_t Proportional(uint64_t configured, uint64_t fileBytes, uint64_t perByte, uint64_t floor) {
    if (configured != 0) return configured;
    if (fileBytes > std::numeric_limits<uint64_t>::max() / perByte) return std::numeric_limits<uint64_t>::max();
    const uint64_t proportional = fileBytes * perByte;
    return proportional < floor ? floor : proportional;
}

}  // namespace

uint64_t FileValuesBudget(const XQScriptLimits& limits, uint64_t fileBytes) {
    return Proportional(limits.maxFileValues, fileBytes, kFileValuesPerByte, kFileValuesFloor);
}

uint64_t MemoryModeBudget(const XQScriptLimits& limits, uint64_t fileBytes) {
    return Proportional(limits.memoryBudget, fileBytes, kMemoryBudgetPerFileByte, kMemoryBudgetFloor);
}

namespace {

// The record bytes with every list counted at its room, or (`bySize`) at its size.
uint64_t RecordBytes(const MMLParaList& paraList, bool bySize) {
    auto slots = [bySize](const auto& list) -> uint64_t { return bySize ? list.size() : list.capacity(); };
    uint64_t bytes = slots(paraList) * sizeof(MMLParaStruct);
    for (const MMLParaStruct& para : paraList) {
        bytes += TextBytes(para.paraName);
        bytes += slots(para.paraValues) * sizeof(XQValue);
        for (const XQValue& value : para.paraValues) bytes += TextBytes(value);
        bytes += slots(para.objectGroups) * sizeof(MMLParaList);
        for (const MMLParaList& group : para.objectGroups) bytes += RecordBytes(group, bySize);
    }
    return bytes;
}

}  // namespace

uint64_t CommandRecordBytes(const MMLParaList& paraList) { return RecordBytes(paraList, false); }

uint64_t ExactRecordBytes(const MMLParaList& paraList) { return RecordBytes(paraList, true); }

}  // namespace NSXQ_script
