// Reading commands from script files. The command reader comes in its own change; until it is
// there the reading operations find no commands and report false (or none).
#include "scriptutil/mmlparser.h"
#include "scriptutil/tscriptfileimpl.h"

namespace NSXQ_script {

unsigned long TScriptStream::GetNextCommandText(RWCString&) { return 0; }

bool TScriptFileImpl::OpenForRead(unsigned int, const char*, const char*) { return false; }
unsigned long TScriptFileImpl::GetNEIDFromFileName(const char*) { return 0; }
bool TScriptFileImpl::GoToFirstCommand() { return false; }
bool TScriptFileImpl::GetOneCommand(TScriptCmd&) { return false; }
bool TScriptFileImpl::RepeatGetOneCommand(TScriptCmd&) { return false; }
bool TScriptFileImpl::GetCmdCodeOfCurrCmd(unsigned long&) { return false; }
bool TScriptFileImpl::GetCmdCodeOfCurrCmdAndCheck(unsigned long&) { return false; }
unsigned long TScriptFileImpl::GetCmdCount() { return 0; }
unsigned int TScriptFileImpl::GetAllCommands(std::vector<TScriptResult>&) { return 0; }
unsigned int TScriptFileImpl::GetMatchCommands(const std::list<RWCString>&, std::vector<TScriptResult>&) {
    return 0;
}
bool TScriptFileImpl::PushOneCommand(TScriptCmd) { return false; }
bool TScriptFileImpl::FileToBegin() { return false; }
bool TScriptFileImpl::LoadNextCommandFromFile() { return false; }
void TScriptFileImpl::PostAndAnalyseOneCommand(RWCString, int, std::vector<TScriptResult>&) {}
std::string TScriptFileImpl::GetCmdName(RWCString&) { return std::string(); }

bool TScriptFileImpl::PostAnalyseOneCommand(MMLCmdStruct& cmd) { return RunPostAnalyseFuncs(cmd); }

}  // namespace NSXQ_script
