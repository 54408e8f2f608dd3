/*
 * Simulates the sales-order export flow and an order-address lookup from one mutex-guarded
 * SalesSimState. A POST to the export path applies for a report, resetting the poll count since
 * that application, and answers with the configured message page. A GET on the same path polls
 * until enough polls have passed, then lists download links. The download returns either a raw
 * report or the rows rendered by salesReportText. Every route's response gets a delay looked up
 * per path, and the state counts applications, polls and downloads for tests.
 */
#include "sim/routes/sales_routes.h"

#include "sim/sim_server.h"
#include "text/gbk.h"

namespace dropship::sim {

void SalesSimState::setApplyAnswer(ApplyAnswer answer) {
    std::lock_guard lock(m_mutex);
    m_applyAnswer = answer;
}

void SalesSimState::setPollsBeforeReady(int polls) {
    std::lock_guard lock(m_mutex);
    m_pollsBeforeReady = polls;
}

void SalesSimState::setReportRows(std::vector<SalesReportRow> rows) {
    std::lock_guard lock(m_mutex);
    m_rows = std::move(rows);
}

void SalesSimState::setReportLineEnding(std::string lineEnding) {
    std::lock_guard lock(m_mutex);
    m_lineEnding = std::move(lineEnding);
}

void SalesSimState::setRawReport(std::optional<std::string> gbkReport) {
    std::lock_guard lock(m_mutex);
    m_rawReport = std::move(gbkReport);
}

void SalesSimState::setAddress(const std::string& orderNumber, SimAddressAnswer answer) {
    std::lock_guard lock(m_mutex);
    m_addresses[orderNumber] = std::move(answer);
}

// The delay is keyed by request path. An empty path acts as the fallback for every path without
// its own entry.
void SalesSimState::setAnswerDelay(std::chrono::milliseconds delay, const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_answerDelays[path] = delay;
}

// The exact path is looked up first, then the empty-string default. When neither is set the delay
// is zero.
std::chrono::milliseconds SalesSimState::answerDelay(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    auto found = m_answerDelays.find(path);
    if (found == m_answerDelays.end())
        found = m_answerDelays.find(std::string());
    return found == m_answerDelays.end() ? std::chrono::milliseconds(0) : found->second;
}

int SalesSimState::applications() const {
    std::lock_guard lock(m_mutex);
    return m_applications;
}

int SalesSimState::polls() const {
    std::lock_guard lock(m_mutex);
    return m_polls;
}

int SalesSimState::downloads() const {
    std::lock_guard lock(m_mutex);
    return m_downloads;
}

// Applying resets m_pollsSinceApply, so readiness is counted afresh from each application.
SalesSimState::ApplyAnswer SalesSimState::onApply() {
    std::lock_guard lock(m_mutex);
    ++m_applications;
    m_pollsSinceApply = 0;
    return m_applyAnswer;
}

// The report is ready once more polls than m_pollsBeforeReady have followed the last application.
// For example, with 2 the first two polls get the "generating" page and the third gets the list. A
// negative setting never becomes ready, and m_polls counts every poll regardless.
bool SalesSimState::onPollReady() {
    std::lock_guard lock(m_mutex);
    ++m_polls;
    ++m_pollsSinceApply;
    return m_pollsBeforeReady >= 0 && m_pollsSinceApply > m_pollsBeforeReady;
}

std::string SalesSimState::onDownload() {
    std::lock_guard lock(m_mutex);
    ++m_downloads;
    // A set raw report is returned as stored (already GBK), ignoring the rows and line ending.
    return m_rawReport ? *m_rawReport : salesReportText(m_rows, m_lineEnding);
}

std::optional<SimAddressAnswer> SalesSimState::addressOf(const std::string& orderNumber) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_addresses.find(orderNumber);
    if (found == m_addresses.end())
        return std::nullopt;
    return found->second;
}

namespace {

// Wraps UTF-8 content in a GBK page under a fixed title. Callers pass only the body fragment.
std::string page(std::string_view utf8Content) {
    return utf8ToGbk("<html><head><meta charset=\"gbk\"><title>导出订单</title></head><body>") +
           utf8ToGbk(utf8Content) + "</body></html>";
}

std::string applyPage(SalesSimState::ApplyAnswer answer) {
    using Answer = SalesSimState::ApplyAnswer;
    switch (answer) {
    case Answer::Accepted:
        return page("<div class=\"msg\">申请已提交，报表生成后可在导出列表下载</div>");
    case Answer::NoOrders:
        return page("<div class=\"msg\">您申请导出的数据为0条，请修改查询条件</div>");
    case Answer::NoPermission:
        return page("<div class=\"msg\">您需要联系掌柜开设此权限</div>");
    case Answer::TooSoon:
        return page("<div class=\"msg\">两次报表申请需要控制在5分钟以上</div>");
    // This answer carries both messages on one page, the interval message first.
    case Answer::PermissionAndTooSoon:
        return page("<div class=\"msg\">两次报表申请需要控制在5分钟以上</div>"
                    "<div class=\"msg\">您需要联系掌柜开设此权限</div>");
    case Answer::TooSoonAtStart:
        // The interval message is placed as bare text before the HTML document, followed by an
        // accepted page.
        return utf8ToGbk("两次报表申请需要控制在5分钟以上") + page("<div class=\"msg\">申请已提交</div>");
    }
    return {};
}

// The export list: the newest report first, each with its download link, the link's "&" written
// as "&amp;" the way an HTML page carries it.
std::string exportListPage(const std::string& origin) {
    // Each link is built from the given origin plus the download path. The id and apply time are
    // taken from the arguments, while the sign value is the same for every entry.
    const auto entry = [&](std::string_view id, std::string_view applyTime) {
        return "<tr><td>" + std::string(id) +
               "</td><td><a class=\"download\" title=\"下载订单报表\" href=\"" + origin + kSalesDownloadPath +
               "?id=" + std::string(id) + "&amp;sign=5f3a&amp;apply_time=" + std::string(applyTime) +
               "\">下载</a></td></tr>";
    };
    return page("<table>" + entry("1001", "1453954216606") + entry("1000", "1453950000000") + "</table>");
}

std::string addressJson(const SimAddress& a) {
    return "{\"name\":" + gbkJsonString(a.name) + ",\"addr\":" + gbkJsonString(a.addr) +
           ",\"post\":" + gbkJsonString(a.post) + ",\"mobilephone\":" + gbkJsonString(a.mobilephone) +
           ",\"phone\":" + gbkJsonString(a.phone) + "}";
}

Response javascript(std::string body) {
    Response response;
    response.contentType = "text/javascript; charset=GBK";
    response.body = std::move(body);
    return response;
}

} // namespace

void installSalesRoutes(SimServer& server, SalesSimState& state) {
    // Every route answers after the state's delay.
    const auto route = [&server, &state](std::string method, std::string path, Handler handler) {
        // The handler runs first and the delay is looked up afterwards. State counters therefore
        // change before the delay set on the response takes effect.
        server.route(std::move(method), std::move(path), [&state, handler](const Request& request) {
            Response response = handler(request);
            response.delay = state.answerDelay(request.path);
            return response;
        });
    };
    route("POST", kSalesExportPath,
          [&state](const Request&) { return htmlPage(applyPage(state.onApply())); });
    route("GET", kSalesExportPath, [&state](const Request& request) {
        if (!state.onPollReady())
            return htmlPage(page("<div class=\"tips\">正在生成订单报表，请耐心等待</div>"));
        // The download links' origin comes from the request's Host header, so they point back at
        // whatever address the client used.
        return htmlPage(exportListPage("http://" + request.header("Host")));
    });
    route("GET", kSalesDownloadPath, [&state](const Request&) {
        Response response;
        response.contentType = "application/vnd.ms-excel; charset=GBK";
        response.body = state.onDownload();
        return response;
    });
    route("GET", kOrderAddressPath, [&state](const Request& request) {
        const std::string callback = request.queryParam("callback");
        const auto answer = state.addressOf(request.queryParam("biz_order_id"));
        // An unknown order id gets a JSONP answer with success false, not an HTTP error.
        if (!answer)
            return javascript(callback + "({\"success\":false,\"message\":" + gbkJsonString("订单不存在") +
                              "})");
        // A failing address answers with status 500 and an empty body, without the callback
        // wrapper.
        if (answer->failing) {
            Response failed = javascript({});
            failed.status = 500;
            return failed;
        }
        std::string json = "{\"address\":" + addressJson(answer->address);
        // modifyAddress is added only when the answer holds one, next to the original address.
        if (answer->modifyAddress)
            json += ",\"modifyAddress\":" + addressJson(*answer->modifyAddress);
        json += ",\"success\":true}";
        return javascript(callback + "(" + json + ")");
    });
}

namespace {

SalesSimState& demoState() {
    static SalesSimState demo;
    // The function-local static is filled once on first use. With two polls before ready, the
    // third poll after an application lists the reports. Only the third order gets an address
    // answer, so other ids get the "does not exist" reply.
    static const bool filled = [] {
        demo.setPollsBeforeReady(2);
        demo.setReportRows({
            {"1593000000000001", "", "张三", "浙江省 杭州市 西湖区 文三路1号", "", "13800001111",
             "2016-01-28 09:05:07", "夏季纯棉T恤 白色 XL"},
            {"1593000000000002", "周末送", "李四", "江苏省 南京市 鼓楼区 中山路2号", "025-66668888", "",
             "2016-01-28 10:15:00", "帆布鞋 黑色 42码"},
            {"1593000000000003", "", "", "", "", "", "2016-01-28 11:20:30", "保温杯 500ml"},
        });
        demo.setAddress(
            "1593000000000003",
            {{"王五", "广东省 深圳市 福田区 深南大道3号", "518000", "86-13900002222", ""}, std::nullopt});
        return true;
    }();
    (void)filled;
    return demo;
}

} // namespace

void addSalesRoutes(SimServer& server) {
    installSalesRoutes(server, demoState());
}

namespace {
// The namespace-scope constant makes registerRouteSet run during static initialization with
// addSalesRoutes.
const bool registered = registerRouteSet(&addSalesRoutes);
} // namespace

} // namespace dropship::sim
