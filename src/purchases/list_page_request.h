#pragma once
// Asking for one page of a purchase list. A request that failed is asked once more after the
// page's pause: the pages before it are in the list already, and a rerun of the whole fetch would
// append them a second time.

#include "web/http_client.h"

#include <chrono>
#include <functional>
#include <string>

namespace dropship {

class JobContext;

// pageName names the page in the activity line of the first failure (UTF-8, "淘宝订单第 2 页").
// The answer of the second try when the first failed; failure Stopped when the job was stopped.
// A log-in page is not asked for again: the session has ended.
HttpAnswer requestListPage(JobContext& job, const std::string& pageName, std::chrono::milliseconds pause,
                           const std::function<HttpAnswer()>& request);

} // namespace dropship
