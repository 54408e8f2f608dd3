#pragma once
// The owner's Taobao purchases that the supplier has shipped, from the buyer's list of bought
// items (a JSON answer, 100 orders a page), one purchase row per order.

#include <string>
#include <string_view>
#include <vector>

namespace dropship {

struct Endpoints;
class HttpClient;
class JobContext;
class PurchaseMerge;
struct MergeCounts;

// The form of one page request for the purchase tab's two date boxes (texts as they stand): the
// begin box read as a date-time, the end box with " 23:59:59" added, both as millisecond time texts.
std::string boughtOrdersForm(std::string_view beginText, std::string_view endText, int page);

// Where the trace page of a purchase is, from the address of its "查看物流" operation: the trade id
// (between the first "trade_id=" and the next "&") and the seller id (everything after the last
// "seller_id=") put into the trace host's page address; empty parameters when they are missing.
std::string traceAddressFor(std::string_view operationAddress, std::string_view logisticsTraceOrigin);
// False for the trace address of an order whose page showed no "查看物流" (its trade id is empty):
// the supplier has not shipped, and there is no trace page to read yet.
bool traceAddressNamesATrade(std::string_view traceAddress);

// One order of a bought-orders page, as its row receives it.
struct TaobaoOrder {
    std::string number;
    std::string created;
    std::string title;        // of the first item
    std::string traceAddress; // traceAddressFor the order's last "查看物流" operation
};

struct TaobaoPage {
    bool isJson = false; // whether the answer was the orders JSON at all
    std::vector<TaobaoOrder> orders;
};

// Reads one answer of the bought-orders request (GBK).
TaobaoPage readTaobaoPage(std::string_view answer, std::string_view logisticsTraceOrigin);

enum class TaobaoFetchEnd {
    Finished,        // the last page was read
    LoginAsked,      // the first page was the marketplace's log-in page: nothing was fetched
    LoginAskedLater, // a later page was: the rows of the pages before it stay
    Failed,          // the first page could not be read (counted as a failure of the job)
    FailedLater,     // a later page could not be: the rows of the pages before it stay
    Stopped,
};

// Requests page 1, 2, ... and merges one row per order into the purchase list (see PurchaseMerge:
// a purchase already there is not appended again), counting into counts, pausing 3000 ms after
// every page. The
// pages end at an answer without the letters "id" and at a page with no orders. A page whose
// request failed twice (see requestListPage) or whose answer is not the orders JSON (an error page
// would otherwise be asked for again every 3 s for ever) ends them too, as a failure of the job
// that says which page and why. Nothing is filtered.
TaobaoFetchEnd fetchTaobaoPurchases(const Endpoints& endpoints, HttpClient& http,
                                    const std::string& accountName, JobContext& job, PurchaseMerge& merge,
                                    MergeCounts& counts);

} // namespace dropship
