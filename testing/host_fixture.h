// The common test fixture: a temporary installation root served by a recording host that is
// installed for the test's lifetime.
#pragma once

#include <gtest/gtest.h>

#include "recording_host.h"
#include "temp_dir.h"
#include "xqplatform/xqhost.h"

namespace xqtest {

class HostFixture : public testing::Test {
protected:
    HostFixture() { m_host.SetRoot(m_dir.Path()); }

    TempDir m_dir;
    RecordingHost m_host;
    NSXQ_util::XQScopedHost m_scope{&m_host};
};

}  // namespace xqtest
