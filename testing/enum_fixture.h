// A host fixture whose enumeration singletons start and end empty, with a helper that
// installs a fixture table under the test's root.
#pragma once

#include <string>

#include "fixture_files.h"
#include "host_fixture.h"
#include "scriptutil/scriptenumcfg.h"
#include "scriptutil/xqscriptenummgr.h"

namespace xqtest {

class EnumTableFixture : public HostFixture {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        NSXQ_script::XQScriptEnumMgr::Destroy();
        NSXQ_script::ScriptEnumCfg::Destroy();
    }
    std::string Install(const char* fixture, const char* name = "script_enum.xml") {
        return CopyFixture(m_dir, fixture, std::string(kScriptConfDir) + name);
    }
};

}  // namespace xqtest
