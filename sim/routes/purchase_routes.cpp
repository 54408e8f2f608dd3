/*
 * Serves the purchase-side pages of the simulator from one mutex-guarded PurchaseSimState: tests
 * or the demo fill it through the setters, and the routes read it through the page builders, each
 * of which takes the lock, looks up what was set and renders GBK text. Bought-order lists are
 * rendered as JSON pages, and the other answers as HTML built from UTF-8 fragments that page()
 * converts. Any list page can be replaced by a stored raw answer, and a trace page by its
 * rawAnswer. installPurchaseRoutes binds the routes to a caller's state, while addPurchaseRoutes
 * binds them to a lazily filled demo state that is registered at static initialization.
 */
#include "sim/routes/purchase_routes.h"

#include "sim/sim_server.h"
#include "text/gbk.h"

#include <charconv>

namespace dropship::sim {
namespace {

// A page's own answer replaces what the orders would give; none gives them back.
void setPageAnswer(std::map<int, std::string>& answers, int page, std::optional<std::string> gbkAnswer) {
    // An engaged answer overwrites any earlier one for that page. An empty optional erases it, so
    // that page is built from the orders again.
    if (gbkAnswer)
        answers[page] = std::move(*gbkAnswer);
    else
        answers.erase(page);
}

} // namespace

void PurchaseSimState::setBoughtOrders(std::vector<SimBoughtOrder> orders) {
    std::lock_guard lock(m_mutex);
    m_bought = std::move(orders);
}

void PurchaseSimState::setBoughtPageAnswer(int page, std::optional<std::string> gbkAnswer) {
    std::lock_guard lock(m_mutex);
    setPageAnswer(m_boughtAnswers, page, std::move(gbkAnswer));
}

void PurchaseSimState::setTracePage(const std::string& tradeId, SimTracePage page) {
    std::lock_guard lock(m_mutex);
    m_traces[tradeId] = std::move(page);
}

// The orders replace the whole list, so a later call does not append to it.
void PurchaseSimState::setWholesaleOrders(std::vector<SimWholesaleOrder> orders, int perPage) {
    std::lock_guard lock(m_mutex);
    m_wholesale = std::move(orders);
    // A zero or negative page size is stored as 1, so the page count in wholesalePage never
    // divides by zero. For example, perPage 0 gives one order per page.
    m_wholesalePerPage = perPage > 0 ? perPage : 1;
}

void PurchaseSimState::setWholesalePageAnswer(int page, std::optional<std::string> gbkAnswer) {
    std::lock_guard lock(m_mutex);
    setPageAnswer(m_wholesaleAnswers, page, std::move(gbkAnswer));
}

void PurchaseSimState::setWholesaleDetail(const std::string& orderNumber, SimWholesaleDetail detail) {
    std::lock_guard lock(m_mutex);
    m_details[orderNumber] = std::move(detail);
}

namespace {

// Builds one entry of the mainOrders array. Text values go through gbkJsonString, and the status
// text is the same for every order. The operations keep their given order, with a comma placed
// before every entry after the first. With no operations the array is "[]".
std::string boughtOrderJson(const SimBoughtOrder& order) {
    std::string json = "{\"id\":" + gbkJsonString(order.id) +
                       ",\"orderInfo\":{\"createTime\":" + gbkJsonString(order.createTime) +
                       "},\"subOrders\":[{\"itemInfo\":{\"title\":" + gbkJsonString(order.title) +
                       "}}],\"statusInfo\":{\"text\":" + gbkJsonString("卖家已发货") + ",\"operations\":[";
    for (std::size_t k = 0; k < order.operations.size(); ++k) {
        json += k ? "," : "";
        json += "{\"text\":" + gbkJsonString(order.operations[k].text) +
                ",\"url\":" + gbkJsonString(order.operations[k].url) + "}";
    }
    return json + "]}}";
}

// Wraps a body into a whole HTML document that declares charset gbk. The title and body are
// converted from UTF-8 here, so callers pass UTF-8 fragments.
std::string page(std::string_view utf8Title, std::string_view utf8Body) {
    return utf8ToGbk("<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>") + utf8ToGbk(utf8Title) +
           "</title></head><body>" + utf8ToGbk(utf8Body) + "</body></html>";
}

std::string traceHtml(const SimTracePage& trace) {
    std::string body = "<div class=\"package-status\"><h3>物流详情</h3></div>";
    // When hasAddress is false the receiver block is left out entirely, not just emptied.
    if (trace.hasAddress) {
        body += "<dl class=\"receiver\"><dt>收货地址：</dt><dd class=\"address\">\n    " + trace.address +
                "<span class=\"em\">" + trace.postcode + "</span> <span class=\"em\">" + trace.name +
                "</span> <span class=\"em\">" + trace.mobile + "</span></dd></dl>";
    }
    // An empty mailNo yields the "waiting to be collected" tip instead of the script. The script
    // is the only place the waybill and carrier name appear, and its cpCode is always empty.
    if (trace.mailNo.empty()) {
        body += "<p class=\"tips\">卖家已发货，等待快递公司揽收</p>";
    } else {
        body += "<script>\nvar mailNo = \"" + trace.mailNo + "\";\nvar cpCode = \"\";\n var cpName = \"" +
                trace.cpName + "\";\n</script>";
    }
    return page("物流详情", body);
}

// Writes one labelled list entry, putting the value inside a span only when spans is set.
std::string detailEntry(std::string_view label, const std::string& value, bool spans) {
    return "<li>" + std::string(label) + "：" + (spans ? "<span>" + value + "</span>" : value) + "</li>";
}

std::string wholesaleDetailHtml(const SimWholesaleDetail& d) {
    std::string body = "<div class=\"receiver\"><ul>" + detailEntry("收货人", d.name, d.spans) + "\n" +
                       detailEntry("收货地址", d.address, d.spans) + "\n" +
                       detailEntry("手机", d.mobile, d.spans) + "\n" + detailEntry("电话", d.phone, d.spans) +
                       "</ul></div>";
    // The bill number is written as a billNO attribute on the link, and the carrier name sits
    // between the two &nbsp; entities. Without a bill number only the "waiting for the seller to
    // ship" text appears.
    if (!d.billNo.empty()) {
        body += "<div class=\"logistics\"><a class=\"bill\" billNO=\"" + d.billNo +
                "\" href=\"#\">查看物流</a> 物流问题请咨询&nbsp;" + d.carrier + "&nbsp;客服</div>";
    } else {
        body += "<div class=\"logistics\">等待卖家发货</div>";
    }
    return page("订单详情", body);
}

// Parses a leading decimal integer. The fallback is kept when the text does not start with a
// number or is out of range, and trailing characters are ignored. For example, "" gives the
// fallback, and "3x" gives 3.
int number(const std::string& text, int fallback) {
    int value = fallback;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

Response javascriptJson(std::string body) {
    Response response;
    response.contentType = "application/json; charset=GBK";
    response.body = std::move(body);
    return response;
}

} // namespace

// A stored answer for this page number wins over the orders. Otherwise the page is cut from
// m_bought with 1-based page numbers.
std::string PurchaseSimState::boughtPage(int pageNumber, int pageSize) const {
    std::lock_guard lock(m_mutex);
    if (const auto answer = m_boughtAnswers.find(pageNumber); answer != m_boughtAnswers.end())
        return answer->second;
    // A zero or negative pageSize becomes 100. This keeps the division that counts pages away from
    // zero.
    pageSize = pageSize > 0 ? pageSize : 100;
    const std::size_t total = m_bought.size();
    // Page numbers of zero or less start past the end, so the page lists no orders but still
    // reports the totals. For example, with 250 orders and pageSize 100, page 3 starts at index
    // 200 and lists 200 to 249, and totalPage is 3.
    const std::size_t first = pageNumber > 0 ? static_cast<std::size_t>(pageNumber - 1) * pageSize : total;
    std::string json = "{\"mainOrders\":[";
    for (std::size_t i = first; i < total && i < first + pageSize; ++i)
        json += (i > first ? "," : "") + boughtOrderJson(m_bought[i]);
    const std::size_t pages = (total + pageSize - 1) / pageSize;
    // currentPage echoes the requested number even when it lies beyond totalPage.
    return json + "],\"page\":{\"currentPage\":" + std::to_string(pageNumber) +
           ",\"pageSize\":" + std::to_string(pageSize) + ",\"totalPage\":" + std::to_string(pages) +
           ",\"totalNumber\":" + std::to_string(total) + "}}";
}

std::optional<std::string> PurchaseSimState::tracePage(const std::string& tradeId) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_traces.find(tradeId);
    if (found == m_traces.end())
        return std::nullopt;
    // A set rawAnswer is returned as stored (already GBK); otherwise the page is built from the
    // fields. A trade id that was never set gives nullopt, which the route turns into the "order
    // does not exist" page.
    return found->second.rawAnswer ? *found->second.rawAnswer : traceHtml(found->second);
}

// A stored answer for this page number wins; otherwise the list page is cut from m_wholesale.
std::string PurchaseSimState::wholesalePage(int pageNumber) const {
    std::lock_guard lock(m_mutex);
    if (const auto answer = m_wholesaleAnswers.find(pageNumber); answer != m_wholesaleAnswers.end())
        return answer->second;
    const std::size_t perPage = static_cast<std::size_t>(m_wholesalePerPage);
    // This is the ceiling of the order count over the page size. For example, 7 orders at 5 per
    // page make 2 pages, and page 2 lists indices 5 and 6.
    const std::size_t pages = (m_wholesale.size() + perPage - 1) / perPage;
    std::string body = "<div class=\"order-list\">";
    // Page numbers of zero or less start at pages*perPage, which is at or past the end, so no
    // order is listed. The pager still shows the page total.
    const std::size_t first =
        pageNumber > 0 ? static_cast<std::size_t>(pageNumber - 1) * perPage : pages * perPage;
    for (std::size_t i = first; i < m_wholesale.size() && i < first + perPage; ++i) {
        body += "<div class=\"order-item\"><div class=\"order-hd\"><span class=\"date\">下单时间：" +
                m_wholesale[i].orderTime + "</span>\n<span class=\"order-id\">订单号：" +
                m_wholesale[i].orderNumber + "</span></div></div>\n";
    }
    body += "</div><div class=\"pager\">共<em class=\"total\" data-name=\"value\">" + std::to_string(pages) +
            "</em>页</div>";
    return page("已买到的货品", body);
}

std::optional<std::string> PurchaseSimState::wholesaleDetailPage(const std::string& orderNumber,
                                                                 bool newStepPage) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_details.find(orderNumber);
    if (found == m_details.end())
        return std::nullopt;
    // Each detail is shown by only one of the two detail paths. Asking for it on the other path
    // gives the "wrong order type" error page rather than nullopt.
    if (found->second.newStep != newStepPage)
        return page("订单详情", "<div class=\"error\">订单类型错误，请从订单列表进入</div>");
    return wholesaleDetailHtml(found->second);
}

// The trade id is written twice, as bizOrderId and as trade_id, and seller_id comes last. The
// address has no scheme.
std::string logisticsOperationUrl(const std::string& tradeId, const std::string& sellerId) {
    return "//buyertrade.taobao.com/trade/json/transit_step.do?bizOrderId=" + tradeId +
           "&trade_id=" + tradeId + "&seller_id=" + sellerId;
}

// Every handler captures state by reference, so changes a test makes while the server runs show on
// the next request. The missing lambda is shared by the trace and detail routes for unknown ids.
void installPurchaseRoutes(SimServer& server, PurchaseSimState& state) {
    const auto missing = [] { return htmlPage(page("错误", "<div class=\"error\">订单不存在</div>")); };
    // Both form fields fall back when absent or not numeric: pageNum to 1 and pageSize to 100.
    server.route("POST", kBoughtOrdersPath, [&state](const Request& request) {
        return javascriptJson(state.boughtPage(number(request.formParam("pageNum"), 1),
                                               number(request.formParam("pageSize"), 100)));
    });
    server.route("GET", kTracePath, [&state, missing](const Request& request) {
        const auto trace = state.tracePage(request.queryParam("tId"));
        return trace ? htmlPage(*trace) : missing();
    });
    server.route("GET", kWholesaleListPath, [&state](const Request& request) {
        return htmlPage(state.wholesalePage(number(request.queryParam("page"), 1)));
    });
    // Registers one handler per detail path. The newStep flag is the only difference, and
    // wholesaleDetailPage compares it with the stored detail.
    for (const bool newStep : {false, true}) {
        server.route("GET", newStep ? kNewStepDetailPath : kUnifyDetailPath,
                     [&state, missing, newStep](const Request& request) {
                         const auto detail =
                             state.wholesaleDetailPage(request.queryParam("orderId"), newStep);
                         return detail ? htmlPage(*detail) : missing();
                     });
    }
}

namespace {

// The function-local static is filled exactly once by the initializer of filled, which runs on the
// first call; later calls return the same state.
PurchaseSimState& demoState() {
    static PurchaseSimState demo;
    static const bool filled = [] {
        const auto shipped = [](const std::string& tradeId, const std::string& sellerId) {
            // Shipped orders carry both a logistics operation and a confirm-receipt operation. The
            // fourth demo order lists only the confirm operation, so it offers no trace link.
            return std::vector<SimBoughtOrder::Operation>{
                {"查看物流", logisticsOperationUrl(tradeId, sellerId)},
                {"确认收货", "//buyertrade.taobao.com/trade/confirm_goods.htm?biz_order_id=" + tradeId}};
        };
        // The first two go to recipients of the demo's sales orders (张三, 王五), the third to a
        // buyer of no sale and is not yet collected, the last one has no trace operation.
        demo.setBoughtOrders({
            {"2016012812000001", "2016-01-28 12:01:10", "夏季纯棉T恤 白色 XL",
             shipped("2016012812000001", "2200001111")},
            {"2016012812000002", "2016-01-28 13:20:00", "保温杯 500ml",
             shipped("2016012812000002", "2200002222")},
            {"2016012812000003", "2016-01-28 14:00:00", "手机壳 透明",
             shipped("2016012812000003", "2200003333")},
            {"2016012812000004",
             "2016-01-28 14:30:00",
             "数据线 1米",
             {{"确认收货", "//buyertrade.taobao.com/trade/confirm_goods.htm?biz_order_id=2016012812000004"}}},
        });
        const auto trace = [](std::string address, std::string postcode, std::string name, std::string mobile,
                              std::string mailNo, std::string cpName) {
            return SimTracePage{.address = std::move(address),
                                .postcode = std::move(postcode),
                                .name = std::move(name),
                                .mobile = std::move(mobile),
                                .mailNo = std::move(mailNo),
                                .cpName = std::move(cpName)};
        };
        demo.setTracePage("2016012812000001", trace("浙江省 杭州市 西湖区 文三路1号", "310000", "张*",
                                                    "138****1111", "880012345678901", "圆通速递"));
        demo.setTracePage("2016012812000002", trace("广东省 深圳市 福田区 深南大道3号", "518000", "王*",
                                                    "139****2222", "75012345678901", "中通快递"));
        // The empty waybill and carrier make this trace page show the "waiting to be collected"
        // tip.
        demo.setTracePage("2016012812000003",
                          trace("北京市 朝阳区 建国路88号", "100000", "赵*", "137****3333", "", ""));
        // 李四 of the sales orders bought through 1688; the others match no sale, one not shipped yet.
        demo.setWholesaleOrders({{"1688000000000001", "2016-01-28 12:45:00"},
                                 {"1688000000000002", "2016-01-28 15:10:00"},
                                 {"1688000000000003", "2016-01-28 16:00:00"}});
        // The fields follow SimWholesaleDetail order: name, address, mobile, phone, billNo,
        // carrier, spans, newStep. This detail has spans true and newStep false, so the unify page
        // serves it with span-wrapped values.
        demo.setWholesaleDetail("1688000000000001",
                                {"李*", "江苏省 南京市 鼓楼区 中山路2号", "", "86-025-66668888",
                                 "3101234567890", "韵达快递", true, false});
        // newStep is true here, so only the new-step detail path shows this order, and its values
        // are written without spans.
        demo.setWholesaleDetail("1688000000000002", {"孙*", "上海市 浦东新区 世纪大道5号", "86-135****5555",
                                                     "", "SF1012345678901", "顺丰速运", false, true});
        // This detail has no bill number, so its page says it is waiting for the seller to ship.
        demo.setWholesaleDetail("1688000000000003", {"周*", "四川省 成都市 武侯区 人民南路6号",
                                                     "86-136****6666", "", "", "", true, false});
        return true;
    }();
    (void)filled;
    return demo;
}

} // namespace

void addPurchaseRoutes(SimServer& server) {
    installPurchaseRoutes(server, demoState());
}

namespace {
// The namespace-scope constant makes registerRouteSet run during static initialization with
// addPurchaseRoutes.
const bool registered = registerRouteSet(&addPurchaseRoutes);
} // namespace

} // namespace dropship::sim
