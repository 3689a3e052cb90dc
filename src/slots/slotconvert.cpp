// Slot renumbering of commands by the configured command descriptions.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/convertdatastore.h"
#include "scriptutil/slotconvert.h"
#include "scriptutil/xqscriptenummgr.h"
#include "numtext.h"
#include "slotconvertlog.h"
#include "slotconvertpieces.h"
#include "slotconvertinterp.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

namespace {

const char* const kOneParaCmd = "cfg-onepara";

bool SwitchOn(const XQEnumSwitch& sw) {
    int value = 0;  // not configured: off
    (void)GetEnumSwitch(sw, value);
    return value != 0;
}

// The hundreds go to the upper 16 bits, the last two decimal digits to the lower ones.
uint32_t Split(uint32_t v) { return (v % 100) + (v / 100) * 65536u; }

// The renumbered slot `v` by conversion type. `single` applies the rules of the exported
// single-value converter. False when the text is to be left as it is.
bool RenumberSlot(int cvtType, uint32_t v, bool single, uint32_t& out) {
    // Split(305) is 5 + 3 * 65536 = 196613. Below 100 there are no hundreds to move. The
    // single-value converter stops at 998, so 999 comes out unchanged there.
    bool splittable = v >= 100 && (!single || v <= 998);
    switch (cvtType) {
    // 80 to 87 become 120 to 127; they lie below 100, so this range never competes with the split.
    case 0: out = (v >= 80 && v <= 87) ? v + 40 : splittable ? Split(v) : v; return true;
    // The range test has to come before the split: 10005 becomes 5, though as a number above 99 it
    // would otherwise be split.
    case 1: out = (v >= 10000 && v <= 10999) ? v - 10000 : splittable ? Split(v) : v; return true;
    // The way back from Split: 196613 has hi 3 and lo 5 and gives 305. A plain 150 has hi 0 and
    // gives 10150 in a command, while the single-value converter leaves everything below 65536
    // alone. The two also differ when both halves are large: 65686 (hi 1, lo 150) gives 10150 for
    // a single value and 250 in a command.
    case 2: {
        uint32_t hi = v / 65536, lo = v % 65536;
        if (single) {
            if (v < 65536) return false;
            out = lo >= 100 ? lo + 10000 : hi * 100 + lo;
        } else {
            out = (hi == 0 && lo >= 100) ? lo + 10000 : hi * 100 + lo;
        }
        return true;
    }
    default: return false;
    }
}

void TraceUnreadable(const RWCString& text) {
    XQTRACE("XQConvertDataStorage convert input para Err, input string: %s ", text.data());
}

// Both modes walk a value with the same code, so the NE ID and the slots are picked by the same
// position rules; only HandleTarget and the joining of NE ID pieces depend on the mode.
enum class Mode { Collect, Convert };

// What one parameter step works with.
struct StepContext {
    Mode mode;
    unsigned long neId;                 // convert mode: the NE whose slots these are (0: any)
    std::vector<RWCString>* collected;  // collect mode: the NE ID texts found
    const XQConvertDataStorage* store;
    int cvtType;
};

// Gives the text back unchanged when the NE is not in the device map, when the text is not a
// decimal number (traced), or when the conversion type does not renumber it.
RWCString ConvertSlotText(const RWCString& text, const StepContext& ctx) {
    if (ctx.neId != 0 && !ctx.store->IsNEINDEVMap(ctx.neId)) return text;
    unsigned long v = 0;
    if (!StrictDecimal(text.std(), v)) {
        TraceUnreadable(text);
        return text;
    }
    uint32_t renumbered = 0;
    if (!RenumberSlot(ctx.cvtType, static_cast<uint32_t>(v), false, renumbered)) return text;
    return RWCString(NSXQ_util::IntToStr(static_cast<long>(renumbered), false));
}

void ProcessPieces(ValuePieces& pieces, const SeparatorSignDesc& separator, StepContext& ctx, int depth);

// `value` with the pieces that `separator` selects converted (or collected).
std::string ConvertValue(const std::string& value, const SeparatorSignDesc& separator, StepContext& ctx, int depth) {
    // Bounds the recursion through ConvertPieceWith. The file reader applies the same limit, but
    // AddSlotCmdInfo accepts descriptions without checking their depth.
    if (depth > kMaxSlotCfgSubDepth) {
        XQTRACE("slot description cuts pieces more than %d times; value %s left as it is", kMaxSlotCfgSubDepth,
                value.c_str());
        return value;
    }
    std::string inner;
    // Quotation marks around the whole value come off before cutting, because CutValue would keep
    // a quoted text such as "3-5" in one piece and never reach the 5. They are put back after
    // joining.
    bool quoted = StripQuotes(value, inner);
    ValuePieces pieces = CutValue(quoted ? inner : value, separator.sign);
    ProcessPieces(pieces, separator, ctx, depth);
    std::string out = JoinPieces(pieces);
    return quoted ? "\"" + out + "\"" : out;
}

// Only the text is replaced; the piece's quotation marks and trailer stay, so JoinPieces still
// restores everything around it. An empty text yields no pieces and so stays empty.
void ConvertPieceWith(ValuePiece& piece, const SeparatorPosDesc& position, StepContext& ctx, int depth) {
    static const SeparatorSignDesc kWhole;  // no further cut: the piece is one target
    const SeparatorSignDesc& sub = position.sub.null() ? kWhole : *position.sub;
    piece.text = RWCString(ConvertValue(piece.text.std(), sub, ctx, depth + 1));
}

void HandleTarget(ValuePiece& piece, StepContext& ctx) {
    if (ctx.mode == Mode::Collect) ctx.collected->push_back(piece.text);
    else piece.text = ConvertSlotText(piece.text, ctx);
}

void ProcessPieces(ValuePieces& pieces, const SeparatorSignDesc& separator, StepContext& ctx, int depth) {
    const std::list<SeparatorPosDesc>& positions = separator.positions;
    // No positions, or a single position 0, selects every piece. Otherwise the positions count
    // from 1: with the sign "-" and position 2, only the 5 of "3-5" is handled.
    bool everyPiece = positions.empty() || (positions.size() == 1 && positions.front().pos == 0);
    if (everyPiece && (positions.empty() || positions.front().sub.null())) {
        for (auto& piece : pieces) HandleTarget(piece, ctx);
        // An NE ID written as two pieces ("9-1") is one NE ID.
        if (!pieces.empty() && ctx.mode == Mode::Collect && ctx.collected->size() == 2) {
            RWCString joined = (*ctx.collected)[0] + "-" + (*ctx.collected)[1];
            ctx.collected->assign(1, joined);
        }
        return;
    }
    if (everyPiece) {
        for (auto& piece : pieces) ConvertPieceWith(piece, positions.front(), ctx, depth);
        return;
    }
    for (const auto& position : positions) {
        // Skips positions without a piece, which includes a 0 listed beside other positions,
        // negative numbers and numbers beyond the last piece.
        if (position.pos < 1 || pieces.size() < static_cast<size_t>(position.pos)) continue;
        ConvertPieceWith(pieces[static_cast<size_t>(position.pos) - 1], position, ctx, depth);
    }
}

// Several values: each one is a whole piece, not cut by the sign.
void ConvertValueList(std::vector<RWCString>& values, const SeparatorSignDesc& separator, StepContext& ctx) {
    ValuePieces pieces;
    pieces.reserve(values.size());
    for (const auto& value : values) pieces.push_back(MakePiece(value.std(), std::string()));
    ProcessPieces(pieces, separator, ctx, 0);
    // ProcessPieces changes pieces in place and never adds or removes one, so the indexes still
    // match.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = RWCString(pieces[i].prefix + pieces[i].text.std() + pieces[i].suffix);
}

void ParaStep(TScriptCmd& cmd, const ParaDesc& desc, StepContext& ctx) {
    if (desc.name.empty()) {
        // No parameter named: the slots are the parameter names themselves.
        if (ctx.mode == Mode::Collect) return;
        int size = cmd.GetSize();
        // The sign is tested before the cast, since a negative size would turn into a huge count.
        for (unsigned int i = 0; size > 0 && i < static_cast<unsigned int>(size); ++i) {
            MMLParaStruct para;
            if (!cmd.GetPara(i, para)) continue;
            std::string name = ConvertValue(para.paraName.asString().std(), desc.separator, ctx, 0);
            para.paraName = XQValue(RWCString(name), false);
            cmd.UpdatePara(i, para);
        }
        return;
    }
    std::vector<RWCString> values;
    if (!cmd.GetPara(desc.name.c_str(), values, 0, false)) return;
    // A single value still holds its separators and is cut by the sign; several values count as
    // already separated.
    if (values.size() == 1) {
        std::string text = ConvertValue(values.front().std(), desc.separator, ctx, 0);
        if (ctx.mode == Mode::Convert) cmd.UpdatePara(desc.name.c_str(), text.c_str());
        return;
    }
    ConvertValueList(values, desc.separator, ctx);
    if (ctx.mode == Mode::Convert) cmd.UpdatePara(desc.name.c_str(), values);
}

// The NE ID has to be collected before the slots are converted, because ConvertSlotText looks it
// up in the device map to decide whether they are touched at all.
void ApplyPair(TScriptCmd& cmd, const NeidSlotidDesc& pair, const XQConvertDataStorage* store, int cvtType) {
    std::vector<RWCString> collected;
    StepContext collect{Mode::Collect, 0, &collected, store, cvtType};
    ParaStep(cmd, pair.neidDesc, collect);
    // Whatever the reader makes of the text is used; no text at all means any NE.
    unsigned long neId = 0;
    if (!collected.empty()) (void)NSXQ_util::XQStr2NEID(collected.front().std(), neId);
    collected.clear();
    StepContext convert{Mode::Convert, neId, &collected, store, cvtType};
    ParaStep(cmd, pair.slotidDesc, convert);
}

void SetSinglePosition(SeparatorSignDesc& separator, int pos) {
    // Descriptions with no position or with several keep them as configured.
    if (separator.positions.size() == 1) separator.positions.front().pos = pos;
}

// "cfg-onepara" carries several NE/slot pairs side by side: a description with one position
// stands for each pair in turn.
void ApplyOnePara(TScriptCmd& cmd, const XQScriptCfgCmdInfo& info, const XQConvertDataStorage* store, int cvtType) {
    for (const auto& pair : info.neSlotDescs) {
        std::vector<RWCString> values;
        if (!cmd.GetPara(pair.neidDesc.name.c_str(), values, 0, false)) continue;
        size_t count =
            values.size() == 1 ? CutValue(values.front().std(), pair.neidDesc.separator.sign).size() : values.size();
        // Positions are stored as int, so the count is capped before the cast.
        for (size_t k = 1; k <= count && k <= static_cast<size_t>(INT32_MAX); ++k) {
            // The positions are overwritten on a copy, so each pass starts from the configured
            // pair.
            NeidSlotidDesc kth = pair;
            SetSinglePosition(kth.neidDesc.separator, static_cast<int>(k));
            SetSinglePosition(kth.slotidDesc.separator, static_cast<int>(k));
            ApplyPair(cmd, kth, store, cvtType);
        }
    }
}

}  // namespace

// Changes the command in place, and only when the switch is on, the command code has a name and a
// description with that name exists; otherwise the command is left as it was.
void ConvertCmdSlot(TScriptCmd& cmd) {
    if (!SwitchOn(XQEnumSwitches::kSlotConvert)) return;
    XQConvertDataStorage* store = XQConvertDataStorage::Instance();
    if (!store) return;
    std::list<XQScriptCfgCmdInfo> infos;
    // Works on a copy of the list; info points into it, so the copy has to live until the end of
    // the function.
    store->GetSlotCmdInfo(infos);
    std::string cmdName;
    if (!CmdNameConvert::GetCorrespondCmdName(cmdName, cmd.GetCmdCode())) return;
    const XQScriptCfgCmdInfo* info = nullptr;
    // The first description with the name wins, so among duplicates the earliest one added
    // applies.
    for (const auto& candidate : infos) {
        if (candidate.cfgCmdName == cmdName) {
            info = &candidate;
            break;
        }
    }
    if (!info) return;

    bool log = SwitchOn(XQEnumSwitches::kLogConvertResult);
    if (log) LogSlotConvertedCmd(cmd);
    // Read once, so all pairs of this command use the same type even if PrepareScriptOper runs
    // meanwhile.
    int cvtType = store->GetCvtType();
    if (cmdName == kOneParaCmd) {
        ApplyOnePara(cmd, *info, store, cvtType);
    } else {
        for (const auto& pair : info->neSlotDescs) ApplyPair(cmd, pair, store, cvtType);
    }
    if (log) LogSlotConvertedCmd(cmd);
}

bool XQScriptSlotConvert(unsigned long neId, const RWCString& in, RWCString& out) {
    // Set first, so out holds the input text on each path that does not renumber. False is
    // returned only for text that is not a decimal number; true does not mean that the slot
    // changed.
    out = in;
    XQConvertDataStorage* store = XQConvertDataStorage::Instance();
    if (!store) return true;  // no store, no conversion type: nothing to renumber
    // Cut before the test for 0, so a value whose lower 32 bits are all zero also means any NE.
    unsigned long ne32 = neId & 0xFFFFFFFFul;
    if (ne32 != 0 && !store->IsNEINDEVMap(ne32)) return true;
    unsigned long v = 0;
    if (!StrictDecimal(in.std(), v)) {
        TraceUnreadable(in);
        return false;
    }
    uint32_t renumbered = 0;
    if (!RenumberSlot(store->GetCvtType(), static_cast<uint32_t>(v), true, renumbered)) return true;
    out = RWCString(NSXQ_util::IntToStr(static_cast<long>(renumbered), false));
    if (SwitchOn(XQEnumSwitches::kLogConvertResult))
        XQTRACE("Slot have been changed from %s to %s of ne %lu", in.data(), out.data(), ne32);
    return true;
}

}  // namespace NSXQ_script
