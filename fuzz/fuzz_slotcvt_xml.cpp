// The slot conversion command file: loaded into the conversion data store from the
// installation root, its descriptions listed, then one command text converted with them.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "fuzz_support.h"
#include "scriptutil/convertdatastore.h"
#include "scriptutil/slotconvert.h"
#include "xqplatform/hostapi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xqfuzz::Root();
    if (!xqfuzz::WriteRootFile(std::string(xqfuzz::kScriptConfDir) + "xml_script/slotcovert_cmd_cfg.xml", data, size))
        return 0;
    NSXQ_script::XQConvertDataStorage* store = NSXQ_script::XQConvertDataStorage::Instance();
    if (store) {
        store->Init();
        std::list<NSXQ_script::XQScriptCfgCmdInfo> infos;
        store->GetSlotCmdInfo(infos);
        RWCString out;
        NSXQ_script::XQScriptSlotConvert(4096, RWCString(":cfg-a:{ne=4096,slot=1-2&&3,s=7.1};"), out);
    }
    NSXQ_script::XQConvertDataStorage::Destroy();
    SDXMLInterpreterMgr::Instance()->RegisterInterpreter("slotcovert_cmd_cfg_xml_interpreter", nullptr);
    return 0;
}
