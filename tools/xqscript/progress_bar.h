// The tool's progress bar and Ctrl-C handling, driven by the library's gauges through the
// default progress manager's listener.
#pragma once

#include <atomic>
#include <scriptutil/scriptutil.h>
#include <string>

#include "tool_signals.h"

namespace xqscript {

class ProgressBar : public NSXQ_util::XQProgressListener {
public:
    // Draws on standard error when `enabled` and standard error is a terminal.
    explicit ProgressBar(bool enabled);
    ~ProgressBar() override;
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void OnProgress(const OrbTask* task, int percent, const std::string& detail) override;
    bool IsCancelRequested(const OrbTask* task) override;

    // Shows `percent` directly, for work the tool measures itself (bytes of a file).
    void Show(int percent, const std::string& detail);
    // Clears the bar's line; also before other output to the terminal, the bar comes back
    // with the next change.
    void Finish();

    // True once Ctrl-C was pressed (while a bar lives, the first press asks the work to stop
    // cleanly).
    static bool Interrupted();

private:
    CooperativeInterrupt m_cooperative;
    bool m_bDraw;
    bool m_bDrawn = false;
    int m_iLast = -2;
    NSXQ_util::XQProgressListener* m_pPrevious = nullptr;
};

}  // namespace xqscript
