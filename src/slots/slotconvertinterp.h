// The interpreter of the slot conversion command file "slotcovert_cmd_cfg.xml", and the maker
// through which the conversion data store gets it on its first Init (the store registers it
// with the host under "slotcovert_cmd_cfg_xml_interpreter"; the host owns it from then on).
//
// The file is untrusted. Bounds, each breaking one drops the whole command description (with
// a trace) rather than keeping a description that would renumber the wrong pieces:
// - command names and parameter names at most kMaxSlotCfgNameLength bytes;
// - separator texts at most kMaxSlotCfgSignLength bytes;
// - a piece cut further at most kMaxSlotCfgSubDepth times below the parameter's separator.
// Positions are read as signed decimal numbers from the start of the text; beyond the int
// range they stay at the nearest end of it (beyond every piece, or below 1: skipped).
//
// Threads: the host runs the interpreter on its loading thread; it has no state of its own.
#pragma once

#include <cstddef>
#include <string>

#include "scriptutil/convertdatastore.h"
#include "xqplatform/xqxml.h"

namespace NSXQ_script {

constexpr size_t kMaxSlotCfgNameLength = 256;
constexpr size_t kMaxSlotCfgSignLength = 16;
constexpr int kMaxSlotCfgSubDepth = 8;

class slotcovertcfgfileinterpreter : public XMLInterpreter {
public:
    // Appends one description per "cfg_cmd_desc" child of `root` to the store, in document
    // order. Always 0 (a description that breaks a bound is left out and traced).
    int Interpret(const NSXQ_util::XMLNode& root) override;
    ~slotcovertcfgfileinterpreter() override = default;
};

// Reads one "cfg_cmd_desc" element. False (and a trace) when it breaks a bound.
bool ReadSlotCfgCmdDesc(const NSXQ_util::XMLNode& element, XQScriptCfgCmdInfo& info);

// A position number as the file writes it (see above).
int ReadSlotCfgPos(const std::string& text);

// Builds a new interpreter (the caller passes it on to the host); null when it cannot.
using SlotCovertInterpreterMaker = XMLInterpreter* (*)();

// The library's maker: a new slotcovertcfgfileinterpreter. The store starts with it.
XMLInterpreter* MakeSlotCovertInterpreter();

// Installs `maker` (null: none, so Init reports a failed check and loads nothing) and returns
// the previous one. Meant for tests.
SlotCovertInterpreterMaker SetSlotCovertInterpreterMaker(SlotCovertInterpreterMaker maker);

}  // namespace NSXQ_script
