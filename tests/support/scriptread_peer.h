// The reading tests' view of a script file object: the command text limit and the flags that
// opening for reading sets.
#pragma once

#include <cstddef>

#include "scriptutil/tscriptfileimpl.h"

namespace NSXQ_script {

class TScriptReadTestPeer {
public:
    explicit TScriptReadTestPeer(TScriptFileImpl& file) : m_file(file) {}

    void SetMaxCommandText(size_t bytes) { m_file.m_nMaxCommandText = bytes; }
    bool SlotConvert() const { return m_file.m_bSlotConvert; }
    bool AllInMemory() const { return m_file.m_bAllInMemory; }
    size_t ListSize() const { return m_file.m_cmdList.size(); }

private:
    TScriptFileImpl& m_file;
};

}  // namespace NSXQ_script
