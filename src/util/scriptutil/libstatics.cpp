#include "libstatics.h"

#include "scriptutil/scriptenumcfg.h"
#include "xqplatform/xqxml.h"

namespace NSXQ_script {

EnumStoreRegistration::EnumStoreRegistration() {
    NSXQ_util::InsertSDMgr(ScriptEnumCfg::kSDMgrName, ScriptEnumCfg::Instance());
    // The host keeps the interpreter for the life of the process.
    SDXMLInterpreterMgr::Instance()->RegisterInterpreter("script_enum_interpreter", new ScriptEnumInterpreter);
}

EnumStoreRegistration::~EnumStoreRegistration() { NSXQ_util::InsertSDMgr(ScriptEnumCfg::kSDMgrName, nullptr); }

LibraryStatics& LibStatics() {
    // Built on first use, so a caller running during another object's static initialisation
    // still finds it; destroyed at unload in reverse member order.
    static LibraryStatics s_statics;
    return s_statics;
}

namespace {
// Builds the objects at library load even when nothing asks for them yet.
const bool g_bStaticsBuilt = (LibStatics(), true);
}  // namespace

}  // namespace NSXQ_script
