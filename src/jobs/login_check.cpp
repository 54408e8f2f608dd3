#include "jobs/login_check.h"

#include "jobs/job_context.h"
#include "text/gbk.h"

namespace dropship {

const std::string& sessionEndedNotice() {
    static const std::string text =
        utf8ToGbk("登录已失效：网站返回了登录页，任务已结束。请先在“帐号登录”页重新登录，再重新开始。");
    return text;
}

void endAtLoginPage(JobContext& job) {
    job.setOutcome(JobOutcome::LoginExpired);
    job.activity("网站返回了登录页：登录已失效，任务结束");
    job.information(sessionEndedNotice());
    job.enableStartButton();
}

} // namespace dropship
