#pragma once
// The purchase fetch of the purchase tab (按钮_取订单 / 按钮停止1): the Taobao purchases, then the
// 1688 ones when the tab's check box is ticked, then "提取单号完毕！" with the counts and the start
// button back.

#include <string>

namespace dropship {

struct Endpoints;
class CookieStore;
class HttpClient;
class JobContext;
class PurchaseMerge;

// The account name is read once, from the marketplace cookie domain's cookies. When the
// marketplace answers its first page with its log-in page, the run ends there with a notice saying
// so (and nothing fetched) instead of the closing notice of a finished fetch; when the wholesale
// site answers its log-in page, the closing notice says that its orders were not fetched. A page
// that could not be read is a failure of the job: the closing notice says how many rows were added
// and what failed, and the run fails as a whole when no page at all could be read. A stop shows
// nothing. The purchases are merged into the list by order number (see PurchaseMerge): the closing
// notice counts the rows appended, updated and left as they were ("提取单号完毕！新增 N 行，更新 M
// 行，未变 K 行"). merge is the program's merge of the purchase list, or null for one made for this
// run.
void fetchPurchaseOrders(const Endpoints& endpoints, HttpClient& http, const CookieStore& cookies,
                         JobContext& job, PurchaseMerge* merge = nullptr);

} // namespace dropship
