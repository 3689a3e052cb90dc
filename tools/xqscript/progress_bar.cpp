/*
 * Draws a one-line percentage bar on standard error, fed by the callbacks of the default progress
 * manager. The constructor makes the object that manager's listener and keeps the previous one.
 * OnProgress passes percentages to Show, and the destructor clears the line and puts the previous
 * listener back, so nested bars must end in reverse order.
 */
#include "progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace xqscript {
namespace {

NSXQ_util::XQDefaultProgressMgr* DefaultManager() {
    return dynamic_cast<NSXQ_util::XQDefaultProgressMgr*>(NSXQ_util::ProgressMgr::Instance());
}

}  // namespace

ProgressBar::ProgressBar(bool enabled) : m_bDraw(enabled && ::isatty(STDERR_FILENO)) {
    if (auto* mgr = DefaultManager()) m_pPrevious = mgr->SetListener(this);
}

ProgressBar::~ProgressBar() {
    Finish();
    if (auto* mgr = DefaultManager()) mgr->SetListener(m_pPrevious);
}

void ProgressBar::OnProgress(const OrbTask*, int percent, const std::string& detail) {
    if (percent >= 0) Show(percent, detail);
}

bool ProgressBar::IsCancelRequested(const OrbTask*) { return Interrupted(); }

// A new detail at an unchanged percentage is not drawn.
void ProgressBar::Show(int percent, const std::string& detail) {
    if (!m_bDraw || percent == m_iLast) return;
    m_iLast = percent;
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    const int width = 30;
    int filled = percent * width / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(width - filled), '.');
    std::string text = detail.size() > 40 ? detail.substr(0, 37) + "..." : detail;
    std::fprintf(stderr, "\r[%s] %3d%% %-40s", bar.c_str(), percent, text.c_str());
    std::fflush(stderr);
    m_bDrawn = true;
}

void ProgressBar::Finish() {
    if (!m_bDrawn) return;
    // 78 blanks cover the drawn line: 32 for the bar, 6 for the percentage with its spaces, 40 for
    // the detail.
    std::fprintf(stderr, "\r%78s\r", "");
    std::fflush(stderr);
    m_bDrawn = false;
    m_iLast = -2;
}

bool ProgressBar::Interrupted() { return xqscript::Interrupted(); }

}  // namespace xqscript
