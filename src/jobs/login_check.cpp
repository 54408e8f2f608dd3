/*
 * Ends or holds a job that met a site's log-in page. awaitNewLogIn hands the login tab to the
 * owner and polls the desk's session until its cookies change, its deadline passes or the job
 * stops. endAtLoginPage closes the run as LoginExpired.
 */
#include "jobs/login_check.h"

#include "clock/clock.h"
#include "jobs/job_context.h"
#include "text/gbk.h"

#include <algorithm>

namespace dropship {

const std::string& sessionEndedNotice() {
    static const std::string text =
        utf8ToGbk("登录已失效：网站返回了登录页，任务已结束。请先在“帐号登录”页重新登录，再重新开始。");
    return text;
}

bool awaitNewLogIn(JobContext& job) {
    OwnerDesk* desk = job.inputs().ownerDesk.get();
    const HandoffLimits& limits = job.inputs().handoff;
    if (!desk || !limits.loginWait || job.stopRequested())
        return false;
    Clock& clock = limits.clock ? *limits.clock : systemClock();
    const Clock::TimePoint deadline = clock.now() + *limits.loginWait;
    // A site may end a session and leave its cookies: only changed cookies are a new log-in.
    const std::string endedCookies = desk->session().cookies;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*limits.loginWait).count();
    job.activity("网站返回了登录页：登录已失效，等待重新登录（最多 " + std::to_string(seconds) + " 秒）");
    job.progress("登录已失效，等待重新登录");
    // An answer pressed before this wait began would otherwise cut its first pause short.
    desk->answers().clear();
    desk->askForLogIn(job.kind());
    for (;;) {
        const SessionCookies now = desk->session();
        if (!now.account.empty() && now.cookies != endedCookies) {
            desk->handBack(job.kind());
            job.activity("已重新登录（" + gbkToUtf8(now.account) + "），从停下的地方继续");
            return true;
        }
        const Clock::Duration left = deadline - clock.now();
        if (left <= Clock::Duration::zero() || job.stopRequested()) {
            // Both ways out hand the desk back, so the bar goes whether the owner logged in or
            // not.
            desk->handBack(job.kind());
            return false;
        }
        // The pause never passes the deadline by more than a millisecond: with 2300 ms left and a
        // 5000 ms interval it is 2301 ms, so the next check finds nothing left.
        const auto pause = std::min(std::chrono::duration_cast<std::chrono::milliseconds>(left) +
                                        std::chrono::milliseconds(1),
                                    limits.lookInterval);
        // The bar of a log-in has no buttons; an answer meant for another wait is not for this one.
        desk->answers().wait(job.pacer(), pause, job.stopToken());
    }
}

void endAtLoginPage(JobContext& job) {
    job.setOutcome(JobOutcome::LoginExpired);
    job.activity("网站返回了登录页：登录已失效，任务结束");
    job.information(sessionEndedNotice());
    job.enableStartButton();
}

} // namespace dropship
