/*
 * Simulates the marketplace's consign pages on top of one ConsignSimState whose members are all
 * guarded by one mutex. Tests script the state through its setters, and installConsignRoutes
 * serves pages that read it. Each posted shipment goes through onSubmission, which decides whether
 * it is taken and records every attempt. A taken shipment shows on the page only once the clock
 * reaches its confirmation time, so a GET in between still shows the form. addConsignRoutes wires
 * the same routes to one static state and registers itself when this file's statics are
 * initialised.
 */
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

void ConsignSimState::clearCaptcha(const std::string& orderNumber) {
    std::lock_guard lock(m_mutex);
    m_captcha.erase(orderNumber);
    m_captchaAfterSubmission.erase(orderNumber);
}

void ConsignSimState::requireCaptchaAfterSubmission(const std::string& orderNumber, bool accepted) {
    std::lock_guard lock(m_mutex);
    // accepted decides whether the next submission can still be taken. The captcha itself only
    // starts when that submission arrives (see onSubmission).
    m_captchaAfterSubmission[orderNumber] = accepted;
}

int ConsignSimState::captchaPagesShown(const std::string& orderNumber) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_captchaShown.find(orderNumber);
    return found == m_captchaShown.end() ? 0 : found->second;
}

bool ConsignSimState::showCaptcha(const std::string& orderNumber) {
    std::lock_guard lock(m_mutex);
    if (!m_captcha.contains(orderNumber))
        return false;
    // Counts each captcha page actually served; captchaPagesShown and the switch route read the
    // count back.
    ++m_captchaShown[orderNumber];
    return true;
}

void ConsignSimState::refuse(const std::string& orderNumber, int times) {
    std::lock_guard lock(m_mutex);
    // A positive count refuses that many submissions, a negative one refuses every submission, and
    // 0 lets them through (see onSubmission).
    m_refused[orderNumber] = times;
}

void ConsignSimState::markShipped(const std::string& orderNumber, const std::string& code,
                                  const std::string& waybill) {
    std::lock_guard lock(m_mutex);
    // Sets no confirmation time of its own. The shipment therefore shows at once, unless an
    // earlier taken submission left a later time in m_shownFrom.
    m_shipped[orderNumber] = {orderNumber, code, waybill, true};
}

void ConsignSimState::confirmLate(const std::string& orderNumber, Clock::Duration delay) {
    std::lock_guard lock(m_mutex);
    m_delays[orderNumber] = delay;
}

void ConsignSimState::setDefaultConfirmationDelay(Clock::Duration delay) {
    std::lock_guard lock(m_mutex);
    m_defaultDelay = delay;
}

void ConsignSimState::failNextReads(const std::string& orderNumber, int reads) {
    std::lock_guard lock(m_mutex);
    m_failingReads[orderNumber] = reads;
}

void ConsignSimState::close(const std::string& orderNumber) {
    std::lock_guard lock(m_mutex);
    m_closed.insert(orderNumber);
}

void ConsignSimState::endSessionAfterSubmission(const std::string& orderNumber) {
    std::lock_guard lock(m_mutex);
    m_endSessionOnSubmit.insert(orderNumber);
}

bool ConsignSimState::closed(const std::string& orderNumber) const {
    std::lock_guard lock(m_mutex);
    return m_closed.contains(orderNumber);
}

bool ConsignSimState::takeFailedRead(const std::string& orderNumber) {
    std::lock_guard lock(m_mutex);
    const auto found = m_failingReads.find(orderNumber);
    // Each true return uses up one of the reads set by failNextReads. An entry that reaches 0
    // stays but no longer fails.
    if (found == m_failingReads.end() || found->second <= 0)
        return false;
    --found->second;
    return true;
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
    const auto shown = m_shownFrom.find(orderNumber);
    // onSubmission sets m_shownFrom to the submission time plus the delay. Until then the order
    // reads as not shipped, yet m_shipped already turns away a second submission.
    if (shown != m_shownFrom.end() && m_clock.now() < shown->second)
        return false; // taken, not confirmed yet
    out = found->second;
    return true;
}

void ConsignSimState::onPageView(const std::string& orderNumber) {
    std::lock_guard lock(m_mutex);
    ++m_pageViews[orderNumber];
}

bool ConsignSimState::onSubmission(Shipment shipment) {
    std::lock_guard lock(m_mutex);
    const std::string order = shipment.orderNumber;
    // A refused order, one asking for a captcha, a closed one and one shipped already (shown or
    // not yet) take nothing more.
    const auto refused = m_refused.find(order);
    // Example: refuse(o, 2) refuses two submissions while counting 2, 1, 0, and the third may be
    // taken. A negative count is never decremented, so it refuses every time.
    const bool refusing = refused != m_refused.end() && refused->second != 0;
    if (refusing && refused->second > 0)
        --refused->second;
    shipment.accepted =
        !refusing && !m_captcha.contains(order) && !m_closed.contains(order) && !m_shipped.contains(order);
    // A code asked for after the submission: the submission itself may have been taken or not.
    if (const auto after = m_captchaAfterSubmission.find(order); after != m_captchaAfterSubmission.end()) {
        // false drops this submission even when everything else allowed it. Either way the captcha
        // is now on, so the submit route answers with the captcha page right away.
        shipment.accepted = shipment.accepted && after->second;
        m_captcha.insert(order);
        m_captchaAfterSubmission.erase(after);
    }
    if (shipment.accepted) {
        m_shipped[order] = shipment;
        const auto delay = m_delays.find(order);
        // Uses the delay from confirmLate for this order, else the default. A zero delay makes the
        // shipment show at once.
        m_shownFrom[order] = m_clock.now() + (delay == m_delays.end() ? m_defaultDelay : delay->second);
    }
    // Every submission, taken or refused, is kept in arrival order for shipments() and the
    // submissions listing. The return value asks the caller to end the session.
    m_received.push_back(std::move(shipment));
    return m_endSessionOnSubmit.contains(order);
}

const std::vector<std::string>& consignCarrierCodes() {
    static const std::vector<std::string> codes{
        "EYB", "EMS", "QFKD", "YTO", "ZTO", "YUNDA", "TTKDEX", "HTKY", "SF", "STO", "FAST", "UAPEX", "SURE",
        "ZJS", "DBL", "CNEX", "FEDEX", "POSTB", "BESTQJT", "UC", "GTO", "QRT", "DBKD", "JIAJI", "XLOBO",
        "POST",
        // Carriers that came after the program's built-in table; the owner adds them by code.
        "JTSD", "JD"};
    return codes;
}

namespace {

// Order numbers come from the query; only digits go back into a page or an address.
std::string digitsOnly(const std::string& text) {
    // Example: "12a3" gives "123". A value with no digits gives an empty order number, which still
    // keys the state like any other.
    std::string out;
    for (const char c : text)
        if (c >= '0' && c <= '9')
            out += c;
    return out;
}

// Only the title is converted here. gbkBody must already be GBK bytes, which the callers build
// with utf8ToGbk.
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
    // The form holds only the three hidden fields the submit route reads, and the carrier table
    // sits outside it. consign(code) copies the code into logisCode and that row's input into
    // mailNo, then submits.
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
    // A confirmed shipment wins over a closed order, and both win over every layout, layout=old
    // included.
    if (state.shippedAs(order, shipped))
        return page("发货", utf8ToGbk("<div class=\"result\">订单 ") + order +
                                utf8ToGbk(" 已发货，物流编号：") + shipped.waybill + " (" + shipped.code +
                                ")</div>");
    if (state.closed(order))
        return page("发货",
                    utf8ToGbk("<div class=\"result\">订单 ") + order + utf8ToGbk(" 交易已关闭</div>"));
    // New has no form of its own, only the own-carrier tabs and a link back here with layout=old.
    // Framed loads kConsignFormPath in an iframe.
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
    // Reached only by a Layout value outside the three cases.
    return {};
}

// The verification page (UTF-8, as the marketplace's is); its button stands for a person who
// solved the puzzle.
Response captchaPage(const std::string& order) {
    Response response;
    response.contentType = "text/html; charset=utf-8";
    response.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>安全验证</title></head><body>"
                    "<div class=\"captcha\">请输入验证码，提交验证码后继续发货</div>"
                    "<form id=\"captchaForm\" method=\"post\" action=\"" +
                    std::string(kConsignCaptchaPath) +
                    "\"><input type=\"hidden\" name=\"trade_id\" value=\"" + order +
                    "\"><input id=\"checkcode\" name=\"checkcode\" value=\"\">"
                    "<button id=\"captchaDone\" type=\"submit\">完成验证</button></form>"
                    "</body></html>";
    return response;
}

Response failedRead() {
    Response response;
    response.status = 500;
    return response;
}

} // namespace

void installConsignRoutes(SimServer& server, ConsignSimState& state) {
    server.route("GET", kConsignPath, [&state](const Request& request) {
        // The view is counted first, failed reads included. The failed read is checked before the
        // captcha, so it never counts as a captcha page shown.
        const std::string order = digitsOnly(request.queryParam("trade_id"));
        state.onPageView(order);
        if (state.takeFailedRead(order))
            return failedRead();
        if (state.showCaptcha(order))
            return captchaPage(order);
        return htmlPage(consignPage(state, order, request.queryParam("layout") == "old"));
    });
    server.route("GET", kConsignFormPath, [&state](const Request& request) {
        const std::string order = digitsOnly(request.queryParam("trade_id"));
        if (state.showCaptcha(order))
            return captchaPage(order);
        return htmlPage(page("发货", consignForm(order)));
    });
    server.route("POST", kConsignSubmitPath, [&state, &server](const Request& request) {
        const std::string order = digitsOnly(request.formParam("trade_id"));
        // Recording comes before the captcha check, so a captcha asked for after submission is
        // shown by this same response. Otherwise the redirect shows the result once it is
        // confirmed.
        if (state.onSubmission({order, request.formParam("logisCode"), request.formParam("mailNo")}))
            server.endSession(request);
        if (state.showCaptcha(order))
            return captchaPage(order);
        return redirectTo(std::string(kConsignPath) + "?trade_id=" + order);
    });
    server.route("POST", kConsignCaptchaPath, [&state](const Request& request) {
        const std::string order = digitsOnly(request.formParam("trade_id"));
        // Any post counts as a solved captcha, whatever checkcode holds. It also drops a pending
        // after-submission captcha.
        state.clearCaptcha(order);
        return redirectTo(std::string(kConsignPath) + "?trade_id=" + order);
    });
    server.route(
        "GET", kConsignCaptchaSwitchPath,
        [&state](const Request& request) {
            const std::string order = digitsOnly(request.queryParam("trade_id"));
            const std::string action = request.queryParam("do");
            // Any other do value leaves the state alone and only reports it, as in "captcha 1
            // shown 3".
            if (action == "require")
                state.requireCaptcha(order);
            else if (action == "clear")
                state.clearCaptcha(order);
            Response response = htmlPage("captcha " + std::string(state.captcha(order) ? "1" : "0") +
                                         " shown " + std::to_string(state.captchaPagesShown(order)));
            response.contentType = "text/plain";
            return response;
        },
        false);
}

namespace {

ConsignSimState& demoState() {
    // Built on first use and shared for the whole process by the consign routes and the
    // submissions listing.
    static ConsignSimState demo;
    return demo;
}

// Initialising this flag is what registers addConsignRoutes.
const bool registered = registerRouteSet(&addConsignRoutes);

} // namespace

void addConsignRoutes(SimServer& server) {
    installConsignRoutes(server, demoState());
    server.route(
        "GET", kConsignSubmissionsPath,
        [](const Request&) {
            std::string lines;
            // Writes one line per received submission, taken or not, as "order code waybill 1" or
            // "order code waybill 0".
            for (const ConsignSimState::Shipment& shipment : demoState().shipments())
                lines += shipment.orderNumber + " " + shipment.code + " " + shipment.waybill + " " +
                         (shipment.accepted ? "1" : "0") + "\n";
            Response response = htmlPage(lines);
            response.contentType = "text/plain";
            return response;
        },
        false);
}

} // namespace dropship::sim
