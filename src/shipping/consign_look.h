#pragma once
// One look at an order's consign page over HTTP, with the owner's help where the page wants a
// person. A page that asks for a verification code is handed to the owner, who clears it in the
// visible browser; meanwhile the page is read again every few seconds, and at once when the owner
// says they are done, until it no longer asks. The log-in page waits for a new log-in (in a chain's
// run) and the page is read again. Without an owner to hand over to, both end the run as before.

#include "web/http_client.h"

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

} // namespace dropship
