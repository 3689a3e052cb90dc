// A compact text form of command records, so tests compare whole records in one line:
// whole numbers as digits, doubles as d:<value>, texts in double quotes, parameters as
// name=v1&v2 or name={...}&{...}, lists in braces.
#pragma once

#include <string>

#include "scriptutil/mmlcmd.h"

namespace xqtest {

std::string DumpValue(const XQValue& value);
std::string DumpPara(const NSXQ_script::MMLParaStruct& para);
std::string DumpList(const NSXQ_script::MMLParaList& list);
// "name:{...}"
std::string Dump(const NSXQ_script::MMLCmdStruct& cmd);

}  // namespace xqtest
