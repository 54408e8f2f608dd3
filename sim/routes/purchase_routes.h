#pragma once
// The simulator's purchase-order endpoints, all behind the log-in session, all answering GBK:
//   POST /trade/itemlist/asyncBought.htm            bought orders (buyer trade host), JSON pages
//   GET  /trace/trace_detail.htm?tId=&userId=        a Taobao purchase's trace page (trace host)
//   GET  /order/buyer_order_list_for_tb.htm?page=    the 1688 order list with its pager (wholesale host)
//   GET  /order/unify_buyer_detail.htm?orderId=      a 1688 order's detail page
//   GET  /order/new_step_order_detail.htm?orderId=   the detail page of the newer order kind
// PurchaseSimState holds what they answer; tests change it while the server runs.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dropship::sim {

class SimServer;

// One bought order; texts are UTF-8.
struct SimBoughtOrder {
    std::string id{};
    std::string createTime{};
    std::string title{};
    struct Operation {
        std::string text{};
        std::string url{};
    };
    std::vector<Operation> operations{};
};

// A trace page; texts are UTF-8.
struct SimTracePage {
    std::string address{}; // the address block, written before the three spans
    std::string postcode{};
    std::string name{};   // as the supplier shows it, e.g. "张*"
    std::string mobile{}; // e.g. "138****1111"
    std::string mailNo{}; // empty: the waybill is not out yet (no mailNo / cpName script)
    std::string cpName{};
    bool hasAddress = true;                 // false: the page lacks the address block
    std::optional<std::string> rawAnswer{}; // GBK; served instead of the page when set
};

// One order of the 1688 list; texts are UTF-8.
struct SimWholesaleOrder {
    std::string orderNumber{}; // 16 digits on the real site
    std::string orderTime{};
};

// A 1688 detail page; texts are UTF-8.
struct SimWholesaleDetail {
    std::string name{};
    std::string address{};
    std::string mobile{}; // e.g. "86-13800001111"; may be empty
    std::string phone{};
    std::string billNo{};  // empty: not shipped yet
    std::string carrier{}; // shown as 请咨询&nbsp;<carrier>&nbsp;
    bool spans = true;     // the entries' values inside <span>
    bool newStep = false;  // the unify page answers "订单类型错误"; the new-step page has the data
};

class PurchaseSimState {
  public:
    void setBoughtOrders(std::vector<SimBoughtOrder> orders);
    // The GBK answer for one page instead of the orders (a log-in page, an empty answer, ...).
    void setBoughtPageAnswer(int page, std::optional<std::string> gbkAnswer);
    void setTracePage(const std::string& tradeId, SimTracePage page);
    void setWholesaleOrders(std::vector<SimWholesaleOrder> orders, int perPage = 5);
    // The GBK answer for one list page instead of the orders.
    void setWholesalePageAnswer(int page, std::optional<std::string> gbkAnswer);
    void setWholesaleDetail(const std::string& orderNumber, SimWholesaleDetail detail);

    // Used by the routes.
    std::string boughtPage(int page, int pageSize) const;
    std::optional<std::string> tracePage(const std::string& tradeId) const;
    std::string wholesalePage(int page) const;
    std::optional<std::string> wholesaleDetailPage(const std::string& orderNumber, bool newStepPage) const;

  private:
    mutable std::mutex m_mutex;
    std::vector<SimBoughtOrder> m_bought;                // guarded by m_mutex
    std::map<int, std::string> m_boughtAnswers;          // guarded by m_mutex
    std::map<std::string, SimTracePage> m_traces;        // guarded by m_mutex
    std::vector<SimWholesaleOrder> m_wholesale;          // guarded by m_mutex
    int m_wholesalePerPage = 5;                          // guarded by m_mutex
    std::map<int, std::string> m_wholesaleAnswers;       // guarded by m_mutex
    std::map<std::string, SimWholesaleDetail> m_details; // guarded by m_mutex
};

constexpr const char* kBoughtOrdersPath = "/trade/itemlist/asyncBought.htm";
constexpr const char* kTracePath = "/trace/trace_detail.htm";
constexpr const char* kWholesaleListPath = "/order/buyer_order_list_for_tb.htm";
constexpr const char* kUnifyDetailPath = "/order/unify_buyer_detail.htm";
constexpr const char* kNewStepDetailPath = "/order/new_step_order_detail.htm";

// A "查看物流" address as the marketplace writes it: trade_id, then seller_id as the last parameter.
std::string logisticsOperationUrl(const std::string& tradeId, const std::string& sellerId);

// state must outlive the server's use of the routes.
void installPurchaseRoutes(SimServer& server, PurchaseSimState& state);

// The demo's purchase routes: purchases whose recipients match some of the demo sales orders.
void addPurchaseRoutes(SimServer& server);

} // namespace dropship::sim
