#include "sales/sales_report_fetch.h"

#include "jobs/job_context.h"
#include "jobs/login_check.h"
#include "sales/sales_report_parser.h"
#include "text/date_time_text.h"
#include "text/gbk.h"
#include "text/login_page.h"
#include "text/text_ops.h"
#include "web/answer_text.h"
#include "web/endpoints.h"
#include "web/http_client.h"

#include <array>
#include <chrono>
#include <optional>

namespace dropship {
namespace {

constexpr std::string_view kApplyPath = "/trade/itemlist/list_export_order.htm?";
constexpr std::string_view kPollPath = "/trade/itemlist/list_export_order.htm";
constexpr int kMaxPolls = 10;
constexpr std::chrono::milliseconds kPollInterval{2000};
constexpr HttpMethod kPost = HttpMethod::Post;
constexpr HttpMethod kGet = HttpMethod::Get;
constexpr int kDefaultTimeoutSeconds = 60;
// Polls that failed one after another before the fetch gives up: each one waits for its time-out.
constexpr int kFailedPollsBeforeGivingUp = 3;

// The apply answer's refusals, in the order they are tested, with the reminder each one shows.
struct Refusal {
    std::string marker;
    std::string notice;
};
const std::array<Refusal, 3>& refusals() {
    static const std::array<Refusal, 3> table{{
        {utf8ToGbk("您申请导出的数据为0条"), utf8ToGbk("待发货0条")},
        {utf8ToGbk("您需要联系掌柜开设此权限"), utf8ToGbk("子帐户没有权限  要开通导出订单权限才能使用")},
        {utf8ToGbk("两次报表申请需要控制在"), utf8ToGbk("每次提取需要控制在 5 分钟以上，请稍后尝试")},
    }};
    return table;
}

// The marketplace puts the refusal inside its page, never at its very start; a marker at
// position 1 is not taken as a refusal.
const Refusal* findRefusal(std::string_view applyAnswer) {
    for (const Refusal& refusal : refusals()) {
        if (findText(applyAnswer, refusal.marker) > 1)
            return &refusal;
    }
    return nullptr;
}

// Ends the run as failed: nothing was fetched. The activity line and the reminder say which step
// failed and why (UTF-8).
void failFetch(JobContext& job, const std::string& step, const std::string& reason) {
    job.failure(step + "：" + reason);
    job.setOutcome(JobOutcome::Failed);
    job.reminder(utf8ToGbk("提取失败：" + step + "：" + reason + "。没有新增任何行"));
}

} // namespace

std::string salesExportApplyForm(const std::string& beginText, const std::string& endText) {
    std::string form =
        "auctionType=0&close=0&pageNum=1&pageSize=15&queryMore=true&rxAuditFlag=0&rxHasSendFlag=0"
        "&rxOldFlag=0&rxSendFlag=0&rxSuccessflag=0&showQueryTag=true&tradeTag=0&useCheckcode=false"
        "&useOrderInfo=false&errorCheckcode=false&action=itemlist%2FExportOrderAction&prePageNo=1"
        "&buyerNick=&dateBegin=";
    form += millisecondTimeText(textToDateTime(beginText));
    form += "&dateEnd=";
    // The end is sent as entered: no end-of-day time is added.
    form += millisecondTimeText(textToDateTime(endText));
    form += "&logisticsService=&orderStatus=PAID&queryOrder=desc&rateStatus=&refund=&sellerNick="
            "&tabCode=waitSend&event_submit_do_apply_export=1";
    return form;
}

namespace {

enum class FetchEnd { Ended, LoginPage };

// One whole fetch; LoginPage when an answer was the log-in page (nothing was appended then).
FetchEnd fetchReportOnce(const Endpoints& endpoints, HttpClient& http, JobContext& job, SalesMerge* merge) {
    const std::stop_token stop = job.stopToken();
    const std::string exportPage = endpoints.sellerTrade + std::string(kApplyPath);
    const std::string form = salesExportApplyForm(job.inputs().startTime, job.inputs().endTime);
    job.progress("申请订单报表");
    const HttpAnswer apply = http.httpExchangeTimed(exportPage, kPost, form, kDefaultTimeoutSeconds, stop);
    if (job.stopRequested())
        return FetchEnd::Ended;
    // The clipboard gets what the request operation answered, the time-out text included.
    const std::string applyText(
        answerText(apply.failure == HttpFailure::TimedOut ? timedOutAnswer() : apply.body));
    job.setClipboardText(applyText);
    if (const Refusal* refusal = findRefusal(applyText)) {
        job.reminder(refusal->notice);
        return FetchEnd::Ended;
    }
    if (isLoginPage(applyText))
        return FetchEnd::LoginPage;
    if (!apply.ok()) {
        failFetch(job, "申请订单报表", httpFailureText(apply));
        return FetchEnd::Ended;
    }

    static const std::string generating = utf8ToGbk("正在生成订单报表，请耐心等待");
    static const std::string linkStart = utf8ToGbk("下载订单报表\" href=\"");
    const std::string listPage = endpoints.sellerTrade + std::string(kPollPath);
    std::optional<std::string> link; // set once a poll answer no longer says "being generated"
    std::string lastPollFailure;
    int failedPollsInARow = 0;
    for (int poll = 0; poll < kMaxPolls && !link; ++poll) {
        job.progress("等待订单报表：第 " + std::to_string(poll + 1) + " 次查看（共 " +
                     std::to_string(kMaxPolls) + " 次）");
        if (!job.wait(kPollInterval))
            return FetchEnd::Ended;
        const HttpAnswer pollAnswer =
            http.httpExchangeTimed(listPage, kGet, {}, kDefaultTimeoutSeconds, stop);
        if (job.stopRequested())
            return FetchEnd::Ended;
        const std::string_view pollText = answerText(pollAnswer.body);
        if (isLoginPage(pollText))
            return FetchEnd::LoginPage;
        if (!pollAnswer.ok()) {
            // The next poll may get through; a few failures in a row mean it will not.
            lastPollFailure = httpFailureText(pollAnswer);
            job.activity("查看订单报表（第 " + std::to_string(poll + 1) + " 次）：" + lastPollFailure);
            if (++failedPollsInARow == kFailedPollsBeforeGivingUp) {
                failFetch(job, "查看订单报表", lastPollFailure);
                return FetchEnd::Ended;
            }
            continue;
        }
        failedPollsInARow = 0;
        // Only the first link of the page counts; its "&amp;" entities stay as written.
        if (findText(pollText, generating) == -1)
            link = textBetween(pollText, linkStart, "&amp;apply_time");
    }
    if (!link) {
        job.progress("没有等到订单报表");
        const std::string polls = "查看了 " + std::to_string(kMaxPolls) + " 次，报表还没有生成";
        failFetch(job, "等待订单报表",
                  lastPollFailure.empty() ? polls : polls + "（最后一次查看：" + lastPollFailure + "）");
        return FetchEnd::Ended;
    }
    if (link->empty()) {
        failFetch(job, "查看订单报表", "订单报表列表中没有下载链接");
        return FetchEnd::Ended;
    }

    job.progress("下载订单报表");
    const HttpAnswer report = http.httpExchangeTimed(*link, kGet, {}, kDefaultTimeoutSeconds, stop);
    if (job.stopRequested())
        return FetchEnd::Ended;
    const std::string_view reportText = answerText(report.body);
    if (isLoginPage(reportText))
        return FetchEnd::LoginPage;
    if (!report.ok()) {
        failFetch(job, "下载订单报表", httpFailureText(report));
        return FetchEnd::Ended;
    }
    job.activity("订单报表已下载：" + std::to_string(report.body.size()) + " 字节");
    // The text ends at the first zero byte: whatever follows one would be lost without a word.
    if (reportText.size() != report.body.size()) {
        failFetch(job, "下载订单报表", "回答无法识别：下载的内容不是订单报表（其中有零字节）");
        return FetchEnd::Ended;
    }
    parseSalesReport(reportText, job, merge);
    return FetchEnd::Ended;
}

} // namespace

void fetchSalesReport(const Endpoints& endpoints, HttpClient& http, JobContext& job, SalesMerge* merge) {
    // A report cannot be asked for, polled or downloaded without the session: after a new log-in
    // the fetch starts again from its application.
    while (fetchReportOnce(endpoints, http, job, merge) == FetchEnd::LoginPage) {
        if (!awaitNewLogIn(job)) {
            if (!job.stopRequested())
                endAtLoginPage(job);
            return;
        }
    }
}

} // namespace dropship
