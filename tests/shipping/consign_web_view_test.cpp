// shipOnConsignPage and the batch job in a real hidden view against the simulator's consign page.

#include "shipping/batch_shipping.h"
#include "web_view_shipping.h"

#include <QApplication>
#include <QStandardPaths>
#include <chrono>

namespace dropship::test {

using Layout = sim::ConsignSimState::Layout;
using Shipment = sim::ConsignSimState::Shipment;

// Each test gets a fresh WebViewShipping from init, logged in, and loses it in cleanup, so
// simulator state, pacer waits and the attempt counter never carry over between tests.
class ConsignWebViewTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<WebViewShipping> m_ship;

    // Runs shipOnConsignPage for one pair inside onJobThread, building the JobContext there from
    // the caller's gate so a test can request a stop on that gate, and returns the result.
    ShipResult ship(const ShippingPair& pair, JobGate& gate) {
        return onJobThread([&] {
            JobContext job = m_ship->context(gate);
            return shipOnConsignPage(job, m_ship->tools(), pair);
        });
    }

  private slots:
    void init() {
        // Pauses a tenth of the real ones; the page waits of the driver are real.
        m_ship = std::make_unique<WebViewShipping>(0.1);
        QVERIFY(m_ship->logIn());
    }
    void cleanup() { m_ship.reset(); }

    // The layout travels as an int column and is cast back to Layout in shipsInEveryLayout.
    void shipsInEveryLayout_data() {
        QTest::addColumn<int>("layout");
        QTest::newRow("new layout, link to the older one") << static_cast<int>(Layout::New);
        QTest::newRow("older layout already") << static_cast<int>(Layout::Old);
        QTest::newRow("form in a same-origin frame") << static_cast<int>(Layout::Framed);
    }
    void shipsInEveryLayout() {
        QFETCH(int, layout);
        m_ship->consign.setDefaultLayout(static_cast<Layout>(layout));
        // With the carrier name given, the expected shipment carries the code ZTO; the
        // two-argument addPair calls elsewhere expect YTO.
        const auto [sale, purchase] = m_ship->addPair("5001", "YT5001000001", "中通速递");
        JobGate gate;
        QCOMPARE(ship(m_ship->pairOf(sale, purchase), gate), ShipResult::Shipped);
        // A shipment lists order, carrier code, waybill and a flag that is true here and false for
        // an order the simulator refuses.
        QCOMPARE(m_ship->consign.shipments(), (std::vector<Shipment>{{"5001", "ZTO", "YT5001000001", true}}));
        // Sheet cells are read through gbkToUtf8 because the sheets hold GBK text.
        QCOMPARE(gbkToUtf8(m_ship->sales.cell(sale, SalesColumn::WaybillNumber)),
                 std::string("YT5001000001"));
        QCOMPARE(gbkToUtf8(m_ship->sales.cell(sale, SalesColumn::Carrier)), std::string("中通速递"));
        QCOMPARE(gbkToUtf8(m_ship->sales.cell(sale, SalesColumn::Status)), std::string("已匹配发货发功"));
        QCOMPARE(gbkToUtf8(m_ship->purchases.cell(purchase, PurchaseColumn::Status)),
                 std::string("已操作成功"));
        // Success on the first check.
        QCOMPARE(m_ship->pacer.waits(), (std::vector<long long>{2000, 1500}));
    }

    // The real page's button was pressed and the five checks never saw the shipment: unconfirmed.
    void fiveChecksWithoutTheShipment() {
        // Refusing the order lets the button press reach the simulator, which records the shipment
        // with its flag false, while the checks never report it.
        m_ship->consign.refuse("5002");
        const auto [sale, purchase] = m_ship->addPair("5002", "YT5002");
        JobGate gate;
        QCOMPARE(ship(m_ship->pairOf(sale, purchase), gate), ShipResult::Unconfirmed);
        QCOMPARE(m_ship->consign.shipments(), (std::vector<Shipment>{{"5002", "YTO", "YT5002", false}}));
        // One 2000 pause followed by one 1500 pause per check: five checks give five 1500 entries,
        // against one in the successful case.
        QCOMPARE(m_ship->pacer.waits(), (std::vector<long long>{2000, 1500, 1500, 1500, 1500, 1500}));
        QCOMPARE(gbkToUtf8(m_ship->sales.cell(sale, SalesColumn::Status)), std::string("已匹配发货待确认"));
        QCOMPARE(gbkToUtf8(m_ship->sales.cell(sale, SalesColumn::ShippingResult)), std::string("待确认"));
        // An unconfirmed shipment writes no waybill number to the sale and leaves the purchase
        // status empty.
        QCOMPARE(m_ship->sales.cell(sale, SalesColumn::WaybillNumber), std::string());
        QCOMPARE(m_ship->purchases.cell(purchase, PurchaseColumn::Status), std::string());
    }

    // A captcha page ends the whole job rather than the pair: the gate's stop is requested, one
    // reminder is shown, the start control is enabled again and neither sheet is written.
    void captchaEndsTheJob() {
        m_ship->consign.requireCaptcha("5003");
        const auto [sale, purchase] = m_ship->addPair("5003", "YT5003");
        JobGate gate;
        QCOMPARE(ship(m_ship->pairOf(sale, purchase), gate), ShipResult::JobEnded);
        QVERIFY(gate.stopRequested());
        QCOMPARE(m_ship->notices.reminders().size(), std::size_t(1));
        QCOMPARE(m_ship->startEnabled.load(), 1);
        QCOMPARE(m_ship->sales.cell(sale, SalesColumn::Status), std::string());
        QCOMPARE(m_ship->purchases.cell(purchase, PurchaseColumn::Status), std::string());
    }

    // An unknown carrier name is not attempted yet still counts as an attempt, and no page is
    // loaded at all.
    void unknownCarrierOpensNothingButCounts() {
        const auto [sale, purchase] = m_ship->addPair("5004", "YT5004", "某某快递");
        JobGate gate;
        QCOMPARE(ship(m_ship->pairOf(sale, purchase), gate), ShipResult::NotAttempted);
        QCOMPARE(m_ship->attempts.value(), 1LL);
        QCOMPARE(m_ship->consign.pageViews("5004"), 0);
        QVERIFY(m_ship->view.url().isEmpty());
    }

    // Ten unattempted pairs raise the attempt counter to 10 without any pause; the eleventh, a
    // real shipment, expects a 10000 pause ahead of the usual 2000 and 1500.
    void eleventhAttemptPausesFirst() {
        const auto [unknown, unknownPurchase] = m_ship->addPair("5005", "YT5005", "某某快递");
        JobGate gate;
        for (int attempt = 1; attempt <= 10; ++attempt)
            ship(m_ship->pairOf(unknown, unknownPurchase), gate);
        QVERIFY(m_ship->pacer.waits().empty());
        const auto [sale, purchase] = m_ship->addPair("5006", "YT5006");
        QCOMPARE(ship(m_ship->pairOf(sale, purchase), gate), ShipResult::Shipped);
        QCOMPARE(m_ship->pacer.waits(), (std::vector<long long>{10000, 2000, 1500}));
    }

    void stopDuringABrowserStep() {
        // The older layout has no "自己联系物流": the driver waits for it (8 s) when the stop comes.
        m_ship->consign.setDefaultLayout(Layout::Old);
        const auto [sale, purchase] = m_ship->addPair("5007", "YT5007");
        JobGate gate;
        // The stopper waits until the page has been viewed once, then another 500 ms, then stops
        // the gate; as a jthread it is joined when the test leaves scope.
        std::jthread stopper([&] {
            while (m_ship->consign.pageViews("5007") == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(500)); // past the 200 ms sleep
            gate.requestStop();
        });
        // Timing the call shows the stop cut the 8 s wait short: the whole call must take under 3
        // s.
        const auto started = std::chrono::steady_clock::now();
        QCOMPARE(ship(m_ship->pairOf(sale, purchase), gate), ShipResult::JobEnded);
        const auto took = std::chrono::steady_clock::now() - started;
        QVERIFY2(took < std::chrono::seconds(3), "the stop did not end the wait at once");
        // Lets pending events run before checking that no shipment reached the simulator.
        QTest::qWait(300);
        QVERIFY(m_ship->consign.shipments().empty());
        QCOMPARE(m_ship->consign.pageViews("5007"), 1); // no check
        QCOMPARE(m_ship->sales.cell(sale, SalesColumn::Status), std::string());
    }

    // The second purchase row copies every column of the first and differs only in its waybill
    // number, so one order has two candidate pairs.
    void anOrderPairedTwiceIsShippedOnce() {
        const auto [sale, first] = m_ship->addPair("5008", "YT5008A");
        const RowId second = m_ship->purchases.appendRow().id;
        for (int column = 0; column < PurchaseColumn::Count; ++column)
            m_ship->purchases.setCell(second, column, m_ship->purchases.cell(first, column));
        m_ship->purchases.setCell(second, PurchaseColumn::WaybillNumber, "YT5008B");
        JobGate gate;
        onJobThread([&] {
            JobContext job = m_ship->context(gate);
            const ConsignTools tools = m_ship->tools();
            // The batch job ships through the same shipOnConsignPage path; the order must be
            // shipped once with the first row's waybill, and the second row's status stays empty.
            batchShipJob(job, [&](const ShippingPair& pair) { return shipOnConsignPage(job, tools, pair); });
            return true;
        });
        QCOMPARE(m_ship->consign.shipments(), (std::vector<Shipment>{{"5008", "YTO", "YT5008A", true}}));
        QCOMPARE(m_ship->sales.cell(sale, SalesColumn::WaybillNumber), std::string("YT5008A"));
        QCOMPARE(m_ship->purchases.cell(second, PurchaseColumn::Status), std::string());
        // The closing notice counts one success and zero for every other outcome.
        QCOMPARE(m_ship->notices.informations(),
                 (std::vector<std::string>{
                     "发货完成\n发货成功 1 个，失败 0 个，待确认 0 个，发货记录中已发货 0 个，"
                     "没有匹配 0 个，已在别处发货 0 个，交易已关闭 0 个"}));
    }
};

} // namespace dropship::test

int main(int argc, char** argv) {
    // Qt honours this attribute only when it is set before the application object exists, so it
    // comes before QApplication.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Test mode sends standard locations to test paths, keeping the user's own data untouched.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    dropship::test::ConsignWebViewTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "consign_web_view_test.moc"
