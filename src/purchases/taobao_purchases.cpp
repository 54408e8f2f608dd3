/*
 * Fetches the Taobao bought orders page by page with a POST form, reads each JSON answer into
 * orders, and merges one purchase row per order through PurchaseMerge. Each order's trace address
 * is built from the URL of its last "查看物流" operation. A log-in page waits for a new log-in and
 * asks for the same page again. The pages end on an answer that is not JSON, an answer without
 * "id", or a page with no orders.
 */
#include "purchases/taobao_purchases.h"

#include "jobs/job_context.h"
#include "jobs/login_check.h"
#include "model/order_columns.h"
#include "purchases/list_page_request.h"
#include "purchases/purchase_merge.h"
#include "text/date_time_text.h"
#include "text/gbk.h"
#include "text/json_reader.h"
#include "text/login_page.h"
#include "text/text_ops.h"
#include "web/answer_text.h"
#include "web/endpoints.h"
#include "web/http_client.h"

#include <array>
#include <chrono>

namespace dropship {
namespace {

constexpr std::string_view kBoughtPath = "/trade/itemlist/asyncBought.htm?action=itemlist/"
                                         "BoughtQueryAction&event_submit_do_query=1&_input_charset=utf8";
constexpr std::string_view kTracePath = "/trace/trace_detail.htm?tId={tId}&userId={userId}";
constexpr std::chrono::milliseconds kPauseAfterPage{3000};

// The JSON path index: at(3) is "[3]".
std::string at(int index) {
    return "[" + std::to_string(index) + "]";
}

// The address of the order's last operation captioned "查看物流"; empty when it has none.
std::string logisticsOperation(const JsonReader& reader, const std::string& order) {
    // GBK, because the answer's texts are compared as they come.
    static const std::string caption = utf8ToGbk("查看物流");
    const std::string operations = order + ".statusInfo.operations";
    std::string address;
    const int count = reader.count(operations);
    // No break: when several operations carry the caption, the last one's url wins.
    for (int k = 0; k < count; ++k) {
        if (reader.readText(operations + at(k) + ".text") == caption)
            address = reader.readText(operations + at(k) + ".url");
    }
    return address;
}

} // namespace

std::string boughtOrdersForm(std::string_view beginText, std::string_view endText, int page) {
    std::string form = "buyerNick=&dateBegin=";
    form += millisecondTimeText(textToDateTime(beginText));
    form += "&dateEnd=";
    // The end box gets the last second of its day, so orders made that day are included.
    form += millisecondTimeText(textToDateTime(std::string(endText) + " 23:59:59"));
    form += "&lastStartRow=&logisticsService=&options=0&orderStatus=SEND&pageNum=";
    form += std::to_string(page);
    form += "&pageSize=100&queryBizType=&queryOrder=desc&rateStatus=&refund=&sellerNick=&auctionTitle="
            "&itemTitle=&prePageNo=2";
    return form;
}

std::string traceAddressFor(std::string_view operationAddress, std::string_view logisticsTraceOrigin) {
    // Example: "...trade_id=123&seller_id=45" gives tradeId "123" and sellerId "45", so the result
    // is origin + "/trace/trace_detail.htm?tId=123&userId=45"; an empty address gives
    // "?tId=&userId=".
    const std::string sellerId = textAfterLast(operationAddress, "seller_id=");
    const std::string tradeId = textBetween(operationAddress, "trade_id=", "&");
    const std::string path = replaceAll(replaceAll(kTracePath, "{tId}", tradeId), "{userId}", sellerId);
    return std::string(logisticsTraceOrigin) + path;
}

// Example: "?tId=&userId=" is false because '&' follows the key; "?tId=123&userId=45" is true; an
// empty text is false.
bool traceAddressNamesATrade(std::string_view traceAddress) {
    constexpr std::string_view key = "?tId=";
    const std::size_t at = traceAddress.find(key);
    if (at == std::string_view::npos)
        return !traceAddress.empty(); // an address of some other shape is asked for as it is
    const std::size_t value = at + key.size();
    // value < size covers an address that ends right after "?tId=".
    return value < traceAddress.size() && traceAddress[value] != '&';
}

TaobaoPage readTaobaoPage(std::string_view answer, std::string_view logisticsTraceOrigin) {
    TaobaoPage page;
    JsonReader reader;
    // An answer that does not load gives no orders; isJson lets the caller tell a log-in or error
    // page from an empty list.
    page.isJson = reader.load(answer);
    const int orders = page.isJson ? reader.count("mainOrders") : 0;
    page.orders.reserve(static_cast<std::size_t>(orders));
    for (int j = 0; j < orders; ++j) {
        const std::string order = "mainOrders" + at(j);
        page.orders.push_back({reader.readText(order + ".id"),
                               reader.readText(order + ".orderInfo.createTime"),
                               reader.readText(order + ".subOrders[0].itemInfo.title"),
                               traceAddressFor(logisticsOperation(reader, order), logisticsTraceOrigin)});
    }
    return page;
}

TaobaoFetchEnd fetchTaobaoPurchases(const Endpoints& endpoints, HttpClient& http,
                                    const std::string& accountName, JobContext& job, PurchaseMerge& merge,
                                    MergeCounts& counts) {
    const auto log = [&job](std::string line) { job.activity(std::move(line)); };
    static const std::string taobao = utf8ToGbk("淘宝");
    const std::string url = endpoints.buyerTrade + std::string(kBoughtPath);
    // The loop has no upper bound; it ends only through one of its returns.
    for (int page = 1;; ++page) {
        job.progress("淘宝订单：第 " + std::to_string(page) + " 页");
        const std::string pageName = "淘宝订单第 " + std::to_string(page) + " 页";
        const HttpAnswer reply = requestListPage(job, pageName, kPauseAfterPage, [&] {
            return http.httpExchange(url, HttpMethod::Post,
                                     boughtOrdersForm(job.inputs().startTime, job.inputs().endTime, page),
                                     job.stopToken());
        });
        if (job.stopRequested())
            return TaobaoFetchEnd::Stopped;
        const std::string_view answer = answerText(reply.body);
        // Checked on the raw answer but only acted on after this page's orders are merged.
        const bool mentionsId = answer.find("id") != std::string_view::npos;
        // A failed request gives an empty page that is not JSON.
        const TaobaoPage read = reply.ok() ? readTaobaoPage(answer, endpoints.logisticsTrace) : TaobaoPage{};
        const bool isJson = read.isJson;
        // The log-in page: after a new log-in the same page is asked for again, so that the pages
        // before it are not appended twice.
        if (!isJson && mentionsLogin(answer) && awaitNewLogIn(job)) {
            // The loop's ++page brings the count back, so the same page number is asked for again.
            --page;
            continue;
        }
        if (job.stopRequested())
            return TaobaoFetchEnd::Stopped;
        // A log-in page whose new log-in did not come skips this branch. It has no orders, and
        // after the pause it ends at the isJson check below.
        if (!isJson && !mentionsLogin(answer)) {
            job.failure(pageName + "：" +
                        (reply.ok() ? std::string("回答不是订单数据") : httpFailureText(reply)));
            // Only a failure on page 1 is Failed; the caller treats it as nothing read.
            return page == 1 ? TaobaoFetchEnd::Failed : TaobaoFetchEnd::FailedLater;
        }
        const int orders = static_cast<int>(read.orders.size());
        for (const TaobaoOrder& order : read.orders) {
            // Columns not set here stay empty. The views point into read and accountName, which
            // outlive the merge call.
            std::array<std::string_view, PurchaseColumn::Count> cells{};
            cells[PurchaseColumn::OrderNumber] = order.number;
            cells[PurchaseColumn::ItemTitle] = order.title;
            cells[PurchaseColumn::Source] = taobao;
            cells[PurchaseColumn::OrderTime] = order.created;
            cells[PurchaseColumn::TraceAddress] = order.traceAddress;
            cells[PurchaseColumn::AccountName] = accountName;
            // The record and its number in one step: a stop never leaves half a row.
            if (!merge.merge(job.purchases(), cells, counts, log))
                return TaobaoFetchEnd::Stopped;
        }
        job.activity(pageName + "：" + std::to_string(orders) + " 个订单");
        // wait is false once the job is stopped.
        if (!job.wait(kPauseAfterPage))
            return TaobaoFetchEnd::Stopped;
        // Reaching here without JSON means the answer was a log-in page.
        if (!isJson)
            return page == 1 ? TaobaoFetchEnd::LoginAsked : TaobaoFetchEnd::LoginAskedLater;
        // Example: a page of 100 orders goes on to the next page; a page with 0 orders, or with no
        // "id" anywhere, ends the fetch as Finished.
        if (!mentionsId || orders == 0)
            return TaobaoFetchEnd::Finished;
    }
}

} // namespace dropship
