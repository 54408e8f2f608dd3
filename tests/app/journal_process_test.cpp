// The shipping journal against what ends a program from outside, with the real programs: dropship-desk
// --run-chain batch-ship over list files of many orders, the simulator as a process of its own, and
// the program killed, stopped by a signal or started a second time on the same folder in the middle
// of its run. Afterwards the lists, the journal and the marketplace name the same waybill for every
// order, and the marketplace received no order twice.

#include "model/list_file.h"
#include "model/order_columns.h"
#include "model/order_list.h"
#include "shipping/shipping_journal.h"
#include "sim_process.h"
#include "text/gbk.h"
#include "web/cookie_store.h"
#include "web/http_client_curl.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <map>
#include <thread>

namespace dropship::test {

class JournalProcessTest : public QObject {
    Q_OBJECT

    SimProcess m_sim;
    QString m_simBase;
    QString m_consignOrigin;
    int m_nextOrder = 1;

    struct Order {
        std::string number;
        std::string waybill;
    };

    // The two list files of a shop with `count` sales, each paired with one purchase.
    std::vector<Order> writeLists(const QTemporaryDir& folder, int count) {
        OrderList sales(SalesColumn::Count);
        OrderList purchases(PurchaseColumn::Count);
        std::vector<Order> orders;
        for (int i = 0; i < count; ++i) {
            const int n = m_nextOrder++;
            const Order order{std::to_string(1594000000000000LL + n), "YT" + std::to_string(88000000 + n)};
            const std::string mobile = "1380000" + std::to_string(1000 + n);
            const RowId sale = sales.appendRow().id;
            sales.setCell(sale, SalesColumn::OrderTime, "2024-05-01 10:00:00");
            sales.setCell(sale, SalesColumn::OrderNumber, order.number);
            sales.setCell(sale, SalesColumn::Recipient, utf8ToGbk("张三"));
            sales.setCell(sale, SalesColumn::Mobile, mobile);
            const RowId purchase = purchases.appendRow().id;
            purchases.setCell(purchase, PurchaseColumn::OrderTime, "2024-05-02 10:00:00");
            purchases.setCell(purchase, PurchaseColumn::OrderNumber, "P" + order.number);
            purchases.setCell(purchase, PurchaseColumn::Recipient, utf8ToGbk("张*"));
            purchases.setCell(purchase, PurchaseColumn::Mobile, mobile);
            purchases.setCell(purchase, PurchaseColumn::WaybillNumber, order.waybill);
            purchases.setCell(purchase, PurchaseColumn::Carrier, utf8ToGbk("圆通速递"));
            orders.push_back(order);
        }
        const std::filesystem::path path = folder.path().toStdString();
        if (!saveList(sales, path / kSalesListFile).ok || !saveList(purchases, path / kPurchaseListFile).ok)
            qWarning("the list files could not be written");
        return orders;
    }

    QStringList deskArguments(const QString& pacing) const {
        return {QStringLiteral("--sim-origin-base"),
                m_simBase,
                QStringLiteral("--run-chain"),
                QStringLiteral("batch-ship"),
                QStringLiteral("--quit-when-done"),
                QStringLiteral("--sim-login"),
                QStringLiteral("demo:demo"),
                QStringLiteral("--pacing-scale"),
                pacing,
                QStringLiteral("-platform"),
                QStringLiteral("offscreen")};
    }

    // pacing: a run that others must meet in its middle goes slower than one only killed.
    void startDesk(QProcess& desk, const QTemporaryDir& folder,
                   const QString& pacing = QStringLiteral("0.05")) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
        desk.setProcessEnvironment(env);
        desk.setWorkingDirectory(folder.path());
        desk.start(QStringLiteral(DROPSHIP_DESK_PATH), deskArguments(pacing));
        QVERIFY(desk.waitForStarted());
    }

    // The exit status of a run to its end, -1 when it did not end normally within the time.
    static int finish(QProcess& desk, QString* errors = nullptr, int timeoutMs = 240000) {
        if (!desk.waitForFinished(timeoutMs)) {
            desk.kill();
            desk.waitForFinished();
            return -1;
        }
        if (errors)
            *errors = QString::fromUtf8(desk.readAllStandardError());
        return desk.exitStatus() == QProcess::NormalExit ? desk.exitCode() : -1;
    }

    // How many orders the journal holds shipped (0 while it does not exist).
    static int shippedInJournal(const QTemporaryDir& folder) {
        const std::filesystem::path file =
            std::filesystem::path(folder.path().toStdString()) / kShippingJournalFile;
        if (!std::filesystem::exists(file))
            return 0;
        std::string error;
        const auto journal = ShippingJournal::open(file, error);
        const auto entries = journal ? journal->entries() : std::nullopt;
        int shipped = 0;
        for (const JournalEntry& entry : entries ? *entries : std::vector<JournalEntry>())
            shipped += showsShipped(entry.outcome);
        return shipped;
    }

    // Waits until the journal holds at least `count` shipments (false when the program ended or
    // the time ran out first).
    static bool waitForShipments(QProcess& desk, const QTemporaryDir& folder, int count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (std::chrono::steady_clock::now() < deadline) {
            if (shippedInJournal(folder) >= count)
                return true;
            if (desk.state() == QProcess::NotRunning) {
                QFile log(
                    QDir(folder.path())
                        .filePath(QStringLiteral("活动记录-%1.log")
                                      .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));
                log.open(QIODevice::ReadOnly);
                qWarning("the program ended first: %s\n%s", desk.readAllStandardError().constData(),
                         log.readAll().constData());
                return false;
            }
            desk.waitForFinished(50);
        }
        return false;
    }

    // Twelve orders, and a program shipping them slowly enough to be met in the middle of its run:
    // returns once it has shipped the first `shipments` of them.
    std::vector<Order> shipSlowly(const QTemporaryDir& folder, QProcess& desk, int shipments) {
        const std::vector<Order> orders = writeLists(folder, 12);
        startDesk(desk, folder, QStringLiteral("0.3"));
        if (!waitForShipments(desk, folder, shipments))
            QTest::qFail("the run did not get to its first shipments", __FILE__, __LINE__);
        return orders;
    }

    // Every submission the simulator received, by order: its waybills in order.
    std::map<std::string, std::vector<std::string>> submissions() {
        CookieStore cookies;
        CurlHttpClient http(cookies);
        const Bytes answer = http.httpRequest(m_consignOrigin.toStdString() + "/sim/consign/submissions");
        std::map<std::string, std::vector<std::string>> byOrder;
        for (const QString& line : QString::fromStdString(answer).split(QLatin1Char('\n'))) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() == 4)
                byOrder[parts[0].toStdString()].push_back(
                    parts[2].toStdString() + (parts[3] == QStringLiteral("1") ? "" : " refused"));
        }
        return byOrder;
    }

    // The lists, the journal and the marketplace name each order's waybill, and the marketplace
    // received each order once.
    void expectOneTruth(const QTemporaryDir& folder, const std::vector<Order>& orders) {
        const std::filesystem::path path = folder.path().toStdString();
        OrderList sales(SalesColumn::Count);
        OrderList purchases(PurchaseColumn::Count);
        loadList(sales, path / kSalesListFile);
        loadList(purchases, path / kPurchaseListFile);
        std::map<std::string, std::string> inList;
        for (int row = 0; row < sales.rowCount(); ++row)
            inList[sales.cell(row, SalesColumn::OrderNumber)] = sales.cell(row, SalesColumn::WaybillNumber);
        std::map<std::string, std::string> purchaseStatus;
        for (int row = 0; row < purchases.rowCount(); ++row)
            purchaseStatus[purchases.cell(row, PurchaseColumn::WaybillNumber)] =
                gbkToUtf8(purchases.cell(row, PurchaseColumn::Status));
        std::string error;
        const auto journal = ShippingJournal::open(path / kShippingJournalFile, error);
        QVERIFY2(journal, error.c_str());
        const std::map<std::string, std::vector<std::string>> received = submissions();
        for (const Order& order : orders) {
            const QByteArray which = QByteArray::fromStdString(order.number);
            QVERIFY2(inList[order.number] == order.waybill, which.constData());
            QVERIFY2(purchaseStatus[order.waybill] == "已操作成功", which.constData());
            JournalEntry deciding;
            QVERIFY2(journal->standing(order.number, &deciding) == OrderStanding::Shipped, which.constData());
            QVERIFY2(deciding.shippedWaybill() == order.waybill, which.constData());
            const auto found = received.find(order.number);
            QVERIFY2(found != received.end() && found->second == std::vector<std::string>{order.waybill},
                     which.constData());
        }
    }

  private slots:
    void initTestCase() {
        QString printed;
        QVERIFY2(m_sim.start(printed), qPrintable(printed));
        m_simBase = m_sim.base();
        m_consignOrigin = m_sim.origin(QStringLiteral("consign"));
        QVERIFY2(!m_consignOrigin.isEmpty(), qPrintable(printed));
    }

    // Killed (SIGKILL) after the 5th, the 17th and the 31st shipment of 40, then started again
    // each time: the last run ends done, and every shipped order's waybill is in its sales row.
    void killedThreeTimesThenRestarted() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::vector<Order> orders = writeLists(folder, 40);
        for (const int killAfter : {5, 17, 31}) {
            QProcess desk;
            startDesk(desk, folder);
            QVERIFY2(waitForShipments(desk, folder, killAfter), qPrintable(QString::number(killAfter)));
            desk.kill();
            QVERIFY(desk.waitForFinished());
        }
        QProcess last;
        startDesk(last, folder); // the lock the killed program left does not hold it back
        QString errors;
        const int status = finish(last, &errors);
        QVERIFY2(status == 0, qPrintable(QStringLiteral("status %1: %2").arg(status).arg(errors)));
        expectOneTruth(folder, orders);
    }

    // A second program on the same folder while the first ships: it exits at once with status 8,
    // touching nothing; the first ships every order once.
    void aSecondProgramOnTheFolderIsRefused() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess first;
        const std::vector<Order> orders = shipSlowly(folder, first, 1);
        if (QTest::currentTestFailed())
            return;
        QProcess second;
        startDesk(second, folder);
        QString refusal;
        const int refused = finish(second, &refusal, 60000);
        QVERIFY2(refused == 8, qPrintable(QStringLiteral("status %1: %2").arg(refused).arg(refusal)));
        QVERIFY2(refusal.contains(QStringLiteral("已被另一个正在运行的 dropship-desk 使用")),
                 qPrintable(refusal));
        QVERIFY(refusal.contains(QStringLiteral("(exit status 8)")));
        QString errors;
        const int status = finish(first, &errors);
        QVERIFY2(status == 0, qPrintable(QStringLiteral("status %1: %2").arg(status).arg(errors)));
        expectOneTruth(folder, orders);
    }

    // SIGTERM in the middle of the run: the run ends as stopped (6) with its exit line and its
    // lists saved; the next run ships the rest.
    void aTerminationSignalStopsTheRun() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess desk;
        const std::vector<Order> orders = shipSlowly(folder, desk, 2);
        if (QTest::currentTestFailed())
            return;
        desk.terminate();
        QString errors;
        QCOMPARE(finish(desk, &errors, 60000), 6);
        QVERIFY2(errors.contains(QStringLiteral("(exit status 6)")), qPrintable(errors));
        // What it shipped is in the saved list, not only in the journal.
        OrderList sales(SalesColumn::Count);
        loadList(sales, std::filesystem::path(folder.path().toStdString()) / kSalesListFile);
        int inList = 0;
        for (int row = 0; row < sales.rowCount(); ++row)
            inList += !sales.cell(row, SalesColumn::WaybillNumber).empty();
        QVERIFY2(inList >= 2, qPrintable(QString::number(inList)));
        QProcess again;
        startDesk(again, folder);
        const int status = finish(again, &errors);
        QVERIFY2(status == 0, qPrintable(QStringLiteral("status %1: %2").arg(status).arg(errors)));
        expectOneTruth(folder, orders);
    }
};

} // namespace dropship::test

QTEST_GUILESS_MAIN(dropship::test::JournalProcessTest)
#include "journal_process_test.moc"
