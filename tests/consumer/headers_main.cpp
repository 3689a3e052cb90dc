// The program of every installed header, each compiled alone in its own file: it only has to
// link and start.
#include <scriptutil/scriptutil.h>

int main() { return NSXQ_script::ScriptManagerIF::Instance() ? 0 : 1; }
