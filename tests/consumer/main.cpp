// Parses one command text and lists its parameters, then converts an enumerated value through
// the shipped tables, using only the installed interface and no setting: the library finds the
// tables of its own installation.
#include <cstdio>

#include <scriptutil/scriptutil.h>

int main() {
    NSXQ_script::MMLCmdStruct cmd;
    int rc = NSXQ_script::AnalyseOneCommand(":cfg-nepara:{neid=1,device=3&&4,name=\"x y\"};", cmd);
    std::printf("rc=%d name=%s\n", rc, cmd.cmdName.data());
    for (const auto& para : cmd.paraList) {
        std::printf("%s:", para.paraName.asString().data());
        for (const auto& value : para.paraValues) std::printf(" %s", value.asString().data());
        std::printf("\n");
    }
    NSXQ_script::XQScriptEnumMgr::Loader tables;
    int code = -1;
    bool found = NSXQ_script::ValueS2C(code, std::string("lock"), 0x10002, std::string("admstate"), 0);
    std::printf("tables=%d lock=%d root=%s library=%s\n", tables.Result(), found ? code : -1,
                NSXQ_util::GetORBRootPath().c_str(), NSXQ_script::GetLibraryVersion());
    return rc != 0 || tables.Result() != 0 || !found;
}
