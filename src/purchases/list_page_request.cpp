/*
 * Asks for a list page at most twice, pausing between tries, and turns a job stop at any point
 * into a Stopped answer.
 */
#include "purchases/list_page_request.h"

#include "jobs/job_context.h"
#include "text/login_page.h"
#include "web/answer_text.h"

namespace dropship {

HttpAnswer requestListPage(JobContext& job, const std::string& pageName, std::chrono::milliseconds pause,
                           const std::function<HttpAnswer()>& request) {
    const HttpAnswer stopped{{}, 0, HttpFailure::Stopped};
    HttpAnswer answer = request();
    if (job.stopRequested())
        return stopped;
    // An answer whose text mentions log-in is not asked for again: a second request would not
    // help.
    if (answer.ok() || mentionsLogin(answerText(answer.body)))
        return answer;
    job.activity(pageName + "：" + httpFailureText(answer) + "，稍后再试一次");
    if (!job.wait(pause))
        return stopped;
    answer = request();
    return job.stopRequested() ? stopped : answer;
}

} // namespace dropship
