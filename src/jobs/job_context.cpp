#include "jobs/job_context.h"

#include "text/gbk.h"

namespace dropship {

// A notice waits for the user, so it is not shown inside the gate (a stop would have to wait for
// the box); the window's notices check the stop again on the window's thread before they show.
void JobContext::information(const std::string& gbkText) {
    if (m_gate.stopRequested())
        return;
    if (m_inputs.noticesToActivity)
        activity("信息：" + gbkToUtf8(gbkText));
    else
        m_notices.information(gbkText, m_gate.token());
}

void JobContext::reminder(const std::string& gbkText) {
    if (m_gate.stopRequested())
        return;
    if (m_inputs.noticesToActivity)
        activity("友情提醒：" + gbkToUtf8(gbkText));
    else
        m_notices.reminder(gbkText, m_gate.token());
}

JobOutcome JobContext::outcome() const {
    if (m_outcome != JobOutcome::Done)
        return m_outcome;
    return m_gate.stopRequested() ? JobOutcome::Stopped : JobOutcome::Done;
}

void JobContext::setClipboardText(const std::string& gbkText) {
    m_gate.run([&] { m_notices.setClipboardText(gbkText, m_gate.token()); });
}

void JobContext::enableStartButton() {
    if (m_enableStartButton)
        m_gate.run(m_enableStartButton);
}

void JobContext::progress(std::string utf8Text) {
    if (m_activity && !m_gate.stopRequested())
        m_activity->progress(m_kind, std::move(utf8Text));
}

void JobContext::activity(std::string utf8Line) {
    if (m_activity && !m_gate.stopRequested())
        m_activity->activity(m_kind, std::move(utf8Line));
}

} // namespace dropship
