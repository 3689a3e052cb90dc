// Bounds that keep a hostile script from taking the process's memory and time: how many names
// and values one command and one file may expand to, and how many bytes of records memory mode
// may hold for one file. They come from the user configuration section "TRANS" (README,
// "Script settings").
#pragma once

#include <cstddef>
#include <cstdint>

#include "scriptutil/mmlcmd.h"
#include "scriptutil/mmlparser.h"
#include "xqplatform/export.h"

namespace NSXQ_script {

// Memory mode may hold records of this many bytes for each byte of the file, and at least
// kMemoryBudgetFloor bytes: real scripts take a small part of it.
inline constexpr uint64_t kMemoryBudgetPerFileByte = 64;
inline constexpr uint64_t kMemoryBudgetFloor = uint64_t(64) << 20;

// A file may expand to this many names and values for each of its bytes, and at least
// kFileValuesFloor: real scripts hold well below one a byte, while a few bytes of ranges
// ("1&&32768=1") can stand for tens of thousands.
inline constexpr uint64_t kFileValuesPerByte = 16;
inline constexpr uint64_t kFileValuesFloor = 4 * uint64_t(kMaxCommandValues);

struct XQ_API XQScriptLimits {
    // Names and values one command may hold once expanded ("ScriptMaxCommandValues").
    size_t maxCommandValues = kMaxCommandValues;
    // Bytes of records memory mode may hold for one file ("ScriptMemoryBudgetMB", in MiB);
    // 0 means in proportion to the file (MemoryModeBudget).
    uint64_t memoryBudget = 0;
    // Names and values all the commands of one file may hold once expanded, in either reading
    // mode ("ScriptMaxFileValues"); 0 means in proportion to the file (FileValuesBudget).
    uint64_t maxFileValues = 0;
};

// The limits configured now: "ScriptMaxCommandValues" (a positive whole number; default
// kMaxCommandValues), "ScriptMemoryBudgetMB" (a positive whole number of MiB; default 0,
// in proportion to the file) and "ScriptMaxFileValues" (a positive whole number; default 0, in
// proportion to the file). A value that is not a positive number is traced and the default
// kept. Reads the host's user configuration; any thread.
XQ_API XQScriptLimits ReadScriptLimits();

// The bytes memory mode may hold for a file of `fileBytes` bytes under `limits`: the
// configured budget, else kMemoryBudgetPerFileByte per byte of the file and at least
// kMemoryBudgetFloor (no overflow for any size).
XQ_API uint64_t MemoryModeBudget(const XQScriptLimits& limits, uint64_t fileBytes);

// The names and values the commands of a file of `fileBytes` bytes may hold under `limits`:
// the configured number, else kFileValuesPerByte per byte of the file and at least
// kFileValuesFloor (no overflow for any size).
XQ_API uint64_t FileValuesBudget(const XQScriptLimits& limits, uint64_t fileBytes);

// The bytes memory mode accounts for a command record with this parameter list: the records,
// the value slots and the texts kept outside them. An estimate of the heap the list takes,
// never below it by more than the allocator's own overhead.
XQ_API uint64_t CommandRecordBytes(const MMLParaList& paraList);

}  // namespace NSXQ_script
