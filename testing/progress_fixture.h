// A host fixture whose progress reports go to a recording listener, with the gauges' memory
// of earlier reports cleared before and after each test.
#pragma once

#include "host_fixture.h"
#include "recording_host.h"
#include "scriptutil/sendgauge.h"

namespace xqtest {

class ProgressFixture : public HostFixture {
protected:
    void SetUp() override {
        m_host.Progress().SetListener(&m_listener);
        NSXQ_script::ResetGaugeData();
    }
    void TearDown() override {
        NSXQ_script::ResetGaugeData();
        NSXQ_script::XQSCGuageMgr::Destroy();
        m_host.Progress().SetListener(nullptr);
    }
    int DebugsWith(const std::string& text) const { return m_host.DebugsWith(text); }
    int TracesWith(const std::string& text) const { return m_host.TracesWith(text); }

    RecordingListener m_listener;
};

}  // namespace xqtest
