#include "sim/routes/consign_routes.h"

#include "sim/sim_server.h"
#include "text/gbk.h"

namespace dropship::sim {

void ConsignSimState::setDefaultLayout(Layout layout) {
    std::lock_guard lock(m_mutex);
    m_defaultLayout = layout;
}

void ConsignSimState::setLayout(const std::string& orderNumber, Layout layout) {
    std::lock_guard lock(m_mutex);
    m_layouts[orderNumber] = layout;
}

void ConsignSimState::requireCaptcha(const std::string& orderNumber) {
    std::lock_guard lock(m_mutex);
    m_captcha.insert(orderNumber);
}

void ConsignSimState::refuse(const std::string& orderNumber) {
    std::lock_guard lock(m_mutex);
    m_refused.insert(orderNumber);
}

void ConsignSimState::markShipped(const std::string& orderNumber, const std::string& code,
                                  const std::string& waybill) {
    std::lock_guard lock(m_mutex);
    m_shipped[orderNumber] = {orderNumber, code, waybill, true};
}

std::vector<ConsignSimState::Shipment> ConsignSimState::shipments() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

int ConsignSimState::pageViews(const std::string& orderNumber) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_pageViews.find(orderNumber);
    return found == m_pageViews.end() ? 0 : found->second;
}

ConsignSimState::Layout ConsignSimState::layoutOf(const std::string& orderNumber) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_layouts.find(orderNumber);
    return found == m_layouts.end() ? m_defaultLayout : found->second;
}

bool ConsignSimState::captcha(const std::string& orderNumber) const {
    std::lock_guard lock(m_mutex);
    return m_captcha.contains(orderNumber);
}

bool ConsignSimState::shippedAs(const std::string& orderNumber, Shipment& out) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_shipped.find(orderNumber);
    if (found == m_shipped.end())
        return false;
    out = found->second;
    return true;
}

void ConsignSimState::onPageView(const std::string& orderNumber) {
    std::lock_guard lock(m_mutex);
    ++m_pageViews[orderNumber];
}

void ConsignSimState::onSubmission(Shipment shipment) {
    std::lock_guard lock(m_mutex);
    // A refused order, one asking for a captcha and one shipped already take nothing more.
    shipment.accepted = !m_refused.contains(shipment.orderNumber) &&
                        !m_captcha.contains(shipment.orderNumber) &&
                        !m_shipped.contains(shipment.orderNumber);
    if (shipment.accepted)
        m_shipped[shipment.orderNumber] = shipment;
    m_received.push_back(std::move(shipment));
}

const std::vector<std::string>& consignCarrierCodes() {
    static const std::vector<std::string> codes{
        "EYB",     "EMS",  "QFKD",  "YTO",  "ZTO",  "YUNDA", "TTKDEX", "HTKY",  "SF",
        "STO",     "FAST", "UAPEX", "SURE", "ZJS",  "DBL",   "CNEX",   "FEDEX", "POSTB",
        "BESTQJT", "UC",   "GTO",   "QRT",  "DBKD", "JIAJI", "XLOBO",  "POST"};
    return codes;
}

namespace {

// Order numbers come from the query; only digits go back into a page or an address.
std::string digitsOnly(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c >= '0' && c <= '9')
            out += c;
    return out;
}

std::string page(std::string_view utf8Title, const std::string& gbkBody) {
    return utf8ToGbk("<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>") + utf8ToGbk(utf8Title) +
           "</title></head><body>" + gbkBody + "</body></html>";
}

// The older layout's form: one input and one confirm button per carrier, submitted by script.
std::string consignForm(const std::string& order) {
    std::string rows;
    for (const std::string& code : consignCarrierCodes()) {
        rows += "<tr><td>" + code + "</td><td><input type=\"text\" id=\"offlineMailNo" + code +
                "\" name=\"offlineMailNo" + code + "\"></td><td><button type=\"button\" id=\"" + code +
                "\" class=\"confirm logis:offlineConfirm small-btn\" onclick=\"consign('" + code + "')\">" +
                utf8ToGbk("确认") + "</button></td></tr>";
    }
    return utf8ToGbk("<form id=\"consignForm\" method=\"post\" action=\"") + kConsignSubmitPath +
           "\" accept-charset=\"gbk\"><input type=\"hidden\" name=\"trade_id\" value=\"" + order +
           "\"><input type=\"hidden\" id=\"logisCode\" name=\"logisCode\"><input type=\"hidden\" "
           "id=\"mailNo\" name=\"mailNo\"></form>" +
           utf8ToGbk("<div class=\"offline\"><p>运单号码：</p><table>") + rows + "</table></div>" +
           "<script>function consign(code) {"
           "document.getElementById('logisCode').value = code;"
           "document.getElementById('mailNo').value = document.getElementById('offlineMailNo' + code).value;"
           "document.getElementById('consignForm').submit();}</script>";
}

std::string ownCarrierSpan() {
    // Clicking it shows the offline part, as the real page does; nothing else depends on it.
    return utf8ToGbk("<div class=\"tabs\"><span onclick=\"this.className='chosen'\">自己联系物流</span>"
                     "<span>在线下单</span></div>");
}

std::string consignPage(const ConsignSimState& state, const std::string& order, bool olderAsked) {
    ConsignSimState::Shipment shipped;
    if (state.shippedAs(order, shipped))
        return page("发货", utf8ToGbk("<div class=\"result\">订单 ") + order +
                                utf8ToGbk(" 已发货，物流编号：") + shipped.waybill + " (" + shipped.code +
                                ")</div>");
    const ConsignSimState::Layout layout = olderAsked ? ConsignSimState::Layout::Old : state.layoutOf(order);
    switch (layout) {
    case ConsignSimState::Layout::New:
        return page("发货", utf8ToGbk("<div class=\"order\">订单 ") + order + "</div>" + ownCarrierSpan() +
                                "<a href=\"" + kConsignPath + "?trade_id=" + order + "&amp;layout=old\">" +
                                utf8ToGbk("切换到老版本") + "</a>");
    case ConsignSimState::Layout::Old:
        return page("发货", utf8ToGbk("<div class=\"order\">订单 ") + order + "</div>" + consignForm(order));
    case ConsignSimState::Layout::Framed:
        return page("发货", utf8ToGbk("<div class=\"order\">订单 ") + order + "</div>" + ownCarrierSpan() +
                                "<iframe id=\"consignFrame\" src=\"" + kConsignFormPath +
                                "?trade_id=" + order + "\" width=\"600\" height=\"400\"></iframe>");
    }
    return {};
}

Response captchaPage() {
    Response response;
    response.contentType = "text/html; charset=utf-8";
    response.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>安全验证</title></head><body>"
                    "<div class=\"captcha\">请输入验证码，提交验证码后继续发货</div><input id=\"checkcode\">"
                    "</body></html>";
    return response;
}

} // namespace

void installConsignRoutes(SimServer& server, ConsignSimState& state) {
    server.route("GET", kConsignPath, [&state](const Request& request) {
        const std::string order = digitsOnly(request.queryParam("trade_id"));
        state.onPageView(order);
        if (state.captcha(order))
            return captchaPage();
        return htmlPage(consignPage(state, order, request.queryParam("layout") == "old"));
    });
    server.route("GET", kConsignFormPath, [&state](const Request& request) {
        const std::string order = digitsOnly(request.queryParam("trade_id"));
        if (state.captcha(order))
            return captchaPage();
        return htmlPage(page("发货", consignForm(order)));
    });
    server.route("POST", kConsignSubmitPath, [&state](const Request& request) {
        const std::string order = digitsOnly(request.formParam("trade_id"));
        state.onSubmission({order, request.formParam("logisCode"), request.formParam("mailNo")});
        if (state.captcha(order))
            return captchaPage();
        return redirectTo(std::string(kConsignPath) + "?trade_id=" + order);
    });
}

namespace {

ConsignSimState& demoState() {
    static ConsignSimState demo;
    return demo;
}

const bool registered = registerRouteSet(&addConsignRoutes);

} // namespace

void addConsignRoutes(SimServer& server) {
    installConsignRoutes(server, demoState());
}

} // namespace dropship::sim
