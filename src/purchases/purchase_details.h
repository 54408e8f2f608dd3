#pragma once
// The purchase detail query of the purchase tab (按钮_查询详情 / 按钮停止2): every purchase row that
// still lacks its recipient, mobile, address, waybill or carrier is completed from one page, the
// trace page for a Taobao purchase, the order detail page for a 1688 one.

#include <string>
#include <string_view>

namespace dropship {

struct Endpoints;
class HttpClient;
class JobContext;

// What one page gave; empty texts where its pattern did not match.
struct PurchaseDetails {
    std::string recipient;
    std::string mobile;
    std::string address;
    std::string waybillNumber;
    std::string carrier;
    bool found = false; // whether any pattern matched: the page is the page it should be
};

// A Taobao trace page: the address block and the waybill script.
PurchaseDetails readTracePage(std::string_view page);
// A 1688 detail page: "86-" removed everywhere, then the receiver block (the phone when the mobile
// is empty), the bill number and the carrier.
PurchaseDetails readWholesaleDetailPage(std::string_view page);

// Visits every row up to the last one present when it gets there (rows appended meanwhile
// included), asks one page per candidate row and pauses 600 ms after each; the 50th, 100th, ...
// trace request of a run waits 10 s before it. Then "查询完毕！" with the count of filled rows, and
// once that is closed the start button is enabled again.
// A failed request (network, error status) or a page that matched nothing leaves the row as it
// was, to be visited again by the next run, and counts as a failed row; three failed requests in a
// row end the run (see RowTally), whose notice then says the counts and the first failure. A page
// that matched writes what it found and never replaces a filled cell with the empty text. A log-in
// page ends the run. Ends early, writing nothing more, when the job is stopped.
void queryPurchaseDetails(const Endpoints& endpoints, HttpClient& http, JobContext& job);

} // namespace dropship
