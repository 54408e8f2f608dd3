#pragma once
// Shipping on the simulator's consign page in a real hidden view (8 x 13, never shown), as the
// application does it: the view on the program's browser session, the page driver over Qt
// WebEngine, libcurl for the checks, both on one cookie store logged in to the simulator. The
// shipping runs on a job thread while this (the GUI) thread keeps its event loop going.

#include "../browser/on_job_thread.h"
#include "../sales/recording_notices.h"
#include "browser/browser_session.h"
#include "browser/web_browser_view.h"
#include "browser/web_page_driver.h"
#include "jobs/job_context.h"
#include "jobs/scaled_pacer.h"
#include "model/order_columns.h"
#include "model/order_list.h"
#include "shipping/consign_attempts.h"
#include "shipping/consign_shipping.h"
#include "sim/routes/consign_routes.h"
#include "sim/sim_server.h"
#include "text/gbk.h"
#include "web/cookie_store.h"
#include "web/http_client_curl.h"

#include <QTest>
#include <QWebEngineView>
#include <memory>

namespace dropship::test {

// Records every wait and waits it out scaled (scale 1: the real pacing).
class ScaledRecordingPacer : public Pacer {
  public:
    explicit ScaledRecordingPacer(double scale) : m_inner(scale) {}
    bool wait(std::chrono::milliseconds duration, std::stop_token stop) override {
        {
            std::lock_guard lock(m_mutex);
            m_waits.push_back(duration.count());
        }
        return m_inner.wait(duration, stop);
    }
    std::vector<long long> waits() const {
        std::lock_guard lock(m_mutex);
        return m_waits;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_waits.clear();
    }

  private:
    ScaledPacer m_inner;
    mutable std::mutex m_mutex;
    std::vector<long long> m_waits; // guarded by m_mutex
};

struct WebViewShipping {
    explicit WebViewShipping(double pacingScale) : pacer(pacingScale) {
        sim::installConsignRoutes(server, consign);
        server.start();
        session = std::make_unique<BrowserSession>(cookies);
        session->attach(view);
        view.resize(8, 13); // hidden, as 超文本浏览框2
        browserView = std::make_unique<WebBrowserView>(view);
    }
    ~WebViewShipping() { server.stop(); }

    // Logs the one cookie store in and waits until the browser has the session too.
    bool logIn() {
        http.httpRequest(server.origin("seller") + "/login", HttpMethod::Post, "user=seller&password=secret");
        bool synced = false;
        session->cookieBridge().whenBrowserSynced([&] { synced = true; });
        return QTest::qWaitFor([&] { return synced; }, 10000);
    }

    // A sales row and a purchase row to the same recipient, the purchase later.
    std::pair<RowId, RowId> addPair(const std::string& orderNumber, const std::string& waybill,
                                    const char* carrier = "圆通速递") {
        const RowId sale = sales.appendRow().id;
        sales.setCell(sale, SalesColumn::OrderNumber, orderNumber);
        sales.setCell(sale, SalesColumn::OrderTime, "2024-05-01 10:00:00");
        sales.setCell(sale, SalesColumn::Recipient, utf8ToGbk("张三"));
        sales.setCell(sale, SalesColumn::Mobile, "13800001111");
        const RowId purchase = purchases.appendRow().id;
        purchases.setCell(purchase, PurchaseColumn::OrderTime, "2024-05-02 10:00:00");
        purchases.setCell(purchase, PurchaseColumn::Recipient, utf8ToGbk("张*"));
        purchases.setCell(purchase, PurchaseColumn::Mobile, "138****1111");
        purchases.setCell(purchase, PurchaseColumn::WaybillNumber, waybill);
        purchases.setCell(purchase, PurchaseColumn::Carrier, utf8ToGbk(carrier));
        return {sale, purchase};
    }
    ShippingPair pairOf(RowId sale, RowId purchase) const {
        return {sale, purchase, sales.cell(sale, SalesColumn::OrderNumber),
                purchases.cell(purchase, PurchaseColumn::WaybillNumber),
                purchases.cell(purchase, PurchaseColumn::Carrier)};
    }
    JobContext context(JobGate& gate) {
        return JobContext(gate, notices, pacer, purchases, sales, {}, [this] { ++startEnabled; });
    }
    ConsignTools tools() {
        return {driver, *browserView, http, server.endpoints().consign, attempts, nullptr};
    }

    static CurlHttpClientOptions shortTimeouts() {
        CurlHttpClientOptions options;
        options.timeoutScale = 0.1;
        return options;
    }

    sim::ConsignSimState consign; // outlives the server, whose routes use it
    sim::SimServer server;
    CookieStore cookies;
    CurlHttpClient http{cookies, shortTimeouts()};
    std::unique_ptr<BrowserSession> session;
    QWebEngineView view;
    std::unique_ptr<WebBrowserView> browserView;
    WebPageDriver driver;
    OrderList sales{SalesColumn::Count};
    OrderList purchases{PurchaseColumn::Count};
    RecordingNotices notices;
    ScaledRecordingPacer pacer;
    ConsignAttemptCount attempts;
    std::atomic<int> startEnabled{0};
};

} // namespace dropship::test
