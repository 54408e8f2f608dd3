#pragma once
// The simulator's consign page on the consign host, behind the log-in session (GBK pages):
//   GET  /user/consign.htm?trade_id=N[&layout=old]  the order's consign page
//   GET  /user/consign_form.htm?trade_id=N          the form alone (the frame of the framed layout)
//   POST /user/consign_submit.htm                   the form's submission: trade_id, logisCode,
//                                                   mailNo; 302 back to the consign page
// The layouts: New shows the "自己联系物流" span and the "切换到老版本" link to the older layout;
// Old is the older layout itself: "运单号码", then per carrier code an input "offlineMailNo" + code
// and a button whose id is the code (class "confirm logis:offlineConfirm small-btn") that submits
// the form by script; Framed shows the span and holds the older layout's form in a same-origin frame.
// A shipped order's page shows "物流编号" with its waybill number. An order marked for a captcha
// answers every page with a verification page (UTF-8, "提交验证码后") and ships nothing.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace dropship::sim {

class SimServer;

class ConsignSimState {
  public:
    enum class Layout { New, Old, Framed };
    struct Shipment {
        std::string orderNumber;
        std::string code;    // carrier code
        std::string waybill; // as submitted
        bool accepted = true;
        bool operator==(const Shipment&) const = default;
    };

    void setDefaultLayout(Layout layout);
    void setLayout(const std::string& orderNumber, Layout layout);
    void requireCaptcha(const std::string& orderNumber);
    // Submissions for the order are received but refused: its page never shows a shipment.
    void refuse(const std::string& orderNumber);
    // The order counts as shipped before any submission (shipped elsewhere).
    void markShipped(const std::string& orderNumber, const std::string& code, const std::string& waybill);

    // Every submission received, in order (refused ones with accepted false).
    std::vector<Shipment> shipments() const;
    // How many times the consign page of the order was asked for (by the browser or a check).
    int pageViews(const std::string& orderNumber) const;

    // Used by the routes.
    Layout layoutOf(const std::string& orderNumber) const;
    bool captcha(const std::string& orderNumber) const;
    bool shippedAs(const std::string& orderNumber, Shipment& out) const;
    void onPageView(const std::string& orderNumber);
    void onSubmission(Shipment shipment);

  private:
    mutable std::mutex m_mutex;
    Layout m_defaultLayout = Layout::New;      // guarded by m_mutex
    std::map<std::string, Layout> m_layouts;   // guarded by m_mutex
    std::set<std::string> m_captcha;           // guarded by m_mutex
    std::set<std::string> m_refused;           // guarded by m_mutex
    std::map<std::string, Shipment> m_shipped; // guarded by m_mutex
    std::vector<Shipment> m_received;          // guarded by m_mutex
    std::map<std::string, int> m_pageViews;    // guarded by m_mutex
};

constexpr const char* kConsignPath = "/user/consign.htm";
constexpr const char* kConsignFormPath = "/user/consign_form.htm";
constexpr const char* kConsignSubmitPath = "/user/consign_submit.htm";

// The carrier codes the page offers, one input and one button each.
const std::vector<std::string>& consignCarrierCodes();

// state must outlive the server's use of the routes.
void installConsignRoutes(SimServer& server, ConsignSimState& state);

// The demo's consign page: every order in the new layout, every submission accepted.
void addConsignRoutes(SimServer& server);

} // namespace dropship::sim
