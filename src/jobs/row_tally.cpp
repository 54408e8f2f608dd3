/*
 * Counts a row-by-row job's filled and failed rows and its run of failed requests in a row, and
 * builds the GBK closing notice from those counts and the job's first failure.
 */
#include "jobs/row_tally.h"

#include "jobs/job_context.h"
#include "text/gbk.h"

namespace dropship {

void RowTally::filled() {
    ++m_filled;
    m_failedRequestsInARow = 0;
}

void RowTally::failed(JobContext& job, std::string line, bool requestFailed) {
    ++m_failed;
    // A row that failed for want of data, not through a failed request, ends the run, so failed
    // requests with such a row between them do not add up towards giving up.
    m_failedRequestsInARow = requestFailed ? m_failedRequestsInARow + 1 : 0;
    job.failure(std::move(line));
}

std::string RowTally::closingNotice(JobContext& job, std::string_view finishedUtf8) const {
    const std::string counts =
        "填写 " + std::to_string(m_filled) + " 行，失败 " + std::to_string(m_failed) + " 行";
    if (m_failed == 0) {
        const bool exclaims = finishedUtf8.ends_with("！");
        return utf8ToGbk(std::string(finishedUtf8) + (exclaims ? "" : "：") + "填写 " +
                         std::to_string(m_filled) + " 行");
    }
    if (m_filled == 0)
        job.setOutcome(JobOutcome::Failed);
    std::string text = givingUp() ? "查询中止：连续 " + std::to_string(kFailedRequestsBeforeGivingUp) +
                                        " 个请求失败，其余的行没有查询。"
                       : m_filled == 0 ? std::string("查询失败：没有填写任何行。")
                                       : std::string("查询结束，有失败：");
    text += counts + "。第一个失败：" + job.firstFailure();
    return utf8ToGbk(text);
}

} // namespace dropship
