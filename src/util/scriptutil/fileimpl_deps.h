// What the script file objects take from the tables, the task services and the conversion
// store, in one place so that the objects do not depend on how those are reached.
#pragma once

namespace NSXQ_script {
namespace fileimpl {

// A configuration switch of command code 0: true and its number when the table holds it;
// false with `value` untouched.
bool CfgSwitch(int& value, const char* text, const char* name);
// The configured script encoding of new objects (one of the kScriptEncoding texts).
const char* CfgEncoding();
// The progress detail of the calling task.
void SendProgressDetail(const char* text);
// Tells the conversion store the slot flags of the file just opened.
void PrepareSlotConversion(bool slotFlag11, bool hasSlotFlag);
// True when the NEs' language is English (files without encoding line are then ISO8859-1).
bool OneLanguageIsEnglish();

}  // namespace fileimpl
}  // namespace NSXQ_script
