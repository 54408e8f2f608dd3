#pragma once
// One look at an order's consign page over HTTP, with the owner's help where the page wants a
// person. A page that asks for a verification code is handed to the owner, who clears it in the
// visible browser; meanwhile the page is read again every few seconds, and at once when the owner
// says they are done, until it no longer asks. The log-in page waits for a new log-in (in a chain's
// run) and the page is read again. Without an owner to hand over to, both end the run as before.

#include "shipping/matching_scan.h"
#include "web/http_client.h"

#include <functional>
#include <optional>
#include <string>

namespace dropship {

struct ConsignTools;
class JobContext;

struct ConsignLook {
    enum class End {
        None,      // the answer is the page, neither asking for a code nor the log-in page
        Stopped,   // the job was stopped
        Captcha,   // the code was not given: the owner ended the run, nobody came in time, no owner
        LoginPage, // no new log-in came
    };
    End end = End::None;
    Bytes answer;
    // The owner had the page (or logged in again) before this answer was read: what the page shows
    // now may be the owner's doing.
    bool handedOver = false;
};

// Reads the page, starting from answer when one was read already.
ConsignLook lookAtConsignPage(JobContext& job, const ConsignTools& tools, const std::string& orderNumber,
                              Bytes answer);
ConsignLook lookAtConsignPage(JobContext& job, const ConsignTools& tools, const std::string& orderNumber);

// What a look that ended the run comes to (the job stopped, a code nobody gave, no new log-in);
// none when the look read the page. Whoever pressed records what a code after the press means
// before asking.
std::optional<ShipResult> runEndOfLook(JobContext& job, ConsignLook::End end);

// The page shows the trade closed: record (the journal's, written first so that a kill between the
// two leaves the journal naming what the marketplace holds) and then the sales row; the log says
// so. JobEnded when either could not be written.
ShipResult takeClosedTrade(JobContext& job, RowId salesRow, const std::string& orderText,
                           const std::function<bool()>& record);

} // namespace dropship
