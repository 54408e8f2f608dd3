#pragma once
// The owner's purchases on the 1688 wholesale site, from its buyer order list (an HTML page with
// a pager), one purchase row per order.

#include <string>
#include <string_view>
#include <vector>

namespace dropship {

struct Endpoints;
class HttpClient;
class JobContext;
class PurchaseMerge;
struct MergeCounts;

// The list page address; the date texts go in exactly as the boxes hold them (not converted, not
// completed with a time of day, not URL-encoded).
std::string wholesaleListUrl(std::string_view wholesaleOrigin, int page, std::string_view beginText,
                             std::string_view endText);

// The page count of a list page: group 1 of the first pager match read as a number, 0 without
// one. A larger count than an int can hold is cut to one below the largest int: the stop button
// ends such a run, as it ends any other.
int wholesalePageCount(std::string_view gbkPage);

// One order of a list page: its order time as the page writes it and its 16-digit order number.
struct WholesaleOrder {
    std::string time;
    std::string number;
};

// The orders of a list page, in the page's order.
std::vector<WholesaleOrder> wholesaleOrdersOnPage(std::string_view gbkPage);

enum class WholesaleFetchEnd {
    Finished,
    LoginAsked,           // page 1 was the site's log-in page: nothing was fetched
    LoginAskedLater,      // a later page was: the rows of the pages before it stay
    Failed,               // no list page could be read (counted as failures of the job)
    FinishedWithFailures, // some list pages could not be read (counted); the others were
    Stopped,
};

// Whether a list answer is the site's log-in page: no pager, and a mention of the log-in.
bool isWholesaleLoginAnswer(std::string_view gbkPage);

// Reads the page count from page 1 (0 when its pager is missing), then requests pages 1 to that
// count, merging one row per order found into the purchase list (see PurchaseMerge), counting into
// counts, and pausing 500 ms after every page. A page that is the
// log-in page ends the pages: the session has ended, and every further page would be the same. A
// request that fails (and an answer with a zero byte, which is no page, or a list page without its
// pager, which was cut short) is a failure of the job that says which page and why: for the first request it
// ends the fetch; a list page is asked for once more (see requestListPage), then the next page, up to three
// failed pages in a row.
WholesaleFetchEnd fetch1688Purchases(const Endpoints& endpoints, HttpClient& http,
                                     const std::string& accountName, JobContext& job, PurchaseMerge& merge,
                                     MergeCounts& counts);

} // namespace dropship
