// Reading "slotcovert_cmd_cfg.xml" into command descriptions of the conversion data store.
#include <cctype>
#include <climits>
#include <new>

#include "slotconvertinterp.h"
#include "numtext.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

namespace {

using NSXQ_util::XMLNode;

const char* const kCmdDesc = "cfg_cmd_desc";
const char* const kPairDesc = "neid_slotid_desc";
const char* const kNeidDesc = "neid_desc";
const char* const kSlotDesc = "slotid_desc";
const char* const kSignDesc = "separator_sign_desc";  // matched inside element names
const char* const kPosDesc = "separator_pos_desc";    // matched inside element names

// A substring match, so element names with something before or after the part are accepted too.
bool NameHas(const XMLNode& node, const char* part) { return node.name.find(part) != std::string::npos; }

// The attribute's last occurrence, or empty when absent. False when it is longer than `limit`.
bool BoundedAttr(const XMLNode& node, const char* name, size_t limit, std::string& value) {
    value.clear();
    for (const auto& attr : node.attributes)
        if (attr.first == name) value = attr.second;
    // The limit counts bytes. On failure value still holds the overlong text, so callers that
    // print it have to shorten it.
    if (value.size() <= limit) return true;
    XQTRACE("slotcovert_cmd_cfg.xml: attribute %s of <%s> is %zu bytes long, more than %zu allowed", name,
            node.name.c_str(), value.size(), limit);
    return false;
}

// The ampersand cannot stand bare in XML, so the file writes it as "+".
std::string TranslateSign(const std::string& sign) {
    // Only a sign that is exactly "+" or "++" is translated; a plus within another text stays.
    if (sign == "+") return "&";
    if (sign == "++") return "&&";
    return sign;
}

// Reads the separator of `element` from its "separator_sign_desc" children; `depth` counts the
// cuts above this one.
bool ReadSeparator(const XMLNode& element, int depth, SeparatorSignDesc& separator) {
    // When several sign elements match, the last one's sign stays, while the positions of all of
    // them are gathered in order.
    for (const auto& sign : element.children) {
        if (!NameHas(*sign, kSignDesc)) continue;
        std::string text;
        if (!BoundedAttr(*sign, "separator_sign", kMaxSlotCfgSignLength, text)) return false;
        separator.sign = TranslateSign(text);
        for (const auto& child : sign->children) {
            SeparatorPosDesc position;
            // A child with another name still adds a position, with the defaults of
            // SeparatorPosDesc.
            if (NameHas(*child, kPosDesc)) {
                // The top separator has depth 0, so positions may stand at depths 0 to 7 and the
                // deepest sub-separator has depth 8, which ConvertValue still accepts.
                if (depth >= kMaxSlotCfgSubDepth) {
                    XQTRACE("slotcovert_cmd_cfg.xml: pieces cut more than %d times below <%s>", kMaxSlotCfgSubDepth,
                            element.name.c_str());
                    return false;
                }
                const std::string* pos = child->Attribute("separator_pos");
                // A missing attribute gives 0, which selects every piece when it is the only
                // position.
                position.pos = pos ? ReadSlotCfgPos(*pos) : 0;
                // The sub-separator is created even when the position has no children. It then
                // keeps its defaults, and the piece is converted without another cut. A failed
                // allocation drops the command description just as a broken bound does.
                position.sub.reset(new (std::nothrow) SeparatorSignDesc);
                if (position.sub.null() || !ReadSeparator(*child, depth + 1, *position.sub)) return false;
            }
            separator.positions.push_back(position);
        }
    }
    return true;
}

bool ReadParaDesc(const XMLNode& element, const char* nameAttr, ParaDesc& desc) {
    // Starts afresh, so when an element is repeated within a pair the last one counts and nothing
    // of the earlier one remains.
    desc = ParaDesc();
    if (!BoundedAttr(element, nameAttr, kMaxSlotCfgNameLength, desc.name)) return false;
    return element.children.empty() || ReadSeparator(element, 0, desc.separator);
}

}  // namespace

int ReadSlotCfgPos(const std::string& text) { return ClampedLeadingInt(text); }

bool ReadSlotCfgCmdDesc(const XMLNode& element, XQScriptCfgCmdInfo& info) {
    // Clears what a reused object held, so a false return leaves at most parts of this element.
    info = XQScriptCfgCmdInfo();
    if (!BoundedAttr(element, "cfg_cmd_name", kMaxSlotCfgNameLength, info.cfgCmdName)) return false;
    for (const auto& pairElement : element.children) {
        // Elements with another name and pairs without children are passed over and do not fail
        // the command.
        if (pairElement->name != kPairDesc || pairElement->children.empty()) continue;
        // A missing child leaves its description with an empty name, which ParaStep takes in its
        // own way: no NE ID text means any NE, and no slot parameter means that the parameter
        // names are the slots.
        NeidSlotidDesc pair;
        for (const auto& child : pairElement->children) {
            bool read = true;
            if (child->name == kNeidDesc) read = ReadParaDesc(*child, "neid_name", pair.neidDesc);
            else if (child->name == kSlotDesc) read = ReadParaDesc(*child, "slotid_name", pair.slotidDesc);
            if (!read) return false;
        }
        info.neSlotDescs.push_back(pair);
    }
    return true;
}

// Init reaches this through the host's parser. Each description is read completely before it is
// added, so the store never receives half of one.
int slotcovertcfgfileinterpreter::Interpret(const XMLNode& root) {
    XQConvertDataStorage* store = XQConvertDataStorage::Instance();
    if (!store) return 0;
    for (const auto& element : root.children) {
        if (element->name != kCmdDesc) continue;
        XQScriptCfgCmdInfo info;
        if (!ReadSlotCfgCmdDesc(*element, info)) {
            // The name is cut to 64 bytes because it may be the very attribute that was too long.
            XQTRACE("slotcovert_cmd_cfg.xml: description of command \"%.*s\" left out", 64, info.cfgCmdName.c_str());
            continue;
        }
        store->AddSlotCmdInfo(info);
    }
    return 0;
}

// Returns null instead of throwing when memory runs out; Init checks for that.
XMLInterpreter* MakeSlotCovertInterpreter() { return new (std::nothrow) slotcovertcfgfileinterpreter; }

}  // namespace NSXQ_script
