// A day of unattended runs, as the schedule makes them: every 30 minutes on a clock the test moves,
// 48 runs of the whole chain (sales fetch, address query, purchase fetch, details, batch shipping)
// against the simulator, whose orders come in, get their purchases and waybills, ship and leave the
// export as a shop's day goes. By the evening each order must be once in each list, shipped once,
// and a buyer's changed address must show in its row and in the activity log.

#include "app/chain_schedule.h"
#include "app/job_chain.h"
#include "app_test_support.h"
#include "clock/manual_clock.h"
#include "fake_shipping_browser.h"
#include "model/order_columns.h"
#include "sim/routes/consign_routes.h"
#include "sim/routes/purchase_routes.h"
#include "sim/routes/sales_routes.h"
#include "sim/sim_server.h"
#include "sim_desk.h"
#include "sim_log_in.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <map>
#include <set>

Q_DECLARE_METATYPE(dropship::JobOutcome)
Q_DECLARE_METATYPE(dropship::JobKind)

namespace dropship::test {

using namespace std::chrono_literals;

// One order of the day: it comes in at run `arrives`, its purchase is placed two runs later and the
// supplier's waybill shows two runs after that (never for some), then the batch run ships it and
// the export no longer lists it.
struct DayOrder {
    int arrives;
    std::string number;
    std::string recipient; // UTF-8
    std::string mobile;
    std::string address;
    bool waybillComes = true;
    bool recipientInExport = true;   // false: the address query fills it
    std::string boughtFor = address; // the address the purchase went to

    int purchased() const { return arrives + 2; }
    int waybillShows() const { return arrives + 4; }
    std::string purchaseNumber() const { return "77" + number; }
    std::string tradeId() const { return "9" + number; }
    std::string time(int minutes) const {
        const int total = arrives * 30 + minutes; // run 0 at midnight
        const QString text = QStringLiteral("2016-01-28 %1:%2:00")
                                 .arg(total / 60, 2, 10, QLatin1Char('0'))
                                 .arg(total % 60, 2, 10, QLatin1Char('0'));
        return text.toStdString();
    }
};

// The address query writes the address with the postcode after it; the export gives it without.
constexpr const char* kPostcode = "310012";

class ScheduledDayTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    ManualClock m_clock;
    sim::SalesSimState m_sales; // the states outlive the server, whose routes use them
    sim::PurchaseSimState m_purchases;
    sim::ConsignSimState m_consign;
    sim::SimServer m_server;

    // What the simulator shows before run `run`: the export lists the orders that came in and are
    // not shipped; the bought orders hold the purchases placed so far, their trace pages the
    // waybills that are out.
    void showTheMarketplaceAt(int run, std::vector<DayOrder>& orders) {
        std::set<std::string> shipped;
        for (const auto& shipment : m_consign.shipments())
            if (shipment.accepted)
                shipped.insert(shipment.orderNumber);
        std::vector<sim::SalesReportRow> waiting;
        std::vector<sim::SimBoughtOrder> bought;
        for (const DayOrder& order : orders) {
            if (order.arrives > run)
                continue;
            if (!shipped.contains(order.number))
                waiting.push_back({order.number, "", order.recipientInExport ? order.recipient : "",
                                   order.address, "", order.mobile, order.time(0), "商品" + order.number});
            m_sales.setAddress(
                order.number,
                {sim::SimAddress{order.recipient, order.address, kPostcode, order.mobile, ""}, std::nullopt});
            if (order.purchased() > run)
                continue;
            bought.push_back({order.purchaseNumber(),
                              order.time(65),
                              "采购" + order.number,
                              {{"查看物流", sim::logisticsOperationUrl(order.tradeId(), "77")}}});
            sim::SimTracePage trace{.address = order.boughtFor,
                                    .postcode = "310000",
                                    .name = order.recipient.substr(0, 3) + "*",
                                    .mobile = order.mobile.substr(0, 3) + "****" + order.mobile.substr(7),
                                    .mailNo = {},
                                    .cpName = {}};
            if (order.waybillComes && order.waybillShows() <= run) {
                trace.mailNo = "YT" + order.number;
                trace.cpName = "圆通速递";
            }
            m_purchases.setTracePage(order.tradeId(), trace);
        }
        m_sales.setReportRows(waiting);
        m_purchases.setBoughtOrders(bought);
    }

  private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        sim::installSalesRoutes(m_server, m_sales);
        sim::installPurchaseRoutes(m_server, m_purchases);
        sim::installConsignRoutes(m_server, m_consign);
        QVERIFY(m_server.start());
    }

    void aDayOfRunsEveryHalfHourLeavesEachOrderOnce() {
        std::vector<DayOrder> orders;
        for (int k = 0; k < 40; k += 3) {
            const std::string n = std::to_string(100 + k);
            orders.push_back({k, "1593000000000" + n, k % 2 ? "张三" : "王五", "13800000" + n,
                              "浙江省 杭州市 文三路" + n + "号"});
        }
        orders[2].waybillComes = false;      // its supplier never ships: the order waits all day
        orders[3].recipientInExport = false; // the address query completes it, once
        DayOrder& moved = orders[1];         // comes in at run 3; the buyer moves before it is bought
        DayOrder& paired = orders[2];        // comes in at run 6, bought at run 8; the buyer moves later
        constexpr int kMovedAt = 4;
        constexpr int kPairedMovedAt = 12;

        SimDesk desk(m_folder, m_server,
                     {.configure = [this](AppConfig& config) { config.clock = &m_clock; },
                      .beforeWindow =
                          [this](Application& app) {
                              useFakeShippingBrowser(app, m_consign, m_server.endpoints().consign);
                          },
                      .show = false});
        Application& app = desk.app();
        MainWindow& window = desk.window();
        QSignalSpy finished(&window.chain(), &JobChain::finished);
        child<QSpinBox>(window, QStringLiteral("scheduleMinutes"))->setValue(30);
        child<QCheckBox>(window, QStringLiteral("scheduleEnabled"))->setChecked(true);

        for (int run = 0; run < 48; ++run) {
            if (run == kMovedAt)
                moved.address = "上海市 浦东新区 世纪大道2号";
            if (run == kPairedMovedAt)
                paired.address = "江苏省 南京市 中山路8号";
            showTheMarketplaceAt(run, orders);
            m_clock.advance(30min);
            window.schedule().check();
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), run + 1, 30000);
            const JobOutcome outcome = finished.back()[0].value<JobOutcome>();
            QVERIFY2(
                outcome == JobOutcome::Done,
                qPrintable(QStringLiteral("run %1 ended as %2").arg(run).arg(static_cast<int>(outcome))));
        }

        // Each order once in each list.
        std::map<std::string, int> salesRows;
        for (int row = 0; row < window.sales().rowCount(); ++row)
            ++salesRows[window.sales().cell(row, SalesColumn::OrderNumber)];
        std::map<std::string, int> purchaseRows;
        for (int row = 0; row < window.purchases().rowCount(); ++row)
            ++purchaseRows[window.purchases().cell(row, PurchaseColumn::OrderNumber)];
        QCOMPARE(salesRows.size(), orders.size());
        QCOMPARE(purchaseRows.size(), orders.size());
        for (const DayOrder& order : orders) {
            QCOMPARE(salesRows[order.number], 1);
            QCOMPARE(purchaseRows[order.purchaseNumber()], 1);
        }
        const auto rowOf = [&](const std::string& number) {
            return window.sales().findRow(0, SalesColumn::OrderNumber, SalesColumn::OrderNumber,
                                          [&](std::string_view cell) { return cell == number; });
        };
        // Each order with a waybill shipped once, the other never.
        std::map<std::string, int> shipments;
        for (const auto& shipment : m_consign.shipments())
            ++shipments[shipment.orderNumber];
        for (const DayOrder& order : orders) {
            const auto cells = window.sales().rowCells(rowOf(order.number));
            std::string shown;
            for (const std::string& cell : cells)
                shown += gbkToUtf8(cell) + "|";
            QVERIFY2(shipments[order.number] == (order.waybillComes ? 1 : 0), shown.c_str());
        }

        // The changed addresses are in the rows and in the log, each told once; the order whose
        // purchase had gone to the old address is flagged, the other is not.
        QCOMPARE(fromGbk(window.sales().cell(rowOf(moved.number), SalesColumn::Address)),
                 QString::fromStdString(moved.address));
        QCOMPARE(fromGbk(window.sales().cell(rowOf(paired.number), SalesColumn::Address)),
                 QString::fromStdString(paired.address));
        QCOMPARE(fromGbk(window.sales().cell(rowOf(paired.number), SalesColumn::Status)),
                 QStringLiteral("收货地址已变更"));
        QVERIFY(!fromGbk(window.sales().cell(rowOf(moved.number), SalesColumn::Status))
                     .contains(QStringLiteral("收货地址已变更")));
        std::map<std::string, int> told;
        for (const CollectingActivity::Line& line : app.activity()->activityLines())
            ++told[line.text];
        QCOMPARE(told["订单 " + moved.number + " 的收货地址已变更"], 1);
        QCOMPARE(told["订单 " + paired.number + " 的收货地址已变更"], 1);
        int changes = 0;
        for (const auto& [text, count] : told)
            changes += text.ends_with("的收货地址已变更") ? count : 0;
        QCOMPARE(changes, 2);
        // The row the address query completed was asked for once; complete rows never.
        int addressRequests = 0;
        for (const sim::Request& request : m_server.requests())
            addressRequests += request.path == sim::kOrderAddressPath ? 1 : 0;
        QCOMPARE(addressRequests, 1);
        QCOMPARE(fromGbk(window.sales().cell(rowOf(orders[3].number), SalesColumn::Recipient)),
                 QString::fromStdString(orders[3].recipient));
        // A purchase's trace page is read until it shows the waybill; a complete row never again,
        // though every fetch merges its purchase.
        std::map<std::string, int> traceRequests;
        for (const sim::Request& request : m_server.requests())
            if (request.path == sim::kTracePath)
                ++traceRequests[request.queryParam("tId")];
        for (const DayOrder& order : orders) {
            const int runsAsked =
                order.waybillComes ? order.waybillShows() - order.purchased() + 1 : 48 - order.purchased();
            QCOMPARE(traceRequests[order.tradeId()], runsAsked);
        }
        // The query's address, the same as the export's but for its postcode, stays and was no change.
        QCOMPARE(fromGbk(window.sales().cell(rowOf(orders[3].number), SalesColumn::Address)),
                 QString::fromStdString(orders[3].address + kPostcode));
    }
};

} // namespace dropship::test

DROPSHIP_WINDOW_TEST_MAIN(dropship::test::ScheduledDayTest)
#include "scheduled_day_test.moc"
