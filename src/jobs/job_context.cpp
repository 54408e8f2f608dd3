#include "jobs/job_context.h"

#include "text/gbk.h"

namespace dropship {

// A notice waits for the user, so it is not shown inside the gate (a stop would have to wait for
// the box); the window's notices check the stop again on the window's thread before they show.
// Every notice is also a line of the activity log, so the log tells what the user was shown; an
// unattended run, which nobody watches, only logs it.
void JobContext::information(const std::string& gbkText) {
    if (m_gate.stopRequested())
        return;
    activity("信息：" + gbkToUtf8(gbkText));
    if (!m_inputs.noticesToActivity)
        m_notices.information(gbkText, m_gate.token());
}

void JobContext::reminder(const std::string& gbkText) {
    if (m_gate.stopRequested())
        return;
    activity("友情提醒：" + gbkToUtf8(gbkText));
    if (!m_inputs.noticesToActivity)
        m_notices.reminder(gbkText, m_gate.token());
}

JobOutcome JobContext::outcome() const {
    if (m_outcome != JobOutcome::Done)
        return m_outcome;
    if (m_gate.stopRequested())
        return JobOutcome::Stopped;
    return m_failures > 0 ? JobOutcome::DoneWithFailures : JobOutcome::Done;
}

void JobContext::setClipboardText(const std::string& gbkText) {
    m_gate.run([&] { m_notices.setClipboardText(gbkText, m_gate.token()); });
}

void JobContext::enableStartButton() {
    if (m_enableStartButton)
        m_gate.run(m_enableStartButton);
}

bool JobContext::wait(std::chrono::milliseconds duration) {
    if (m_activity && duration >= std::chrono::seconds(1) && !m_gate.stopRequested()) {
        const auto tenths = duration.count() / 100;
        m_activity->progress(m_kind, m_lastProgress + (m_lastProgress.empty() ? "等待 " : "，等待 ") +
                                         std::to_string(tenths / 10) +
                                         (tenths % 10 ? "." + std::to_string(tenths % 10) : std::string()) +
                                         " 秒");
    }
    return m_pacer.wait(duration, m_gate.token());
}

void JobContext::progress(std::string utf8Text) {
    if (m_activity && !m_gate.stopRequested()) {
        m_lastProgress = utf8Text;
        m_activity->progress(m_kind, std::move(utf8Text));
    }
}

void JobContext::progress(std::string utf8Text, int done, int total) {
    if (m_activity && !m_gate.stopRequested()) {
        m_lastProgress = utf8Text;
        m_activity->progress(m_kind, std::move(utf8Text), done, total);
    }
}

void JobContext::failure(std::string utf8Line) {
    if (m_failures++ == 0)
        m_firstFailure = utf8Line;
    activity(std::move(utf8Line));
}

std::string JobContext::summary(JobOutcome outcome) const {
    static constexpr const char* kEndings[] = {"完成",       "已停止", "登录已失效",
                                               "出现验证码", "出错",   "完成，有失败"};
    const auto count = [](int n) { return std::to_string(n); };
    return std::string("结束（") + kEndings[static_cast<int>(outcome)] + "）：新增 " +
           count(m_purchases.appendedRows() + m_sales.appendedRows()) + " 行，填写 " +
           count(m_purchases.filledRows() + m_sales.filledRows()) + " 行，失败 " + count(m_failures) + " 个";
}

void JobContext::activity(std::string utf8Line) {
    if (m_activity && !m_gate.stopRequested())
        m_activity->activity(m_kind, std::move(utf8Line));
}

} // namespace dropship
