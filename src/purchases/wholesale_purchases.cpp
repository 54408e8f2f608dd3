#include "purchases/wholesale_purchases.h"

#include "jobs/job_context.h"
#include "jobs/login_check.h"
#include "jobs/row_tally.h"
#include "model/order_columns.h"
#include "purchases/list_page_request.h"
#include "purchases/page_patterns.h"
#include "purchases/purchase_merge.h"
#include "text/gbk.h"
#include "text/login_page.h"
#include "text/pattern_matcher.h"
#include "text/text_ops.h"
#include "web/answer_text.h"
#include "web/endpoints.h"
#include "web/http_client.h"

#include <array>
#include <chrono>
#include <limits>

namespace dropship {
namespace {

constexpr std::chrono::milliseconds kPauseAfterPage{500};

} // namespace

int wholesalePageCount(std::string_view gbkPage) {
    PatternMatcher matcher;
    matcher.run(pagePatterns().listPageCount, gbkPage, false, true, false);
    const double count = textToNumber(matcher.groupText(1, 1));
    // A page could name any number, and a double beyond the int range does not convert; one below
    // the largest int also lets the page loop count past its last page without overflowing.
    constexpr int kMostPages = std::numeric_limits<int>::max() - 1;
    return count >= static_cast<double>(kMostPages) ? kMostPages : static_cast<int>(count);
}

std::vector<WholesaleOrder> wholesaleOrdersOnPage(std::string_view gbkPage) {
    PatternMatcher matcher;
    matcher.run(pagePatterns().listOrder, gbkPage);
    std::vector<WholesaleOrder> orders;
    orders.reserve(static_cast<std::size_t>(matcher.matchCount()));
    for (int match = 1; match <= matcher.matchCount(); ++match)
        orders.push_back({matcher.groupText(match, 1), matcher.groupText(match, 2)});
    return orders;
}

bool isWholesaleLoginAnswer(std::string_view gbkPage) {
    return wholesalePageCount(gbkPage) == 0 && mentionsLogin(gbkPage);
}

std::string wholesaleListUrl(std::string_view wholesaleOrigin, int page, std::string_view beginText,
                             std::string_view endText) {
    std::string url(wholesaleOrigin);
    url += "/order/buyer_order_list_for_tb.htm?page=";
    url += std::to_string(page);
    url += "&quickDateSearchHit=&source=tmbuyer&myseller_version=&orderIdSearch=&productName=&sellerLoginId="
           "&tradeStatus=waitbuyerreceive&startDate=";
    url += beginText;
    url += "&endDate=";
    url += endText;
    return url;
}

WholesaleFetchEnd fetch1688Purchases(const Endpoints& endpoints, HttpClient& http,
                                     const std::string& accountName, JobContext& job, PurchaseMerge& merge,
                                     MergeCounts& counts) {
    const auto log = [&job](std::string line) { job.activity(std::move(line)); };
    static const std::string wholesale = utf8ToGbk("阿里");
    const auto request = [&](int page) {
        // The boxes are read again for every request.
        const JobInputs& inputs = job.inputs();
        const auto [begin, end] =
            inputs.currentDateTexts ? inputs.currentDateTexts() : std::pair(inputs.startTime, inputs.endTime);
        const std::string url = wholesaleListUrl(endpoints.wholesaleTrade, page, begin, end);
        return http.httpExchange(url, HttpMethod::Get, {}, job.stopToken());
    };
    // Why an answer cannot be read as a list page (UTF-8), empty when it can. Every list page ends
    // with its pager, so one without it was cut short on the way; only the first answer, which
    // gives the page count, may lack it (no pages).
    const auto unreadable = [](const HttpAnswer& answer, bool needsPager) -> std::string {
        if (!answer.ok())
            return httpFailureText(answer);
        const std::string_view text = answerText(answer.body);
        if (text.size() != answer.body.size())
            return "回答不是网页（其中有零字节）";
        if (needsPager && wholesalePageCount(text) == 0)
            return "回答不完整：列表页中没有页数";
        return {};
    };
    const auto fail = [&](int page, const std::string& why) {
        job.failure("1688订单列表第 " + std::to_string(page) + " 页：" + why);
    };
    job.progress("1688订单：查询页数");
    HttpAnswer first = request(1);
    // After a new log-in (the one sign-on of both sites) the page is asked for again.
    while (!job.stopRequested() && isWholesaleLoginAnswer(answerText(first.body)) && awaitNewLogIn(job))
        first = request(1);
    if (job.stopRequested())
        return WholesaleFetchEnd::Stopped;
    if (isWholesaleLoginAnswer(answerText(first.body)))
        return WholesaleFetchEnd::LoginAsked;
    if (const std::string why = unreadable(first, false); !why.empty()) {
        fail(1, why);
        return WholesaleFetchEnd::Failed;
    }
    const int pageCount = wholesalePageCount(answerText(first.body));
    int pagesRead = 0;
    int failedInARow = 0;
    // Page 1 is asked for again: the count came from a request of its own.
    for (int page = 1; page <= pageCount; ++page) {
        job.progress("1688订单：第 " + std::to_string(page) + " 页（共 " + std::to_string(pageCount) +
                     " 页）");
        const HttpAnswer answer = requestListPage(job, "1688订单列表第 " + std::to_string(page) + " 页",
                                                  kPauseAfterPage, [&] { return request(page); });
        if (job.stopRequested())
            return WholesaleFetchEnd::Stopped;
        const std::vector<WholesaleOrder> orders =
            answer.ok() ? wholesaleOrdersOnPage(answerText(answer.body)) : std::vector<WholesaleOrder>{};
        if (orders.empty() && isWholesaleLoginAnswer(answerText(answer.body))) {
            if (awaitNewLogIn(job)) {
                --page;
                continue;
            }
            return job.stopRequested() ? WholesaleFetchEnd::Stopped : WholesaleFetchEnd::LoginAskedLater;
        }
        if (const std::string why = unreadable(answer, true); !why.empty()) {
            fail(page, why);
            // A site that fails every request would make each further page wait for its time-out.
            if (++failedInARow == RowTally::kFailedRequestsBeforeGivingUp)
                break;
            if (!job.wait(kPauseAfterPage))
                return WholesaleFetchEnd::Stopped;
            continue;
        }
        failedInARow = 0;
        ++pagesRead;
        for (const WholesaleOrder& order : orders) {
            std::array<std::string_view, PurchaseColumn::Count> cells{};
            cells[PurchaseColumn::OrderNumber] = order.number;
            cells[PurchaseColumn::Source] = wholesale;
            cells[PurchaseColumn::OrderTime] = order.time;
            cells[PurchaseColumn::AccountName] = accountName;
            if (!merge.merge(job.purchases(), cells, counts, log))
                return WholesaleFetchEnd::Stopped;
        }
        job.activity("1688订单第 " + std::to_string(page) + " 页：" + std::to_string(orders.size()) +
                     " 个订单");
        if (!job.wait(kPauseAfterPage))
            return WholesaleFetchEnd::Stopped;
    }
    if (pagesRead == pageCount)
        return WholesaleFetchEnd::Finished;
    return pagesRead > 0 ? WholesaleFetchEnd::FinishedWithFailures : WholesaleFetchEnd::Failed;
}

} // namespace dropship
