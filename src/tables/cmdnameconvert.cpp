#include "scriptutil/cmdnameconvert.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "libstatics_cmdnames.h"

namespace NSXQ_script {

namespace {

// A thread's answers for the names it looked up, valid while the registry's generation is the
// one they were taken at. Readers look up one name per command; taking the shared lock for
// each made every reading thread write the lock's cache line. Bounded, since names come from
// the scripts read.
struct TNameAnswer {
    bool known = false;
    unsigned long code = 0;
};

// In front of the answers, one slot per hash of the name: most lookups end at a slot, with
// no string made and no map searched.
struct TNameSlot {
    uint64_t generation = 0;  // the one the answer was taken at
    std::string name;
    TNameAnswer answer;
};
constexpr size_t kNameSlots = 512;  // a power of two

struct TNameAnswers {
    uint64_t generation = 0;  // the registry's starts at 1: nothing is valid at first
    std::string key;
    std::unordered_map<std::string, TNameAnswer> byName;
    TNameSlot slots[kNameSlots];
};

// FNV-1a of the name, and its length.
uint32_t NameHash(const char* name, size_t& length) {
    uint32_t hash = 2166136261u;
    const char* p = name;
    for (; *p; ++p) hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
    length = static_cast<size_t>(p - name);
    return hash;
}

// The same for the names of codes, which writers look up once a command.
struct TCodeAnswer {
    bool known = false;
    std::string name;
};

struct TCodeAnswers {
    uint64_t generation = 0;
    std::unordered_map<unsigned long, TCodeAnswer> byCode;
};

constexpr size_t kMaxNameAnswers = 4096;

thread_local TNameAnswers t_answers;
thread_local TCodeAnswers t_codeAnswers;

void Changed(CmdNameRegistry& reg) { reg.generation.fetch_add(1, std::memory_order_release); }

}  // namespace

void CmdNameConvert::AddCmdNameIDMap(const char* name, unsigned long cmdCode) {
    if (!name) return;
    CmdNameRegistry& reg = CmdNames();
    std::unique_lock<std::shared_mutex> guard(reg.lock);
    auto inserted = reg.byCode.emplace(cmdCode, name);
    if (!inserted.second) return;  // the first registration of a code wins
    reg.byName[name].insert(cmdCode);
    Changed(reg);
}

bool CmdNameConvert::GetCorrespondCmdID(const char* name, unsigned long& cmdCode) {
    if (!name) return false;
    CmdNameRegistry& reg = CmdNames();
    TNameAnswers& answers = t_answers;
    size_t length = 0;
    TNameSlot& slot = answers.slots[NameHash(name, length) & (kNameSlots - 1)];
    const uint64_t now = reg.generation.load(std::memory_order_acquire);
    if (slot.generation != now || slot.name.size() != length || std::memcmp(slot.name.data(), name, length) != 0) {
        answers.key.assign(name, length);
        TNameAnswer answer;
        auto cached = answers.byName.find(answers.key);
        if (cached != answers.byName.end() && answers.generation == now) {
            answer = cached->second;
        } else {
            uint64_t taken;
            {
                std::shared_lock<std::shared_mutex> guard(reg.lock);
                taken = reg.generation.load(std::memory_order_relaxed);
                auto it = reg.byName.find(answers.key);
                answer.known = it != reg.byName.end() && !it->second.empty();
                if (answer.known) answer.code = *it->second.begin();  // the smallest code holding the name
            }
            if (answers.generation != taken || answers.byName.size() >= kMaxNameAnswers) {
                answers.byName.clear();
                answers.generation = taken;
            }
            answers.byName[answers.key] = answer;
        }
        // The answers' generation is the one this answer holds for.
        slot.generation = answers.generation;
        slot.name = answers.key;
        slot.answer = answer;
    }
    if (!slot.answer.known) return false;
    cmdCode = slot.answer.code;
    return true;
}

bool CmdNameConvert::GetCorrespondCmdName(std::string& name, unsigned long cmdCode) {
    CmdNameRegistry& reg = CmdNames();
    TCodeAnswers& answers = t_codeAnswers;
    auto cached = answers.byCode.find(cmdCode);
    if (cached == answers.byCode.end() || answers.generation != reg.generation.load(std::memory_order_acquire)) {
        TCodeAnswer answer;
        uint64_t taken;
        {
            std::shared_lock<std::shared_mutex> guard(reg.lock);
            taken = reg.generation.load(std::memory_order_relaxed);
            auto it = reg.byCode.find(cmdCode);
            answer.known = it != reg.byCode.end();
            if (answer.known) answer.name = it->second;
        }
        if (answers.generation != taken || answers.byCode.size() >= kMaxNameAnswers) {
            answers.byCode.clear();
            answers.generation = taken;
        }
        cached = answers.byCode.insert_or_assign(cmdCode, std::move(answer)).first;
    }
    if (!cached->second.known) return false;
    name = cached->second.name;
    return true;
}

void CmdNameConvert::RemoveCmdNameIDMap(unsigned long cmdCode) {
    CmdNameRegistry& reg = CmdNames();
    std::unique_lock<std::shared_mutex> guard(reg.lock);
    auto it = reg.byCode.find(cmdCode);
    if (it == reg.byCode.end()) return;
    auto named = reg.byName.find(it->second);
    if (named != reg.byName.end()) {
        named->second.erase(cmdCode);
        if (named->second.empty()) reg.byName.erase(named);
    }
    reg.byCode.erase(it);
    Changed(reg);
}

}  // namespace NSXQ_script
