#include "purchases/purchase_details.h"

#include "jobs/job_context.h"
#include "jobs/login_check.h"
#include "jobs/row_tally.h"
#include "model/order_columns.h"
#include "purchases/page_patterns.h"
#include "purchases/purchase_merge.h"
#include "purchases/taobao_purchases.h"
#include "text/gbk.h"
#include "text/gbk_page.h"
#include "text/login_page.h"
#include "text/pattern_matcher.h"
#include "text/text_ops.h"
#include "web/answer_text.h"
#include "web/endpoints.h"
#include "web/http_client.h"

#include <array>
#include <chrono>

namespace dropship {
namespace {

constexpr std::string_view kUnifyDetailPath = "/order/unify_buyer_detail.htm?orderId=";
constexpr std::string_view kNewStepDetailPath = "/order/new_step_order_detail.htm?orderId=";
constexpr std::chrono::milliseconds kPauseAfterRow{600};
constexpr std::chrono::milliseconds kPauseBeforeEveryFiftiethTrace{10000};
constexpr int kTracesPerLongPause = 50;

// Runs the pattern for its first match; whether it matched.
bool firstMatch(PatternMatcher& matcher, const std::string& pattern, GbkPage& page) {
    matcher.run(pattern, page, false, true, false);
    return matcher.matchCount() > 0;
}

bool isComplete(const JobList& purchases, RowId row) {
    for (const int column : {PurchaseColumn::Recipient, PurchaseColumn::Mobile, PurchaseColumn::Address,
                             PurchaseColumn::WaybillNumber, PurchaseColumn::Carrier}) {
        if (purchases.cell(row, column).empty())
            return false;
    }
    return true;
}

// The cells in the order the marketplace readers wrote them; a cell the page left empty keeps
// what an earlier run wrote. 状态 is cleared: the row's details are new; but a waybill number that
// changed from one number to another is told and flagged there instead, before what 状态 held (a
// sale may have been shipped with the old number).
bool writeDetails(JobContext& job, RowId row, PurchaseDetails details) {
    JobList& purchases = job.purchases();
    std::vector<std::pair<int, std::string>> cells;
    const auto keepFilled = [&](int column, std::string text) {
        if (!text.empty() || purchases.cell(row, column).empty())
            cells.emplace_back(column, std::move(text));
    };
    const std::string oldWaybill = purchases.cell(row, PurchaseColumn::WaybillNumber);
    const bool waybillChanged =
        !oldWaybill.empty() && !details.waybillNumber.empty() && details.waybillNumber != oldWaybill;
    const std::string newWaybill = details.waybillNumber;
    keepFilled(PurchaseColumn::WaybillNumber, std::move(details.waybillNumber));
    keepFilled(PurchaseColumn::Carrier, std::move(details.carrier));
    cells.emplace_back(PurchaseColumn::Status,
                       waybillChanged ? withWaybillChangedFlag(purchases.cell(row, PurchaseColumn::Status))
                                      : std::string());
    keepFilled(PurchaseColumn::Recipient, std::move(details.recipient));
    keepFilled(PurchaseColumn::Mobile, std::move(details.mobile));
    keepFilled(PurchaseColumn::Address, std::move(details.address));
    if (!purchases.setCells(row, std::move(cells)))
        return false;
    if (waybillChanged)
        job.activity(
            waybillChangedLine(purchases.cell(row, PurchaseColumn::OrderNumber), oldWaybill, newWaybill));
    return true;
}

} // namespace

PurchaseDetails readTracePage(std::string_view gbkPage) {
    GbkPage page(gbkPage); // decoded once for both patterns
    PurchaseDetails details;
    PatternMatcher matcher;
    if (firstMatch(matcher, pagePatterns().traceAddress, page)) {
        details.address = matcher.groupText(1, 1);
        details.recipient = matcher.groupText(1, 3);
        details.mobile = matcher.groupText(1, 4);
        details.found = true;
    }
    if (firstMatch(matcher, pagePatterns().traceWaybill, page)) {
        details.waybillNumber = matcher.groupText(1, 1);
        details.carrier = matcher.groupText(1, 2);
        details.found = true;
    }
    return details;
}

PurchaseDetails readWholesaleDetailPage(std::string_view rawPage) {
    // Mobile numbers shown with the country prefix lose it.
    const std::string gbkPage = replaceAll(rawPage, "86-", "");
    GbkPage page(gbkPage); // decoded once for the three patterns
    PurchaseDetails details;
    PatternMatcher matcher;
    if (firstMatch(matcher, pagePatterns().detailReceiver, page)) {
        details.recipient = matcher.groupText(1, 1);
        details.mobile = matcher.groupText(1, 3);
        if (details.mobile.empty())
            details.mobile = matcher.groupText(1, 4);
        details.address = matcher.groupText(1, 2);
        details.found = true;
    }
    if (firstMatch(matcher, pagePatterns().detailBillNumber, page)) {
        details.waybillNumber = matcher.groupText(1, 1);
        details.found = true;
    }
    if (firstMatch(matcher, pagePatterns().detailCarrier, page)) {
        details.carrier = matcher.groupText(1, 1);
        details.found = true;
    }
    return details;
}

void queryPurchaseDetails(const Endpoints& endpoints, HttpClient& http, JobContext& job) {
    static const std::string taobao = utf8ToGbk("淘宝");
    static const std::string wholesale = utf8ToGbk("阿里");
    static const std::string wrongKind = utf8ToGbk("订单类型错误");
    JobList& purchases = job.purchases();
    const auto get = [&](const std::string& url) {
        return http.httpExchange(url, HttpMethod::Get, {}, job.stopToken());
    };
    RowTally tally;
    int traceRequestCount = 0;
    // The row count is read again on every pass, so rows appended meanwhile are visited too.
    for (int index = 0; index < purchases.rowCount() && !tally.givingUp(); ++index) {
        if (job.stopRequested())
            return;
        // The row is held by its id: a row deleted before it cannot redirect the writes.
        const RowId row = purchases.rowId(index);
        if (row == 0 || isComplete(purchases, row))
            continue;
        const std::string source = purchases.cell(row, PurchaseColumn::Source);
        const std::string number = gbkToUtf8(purchases.cell(row, PurchaseColumn::OrderNumber));
        job.progress("查询详情：第 " + std::to_string(index + 1) + " 行（共 " +
                     std::to_string(purchases.rowCount()) + " 行）");
        if (source == taobao && !traceAddressNamesATrade(purchases.cell(row, PurchaseColumn::TraceAddress))) {
            // The bought-orders page showed no "查看物流": the supplier has not shipped yet, and
            // there is no page to ask. The row waits for the next run; nothing failed.
            job.activity("订单 " + number + "：还没有物流链接，等待卖家发货");
            continue;
        }
        HttpAnswer page;
        if (source == taobao) {
            if (++traceRequestCount == kTracesPerLongPause) {
                if (!job.wait(kPauseBeforeEveryFiftiethTrace))
                    return;
                traceRequestCount = 0;
            }
            page = get(purchases.cell(row, PurchaseColumn::TraceAddress));
        } else if (source == wholesale) {
            const std::string orderNumber = purchases.cell(row, PurchaseColumn::OrderNumber);
            page = get(endpoints.wholesaleTrade + std::string(kUnifyDetailPath) + orderNumber);
            if (!job.stopRequested() && page.ok() && findText(answerText(page.body), wrongKind) > 1)
                page = get(endpoints.wholesaleTrade + std::string(kNewStepDetailPath) + orderNumber);
        } else {
            continue;
        }
        if (job.stopRequested())
            return;
        const std::string_view text = answerText(page.body);
        PurchaseDetails details;
        if (page.ok())
            details = source == taobao ? readTracePage(text) : readWholesaleDetailPage(text);
        if (!details.found && isLoginPage(text)) {
            // After a new log-in the same row is asked for again.
            if (awaitNewLogIn(job)) {
                --index;
                continue;
            }
            if (!job.stopRequested())
                endAtLoginPage(job);
            return;
        }
        if (details.found) {
            if (!writeDetails(job, row, std::move(details)))
                return;
            tally.filled();
            job.activity("订单 " + number + "：已填写详情");
        } else {
            const std::string why = page.ok() ? "页面中没有详情" : httpFailureText(page);
            tally.failed(job, "订单 " + number + "：" + why + "，未改动", !page.ok());
        }
        if (!job.wait(kPauseAfterRow))
            return;
    }
    job.information(tally.closingNotice(job, "查询完毕！"));
    job.enableStartButton();
}

} // namespace dropship
