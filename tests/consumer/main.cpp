// Parses one command text and lists its parameters, using only the installed interface.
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
    return rc;
}
