#pragma once
// The purchase fetch of the purchase tab (按钮_取订单 / 按钮停止1): the Taobao purchases, then the
// 1688 ones when the tab's check box is ticked, then "提取单号完毕！" and the start button back.

#include <string>

namespace dropship {

struct Endpoints;
class CookieStore;
class HttpClient;
class JobContext;

// The account name is read once, from the marketplace cookie domain's cookies. When the
// marketplace answers its first page with its log-in page, the run ends there with a notice saying
// so (and nothing fetched) instead of the closing notice of a finished fetch; when the wholesale
// site answers its log-in page, the closing notice says that its orders were not fetched. A page
// that could not be read is a failure of the job: the closing notice says how many rows were added
// and what failed, and the run fails as a whole when no page at all could be read. A stop shows
// nothing.
void fetchPurchaseOrders(const Endpoints& endpoints, HttpClient& http, const CookieStore& cookies,
                         JobContext& job);

} // namespace dropship
