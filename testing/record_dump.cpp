/*
 * Turns a command record into text by recursion: DumpList writes its parameters through DumpPara,
 * which writes plain values through DumpValue and hands nested groups back to DumpList.
 */
#include "record_dump.h"

#include <sstream>

namespace xqtest {

std::string DumpValue(const XQValue& value) {
    std::ostringstream out;
    switch (value.type()) {
    case RWDBValue::Int: out << value.asInt(); break;
    case RWDBValue::Double: out << "d:" << value.asDouble(); break;
    case RWDBValue::String: out << '"' << value.text() << '"'; break;
    default: out << "?"; break;
    }
    return out.str();
}

std::string DumpPara(const NSXQ_script::MMLParaStruct& para) {
    std::string out = DumpValue(para.paraName) + "=";
    // One counter runs through both loops, so the separator also joins the last value to the first
    // group: values 1 and 2 with one empty group give 1&2&{}.
    size_t n = 0;
    for (const XQValue& value : para.paraValues) out += (n++ ? "&" : "") + DumpValue(value);
    for (const auto& group : para.objectGroups) out += (n++ ? "&" : "") + DumpList(group);
    return out;
}

std::string DumpList(const NSXQ_script::MMLParaList& list) {
    std::string out = "{";
    for (size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + DumpPara(list[i]);
    return out + "}";
}

std::string Dump(const NSXQ_script::MMLCmdStruct& cmd) {
    return std::string(cmd.cmdName.data()) + ":" + DumpList(cmd.paraList);
}

}  // namespace xqtest
