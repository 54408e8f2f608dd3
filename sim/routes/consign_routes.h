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
// A shipped order's page shows "物流编号：" with its waybill number and the carrier code in
// brackets. An order marked for a captcha answers every page with a verification page (UTF-8,
// "提交验证码后") and ships nothing, until a person clears it: the page's button "完成验证" posts
//   POST /user/consign_captcha.htm   trade_id=N; clears the order's captcha, 302 to its consign page
// (or a test clears it, see below). A captcha may also come only after a submission, which the
// marketplace takes or not.
//
// Scenarios that misbehave as the marketplace can, each for one order: a shipment confirmed only
// some time after it was accepted (the page offers the form meanwhile, and a second submission is
// received but not taken), page reads that fail (HTTP 500, empty), an order shipped elsewhere
// (markShipped), a closed trade (the page says "交易已关闭" instead of the form, and nothing is
// taken), and a session the marketplace ends right after a submission.
//
// The state is also reachable without a log-in, for tests that run the simulator as a process:
//   GET  /sim/consign/submissions  every submission received: "order code waybill 1|0" per line
//                                  (the demo program's)
//   GET  /sim/consign/captcha?trade_id=N[&do=require|clear]
//                                  requires or clears the order's captcha, then answers
//                                  "captcha 1|0 shown K" (K: verification pages served for it)

#include "clock/clock.h"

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

    explicit ConsignSimState(Clock& clock = systemClock()) : m_clock(clock) {}

    void setDefaultLayout(Layout layout);
    void setLayout(const std::string& orderNumber, Layout layout);
    void requireCaptcha(const std::string& orderNumber);
    // A person gave the code: the order's pages are the usual ones again.
    void clearCaptcha(const std::string& orderNumber);
    // The next submission for the order is answered with the verification page and the order asks
    // for it from then on; accepted says whether that submission is taken all the same.
    void requireCaptchaAfterSubmission(const std::string& orderNumber, bool accepted);
    // How many verification pages the order's pages have answered.
    int captchaPagesShown(const std::string& orderNumber) const;
    // Submissions for the order are received but refused (the next `times` ones; -1: all of them):
    // its page shows no shipment from them.
    void refuse(const std::string& orderNumber, int times = -1);
    // The order counts as shipped before any submission (shipped elsewhere).
    void markShipped(const std::string& orderNumber, const std::string& code, const std::string& waybill);
    // An accepted submission for the order is shown on its page only once this time has passed on
    // the clock; until then the page offers the form. delay zero: at once (the default).
    void confirmLate(const std::string& orderNumber, Clock::Duration delay);
    void setDefaultConfirmationDelay(Clock::Duration delay);
    // The next reads of the order's consign page answer HTTP 500 with an empty body.
    void failNextReads(const std::string& orderNumber, int reads);
    // The trade is closed: the page says so instead of offering the form, and nothing is taken.
    void close(const std::string& orderNumber);
    // The marketplace ends the session that submitted for the order, right after the submission.
    void endSessionAfterSubmission(const std::string& orderNumber);

    // Every submission received, in order (refused ones with accepted false).
    std::vector<Shipment> shipments() const;
    // How many times the consign page of the order was asked for (by the browser or a check).
    int pageViews(const std::string& orderNumber) const;

    // Used by the routes.
    Layout layoutOf(const std::string& orderNumber) const;
    bool captcha(const std::string& orderNumber) const;
    // captcha(), counting the verification page it makes the route answer.
    bool showCaptcha(const std::string& orderNumber);
    bool closed(const std::string& orderNumber) const;
    // Shipped, and shown so by now.
    bool shippedAs(const std::string& orderNumber, Shipment& out) const;
    void onPageView(const std::string& orderNumber);
    // Whether this read of the page fails (and counts it).
    bool takeFailedRead(const std::string& orderNumber);
    // Whether the session that submitted is to be ended.
    bool onSubmission(Shipment shipment);

  private:
    Clock& m_clock;
    mutable std::mutex m_mutex;
    Layout m_defaultLayout = Layout::New;                 // guarded by m_mutex
    std::map<std::string, Layout> m_layouts;              // guarded by m_mutex
    std::set<std::string> m_captcha;                      // guarded by m_mutex
    std::map<std::string, bool> m_captchaAfterSubmission; // guarded by m_mutex; whether it is taken
    std::map<std::string, int> m_captchaShown;            // guarded by m_mutex
    std::map<std::string, int> m_refused;                 // guarded by m_mutex; -1: every submission
    std::map<std::string, Shipment> m_shipped;            // guarded by m_mutex
    std::map<std::string, Clock::TimePoint> m_shownFrom;  // guarded by m_mutex
    std::map<std::string, Clock::Duration> m_delays;      // guarded by m_mutex
    Clock::Duration m_defaultDelay{0};                    // guarded by m_mutex
    std::map<std::string, int> m_failingReads;            // guarded by m_mutex
    std::set<std::string> m_closed;                       // guarded by m_mutex
    std::set<std::string> m_endSessionOnSubmit;           // guarded by m_mutex
    std::vector<Shipment> m_received;                     // guarded by m_mutex
    std::map<std::string, int> m_pageViews;               // guarded by m_mutex
};

constexpr const char* kConsignPath = "/user/consign.htm";
constexpr const char* kConsignFormPath = "/user/consign_form.htm";
constexpr const char* kConsignSubmitPath = "/user/consign_submit.htm";
constexpr const char* kConsignSubmissionsPath = "/sim/consign/submissions";
constexpr const char* kConsignCaptchaPath = "/user/consign_captcha.htm";
constexpr const char* kConsignCaptchaSwitchPath = "/sim/consign/captcha";

// The carrier codes the page offers, one input and one button each: those of the program's
// built-in carrier table, and 极兔速递 (JTSD) and 京东快递 (JD), which the marketplace offers as well.
const std::vector<std::string>& consignCarrierCodes();

// state must outlive the server's use of the routes.
void installConsignRoutes(SimServer& server, ConsignSimState& state);

// The demo's consign page: every order in the new layout, every submission accepted.
void addConsignRoutes(SimServer& server);

} // namespace dropship::sim
