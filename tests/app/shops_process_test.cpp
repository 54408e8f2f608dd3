// Shops run by the real program, each a process of its own: a shop logged in once stays logged in
// for the next start and its unattended run, two shops with two accounts run their whole loops at
// the same time against one simulator without touching each other's orders or cookies, and the
// summary across shops prints their figures.

#include "model/list_file.h"
#include "model/order_columns.h"
#include "model/order_list.h"
#include "shipping/shipping_journal.h"
#include "shops/cookie_file.h"
#include "shops/last_run.h"
#include "shops/shop_account.h"
#include "shops/shop_files.h"
#include "sim/routes/consign_routes.h"
#include "sim/routes/purchase_routes.h"
#include "sim/routes/sales_routes.h"
#include "sim/sim_server.h"
#include "sim_process.h"
#include "text/gbk.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace dropship::test {

namespace {

// Runs the real program as separate processes against a simulator and checks what it leaves behind
// in each shop folder: cookies, account, last-run record, lists, and the shipments the simulator
// received. The first test uses the simulator process started once by initTestCase. The other
// simulator tests run their own in-process SimServer whose shop states (built by SimShop) and
// recorded requests they inspect after the programs exit. Every program goes through startDesk,
// which points XDG_CONFIG_HOME at one temporary folder and drops DROPSHIP_WORKDIR unless a test
// passes it back, and finish, which turns a timeout or crash into -1.
std::filesystem::path path(const QTemporaryDir& folder) {
    return folder.path().toStdString();
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, so cookiesIn
// then finds no cookies.
std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keys are "name@domain", e.g. "cookie2@.sim.localhost"; a later cookie with the same name and
// domain overwrites an earlier one.
std::map<std::string, std::string> cookiesIn(const std::filesystem::path& folder) {
    std::map<std::string, std::string> byName;
    for (const Cookie& cookie : cookiesFromFileText(fileText(ShopFiles(folder).cookieFile())))
        byName[cookie.name + "@" + cookie.domain] = cookie.value;
    return byName;
}

// One shop of the simulator: its orders, the purchases that went to the same buyers, its consign
// page. Orders and waybills differ from shop to shop by their first digits.
struct SimShop {
    // The simulator log-in name; every shop's password is "pw", as the tests pass it to
    // --sim-login.
    std::string account;
    // orders[i] and waybills[i] belong to the same buyer; the tests pair them by index into the
    // expected order-to-waybill map.
    std::vector<std::string> orders;
    std::vector<std::string> waybills;
    // The routes installed below read these states, so a SimShop must outlive the server's
    // running; the tests stop the server first.
    sim::SalesSimState sales;
    sim::PurchaseSimState purchases;
    sim::ConsignSimState consign;

    SimShop(sim::SimServer& server, std::string name, int prefix) : account(std::move(name)) {
        std::vector<sim::SalesReportRow> rows;
        std::vector<sim::SimBoughtOrder> bought;
        const char* buyers[] = {"张三", "李四", "王五"};
        for (int i = 0; i < 3; ++i) {
            // For prefix 1 and i = 0 the order is "1593000000000001", the trade
            // "1016012812000001", the mobile "13800001110" and the waybill "YT188001234560"; the
            // leading prefix keeps two shops' numbers apart.
            const std::string order = std::to_string(prefix) + "59300000000000" + std::to_string(i + 1);
            const std::string trade = std::to_string(prefix) + "01601281200000" + std::to_string(i + 1);
            const std::string mobile = "1380000" + std::to_string(prefix) + "11" + std::to_string(i);
            orders.push_back(order);
            waybills.push_back("YT" + std::to_string(prefix) + "8800123456" + std::to_string(i));
            rows.push_back({order, "", buyers[i], "浙江省 杭州市 西湖区 文三路1号", "", mobile,
                            "2016-01-28 09:05:07", "T恤"});
            bought.push_back({trade,
                              "2016-01-28 12:01:10",
                              "T恤",
                              {{"查看物流", sim::logisticsOperationUrl(trade, "2200001111")}}});
            // The trace page masks the buyer as the marketplace shows it: each Chinese name is
            // three UTF-8 bytes per character, so substr(0, 3) keeps the first character ("张*"),
            // and "13800001110" becomes "138****1110". Its mailNo is the waybill pushed just
            // above, linking this purchase to that waybill.
            purchases.setTracePage(trade, {.address = "浙江省 杭州市 西湖区 文三路1号",
                                           .postcode = "310000",
                                           .name = std::string(buyers[i]).substr(0, 3) + "*",
                                           .mobile = mobile.substr(0, 3) + "****" + mobile.substr(7),
                                           .mailNo = waybills.back(),
                                           .cpName = "圆通速递"});
        }
        sales.setReportRows(rows);
        purchases.setBoughtOrders(bought);
        // The account exists on the server before its routes are installed.
        server.addAccount(account, "pw");
        // Lives until the constructor ends, so it spans all three installs.
        sim::AccountRoutes own(server, account);
        sim::installSalesRoutes(server, sales);
        sim::installPurchaseRoutes(server, purchases);
        sim::installConsignRoutes(server, consign);
    }
};

} // namespace

class ShopsProcessTest : public QObject {
    Q_OBJECT

    SimProcess m_sim;
    // The value the simulator process printed after --sim-origin-base, read once in initTestCase.
    QString m_simBase;
    QTemporaryDir m_config; // the user's configuration folder of every program started here

    // Runs the program with args in workingDirectory; environment additions in env.
    int runDesk(const QStringList& args, QString* errors = nullptr,
                const QString& workingDirectory = QString(), const QMap<QString, QString>& env = {},
                QString* output = nullptr) {
        // Starts and waits in one call; the exit status follows finish's rules.
        QProcess desk;
        startDesk(desk, args, workingDirectory, env);
        return finish(desk, errors, output);
    }

    void startDesk(QProcess& desk, const QStringList& args, const QString& workingDirectory = QString(),
                   const QMap<QString, QString>& env = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Keeps every program's configuration in the test's temporary folder rather than the
        // user's.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        // A DROPSHIP_WORKDIR from the test's own environment must not pick the shop; the env
        // additions are applied after this, so a test can still set it.
        environment.remove(QStringLiteral("DROPSHIP_WORKDIR"));
        for (auto it = env.begin(); it != env.end(); ++it)
            environment.insert(it.key(), it.value());
        desk.setProcessEnvironment(environment);
        // Without a working directory the program starts in the configuration folder.
        desk.setWorkingDirectory(workingDirectory.isEmpty() ? m_config.path() : workingDirectory);
        desk.start(QStringLiteral(DROPSHIP_DESK_PATH), args);
        // A failed start marks the test failed and returns from startDesk only.
        QVERIFY(desk.waitForStarted());
    }

    static int finish(QProcess& desk, QString* errors = nullptr, QString* output = nullptr) {
        // Allows up to 240 s; on timeout the process is killed and -1 returned without reading its
        // output.
        if (!desk.waitForFinished(240000)) {
            desk.kill();
            desk.waitForFinished();
            return -1;
        }
        if (errors)
            *errors = QString::fromUtf8(desk.readAllStandardError());
        if (output)
            *output = QString::fromUtf8(desk.readAllStandardOutput());
        // A crash also gives -1. Codes the tests expect: 0 done, 2 a bad folder or no folders, 3 a
        // shop that needs a log-in, 7 a summary naming a missing folder.
        return desk.exitStatus() == QProcess::NormalExit ? desk.exitCode() : -1;
    }

    // Qt's offscreen platform lets the window run with no display.
    static QStringList offscreen() { return {QStringLiteral("-platform"), QStringLiteral("offscreen")}; }

  private slots:
    void initTestCase() {
        QString printed;
        // On failure the message shows whatever the simulator printed.
        QVERIFY2(m_sim.start(printed), qPrintable(printed));
        m_simBase = m_sim.base();
    }

    // Logged in once (the simulator's sign-on, as a person's log-in would leave it), the shop is
    // still logged in when the program starts again: an unattended run then needs nobody, the same
    // session goes on, and the run is recorded in the shop.
    void aShopLoggedInOnceStaysLoggedInAcrossStarts() {
        QTemporaryDir shop;
        QTemporaryDir elsewhere; // the programs start outside the shop: --shop and DROPSHIP_WORKDIR name it
        QString errors;
        // First start: --sim-login signs on as demo, and only the sales-fetch chain runs.
        int status =
            runDesk(QStringList{QStringLiteral("--shop"), shop.path(), QStringLiteral("--sim-origin-base"),
                                m_simBase, QStringLiteral("--run-chain"), QStringLiteral("sales-fetch"),
                                QStringLiteral("--quit-when-done"), QStringLiteral("--sim-login"),
                                QStringLiteral("demo:demo")} +
                        offscreen(),
                    &errors, elsewhere.path());
        QVERIFY2(status == 0, qPrintable(QStringLiteral("status %1: %2").arg(status).arg(errors)));
        const ShopFiles files(path(shop));
        const std::map<std::string, std::string> first = cookiesIn(path(shop));
        // An absent cookie gives an empty session rather than an exception from at(), so the
        // failure prints the cookie file.
        const std::string session =
            first.count("cookie2@.sim.localhost") ? first.at("cookie2@.sim.localhost") : "";
        QVERIFY2(!session.empty(), fileText(files.cookieFile()).c_str());
        struct stat info {};
        QCOMPARE(::stat(files.cookieFile().c_str(), &info), 0);
        // The cookie file must be readable and writable by its owner only.
        QCOMPARE(info.st_mode & 0777, 0600u);
        QCOMPARE(readShopAccount(files.accountFile()), std::string("demo"));
        // Nothing is written in the working directory; the shop is found through --shop alone.
        QVERIFY(QDir(elsewhere.path()).isEmpty());

        // No --sim-login: nobody signs on. A second of waiting would be enough to fail it.
        status =
            runDesk(QStringList{QStringLiteral("--sim-origin-base"), m_simBase, QStringLiteral("--run-chain"),
                                QStringLiteral("address-query"), QStringLiteral("--quit-when-done"),
                                QStringLiteral("--login-timeout"), QStringLiteral("1")} +
                        offscreen(),
                    &errors, elsewhere.path(), {{QStringLiteral("DROPSHIP_WORKDIR"), shop.path()}});
        QVERIFY2(status == 0, qPrintable(QStringLiteral("status %1: %2").arg(status).arg(errors)));
        // The cookie value is unchanged, so the second run carried on with the first run's session
        // instead of signing on again.
        QCOMPARE(cookiesIn(path(shop)).at("cookie2@.sim.localhost"), session);
        const auto run = readLastRun(files.lastRunFile());
        QVERIFY(run);
        // The record holds the mode flag the run was started with, its exit status and when it
        // ended.
        QCOMPARE(run->how, std::string("--run-chain"));
        QCOMPARE(run->exitStatus, std::optional<int>(0));
        QVERIFY(!run->ended.empty());
        OrderList sales(SalesColumn::Count);
        loadList(sales, path(shop) / kSalesListFile);
        QVERIFY(sales.rowCount() > 0);
        for (int row = 0; row < sales.rowCount(); ++row) // the address query ran on the session
            QVERIFY2(!sales.cell(row, SalesColumn::Recipient).empty(), qPrintable(QString::number(row)));
        QVERIFY(QDir(elsewhere.path()).isEmpty());

        // A shop never logged in waits for a person, and says so with its exit status.
        QTemporaryDir fresh;
        // A fresh folder with no log-in and a one-second wait must end with status 3.
        status =
            runDesk(QStringList{QStringLiteral("--shop"), fresh.path(), QStringLiteral("--sim-origin-base"),
                                m_simBase, QStringLiteral("--run-chain"), QStringLiteral("sales-fetch"),
                                QStringLiteral("--quit-when-done"), QStringLiteral("--login-timeout"),
                                QStringLiteral("1")} +
                        offscreen(),
                    &errors);
        QCOMPARE(status, 3);
        // readLastRun is dereferenced directly: a failed run must still leave its record.
        QCOMPARE(readLastRun(ShopFiles(path(fresh)).lastRunFile())->exitStatus, std::optional<int>(3));
    }

    void aShopFolderThatIsNotThereStartsNothing() {
        QTemporaryDir root;
        // A path inside a real temporary folder that was never created.
        const QString missing = root.filePath(QStringLiteral("typo"));
        QString errors;
        QCOMPARE(runDesk(QStringList{QStringLiteral("--shop"), missing, QStringLiteral("--run-chain"),
                                     QStringLiteral("--quit-when-done")} +
                             offscreen(),
                         &errors),
                 2);
        QVERIFY2(errors.contains(missing), qPrintable(errors));
        // The program must not create the folder it was named.
        QVERIFY(!QFileInfo::exists(missing));
    }

    // Two shops, two accounts, one simulator: both programs run the whole loop at the same time.
    // Each ships its own orders only, and neither carries the other's session.
    void twoShopsRunTheirWholeLoopsAtTheSameTime() {
        // An in-process server, so its recorded requests and each shop's consign state can be read
        // after the programs exit.
        sim::SimServer server;
        SimShop shopA(server, "shopa", 1);
        SimShop shopB(server, "shopb", 2);
        // Scope guards and locals are destroyed in reverse order, so this stop runs before shopB
        // and shopA go.
        const auto stopFirst = qScopeGuard([&] { server.stop(); }); // the routes use the shops' states
        QVERIFY(server.start());
        // The host matches the ".sim.localhost" cookie domain the checks below look up.
        const QString base = QStringLiteral("http://sim.localhost:%1").arg(server.port());
        QTemporaryDir folderA;
        QTemporaryDir folderB;
        // No chain name follows --run-chain here, unlike the first test's sales-fetch.
        const auto args = [&](const QTemporaryDir& folder, const SimShop& shop) {
            return QStringList{QStringLiteral("--shop"),
                               folder.path(),
                               QStringLiteral("--sim-origin-base"),
                               base,
                               QStringLiteral("--run-chain"),
                               QStringLiteral("--quit-when-done"),
                               QStringLiteral("--sim-login"),
                               QString::fromStdString(shop.account + ":pw"),
                               QStringLiteral("--pacing-scale"),
                               QStringLiteral("0.05")} +
                   offscreen();
        };
        QProcess deskA;
        QProcess deskB;
        // Both programs are started before either is waited for, so they run at the same time.
        startDesk(deskA, args(folderA, shopA));
        startDesk(deskB, args(folderB, shopB));
        QString errorsA;
        QString errorsB;
        // B keeps running while A is awaited; each gets its own 240 s in finish.
        const int statusA = finish(deskA, &errorsA);
        const int statusB = finish(deskB, &errorsB);
        QVERIFY2(statusA == 0, qPrintable(QStringLiteral("A: status %1: %2").arg(statusA).arg(errorsA)));
        QVERIFY2(statusB == 0, qPrintable(QStringLiteral("B: status %1: %2").arg(statusB).arg(errorsB)));

        std::map<std::string, std::string> tokenOwner;
        for (const auto& [folder, shop] : {std::pair{&folderA, &shopA}, std::pair{&folderB, &shopB}}) {
            const QByteArray which = QByteArray::fromStdString(shop->account);
            // The marketplace received exactly this shop's orders, each once, under its account.
            std::map<std::string, std::string> expected;
            for (std::size_t i = 0; i < shop->orders.size(); ++i)
                expected[shop->orders[i]] = shop->waybills[i];
            std::map<std::string, std::string> received;
            for (const sim::ConsignSimState::Shipment& shipment : shop->consign.shipments()) {
                // An order shipped twice fails here, naming the order.
                QVERIFY2(!received.contains(shipment.orderNumber), shipment.orderNumber.c_str());
                received[shipment.orderNumber] = shipment.waybill;
            }
            // Equality also proves none of the other shop's orders reached this shop's consign
            // page.
            QVERIFY2(received == expected, which.constData());
            // The lists hold this shop's orders only, shipped with their waybills.
            OrderList sales(SalesColumn::Count);
            loadList(sales, path(*folder) / kSalesListFile);
            std::map<std::string, std::string> listed;
            for (int row = 0; row < sales.rowCount(); ++row)
                listed[sales.cell(row, SalesColumn::OrderNumber)] =
                    sales.cell(row, SalesColumn::WaybillNumber);
            // The sales list holds each order with the waybill it was shipped with, nothing more.
            QVERIFY2(listed == expected, which.constData());
            // Its session is its own account's, kept in its own folder.
            const std::map<std::string, std::string> cookies = cookiesIn(path(*folder));
            QCOMPARE(cookies.at("_nk_@.sim.localhost"), shop->account);
            const std::string token = cookies.at("cookie2@.sim.localhost");
            sim::Request carrying;
            carrying.headers = {{"Cookie", "cookie2=" + token}};
            // The server maps the saved token back to the same account it was issued to.
            QCOMPARE(server.accountOf(carrying), shop->account);
            tokenOwner[token] = shop->account;
            QCOMPARE(readShopAccount(ShopFiles(path(*folder)).accountFile()), shop->account);
        }
        // Two entries mean two different tokens; a shared session would collapse them into one.
        QCOMPARE(tokenOwner.size(), std::size_t(2));
        // No request for an order carried the other shop's session.
        std::map<std::string, std::string> orderOwner;
        for (const SimShop* shop : {&shopA, &shopB})
            for (const std::string& order : shop->orders)
                orderOwner[order] = shop->account;
        int orderRequests = 0;
        for (const sim::Request& request : server.requests()) {
            const std::string token = request.cookie("cookie2");
            // A request names its order in the query or the form; requests naming no known sales
            // order are skipped.
            std::string order = request.queryParam("trade_id");
            if (order.empty())
                order = request.formParam("trade_id");
            if (order.empty() || !orderOwner.contains(order))
                continue;
            ++orderRequests;
            // A request with no cookie2 gives a token absent from tokenOwner and fails too.
            QVERIFY2(tokenOwner.contains(token) && tokenOwner.at(token) == orderOwner.at(order),
                     (request.target + " " + token).c_str());
        }
        // Three orders per shop, two shops: at least one order request each.
        QVERIFY(orderRequests >= 6);
    }

    // The script a timer runs: every shop in turn, a line per shop that says what it needs, the
    // summary, and a failed status when any shop needs a person.
    void theShopsRunInTurnFromOneScript() {
        sim::SimServer server;
        // Prefix 3 keeps these numbers apart from other tests' shops.
        SimShop own(server, "shopa", 3);
        const auto stopFirst = qScopeGuard([&] { server.stop(); });
        QVERIFY(server.start());
        const QString base = QStringLiteral("http://sim.localhost:%1").arg(server.port());
        QTemporaryDir root;
        const QString loggedIn = root.filePath(QStringLiteral("甲店"));
        const QString never = root.filePath(QStringLiteral("乙店"));
        const QString inUse = root.filePath(QStringLiteral("丙店"));
        for (const QString& folder : {loggedIn, never, inUse})
            QVERIFY(QDir().mkpath(folder));
        QString errors;
        // Logged in once, as its owner would in its window; nothing shipped yet.
        int status =
            runDesk(QStringList{QStringLiteral("--shop"), loggedIn, QStringLiteral("--sim-origin-base"), base,
                                QStringLiteral("--run-chain"), QStringLiteral("sales-fetch"),
                                QStringLiteral("--quit-when-done"), QStringLiteral("--sim-login"),
                                QStringLiteral("shopa:pw")} +
                        offscreen(),
                    &errors);
        QVERIFY2(status == 0, qPrintable(errors));
        QVERIFY(own.consign.shipments().empty());
        // Holding the lock file the program's window would hold makes the script find this shop in
        // use.
        QLockFile held(inUse + QStringLiteral("/.dropship-desk.lock")); // its window is open
        QVERIFY(held.tryLock());

        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        // Tells the script which program to run and the options it adds to each run.
        environment.insert(QStringLiteral("DROPSHIP_DESK"), QStringLiteral(DROPSHIP_DESK_PATH));
        environment.insert(QStringLiteral("DROPSHIP_DESK_OPTIONS"),
                           QStringLiteral("--sim-origin-base %1 --pacing-scale 0.05").arg(base));
        environment.insert(QStringLiteral("DROPSHIP_SHOPS"), root.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("LC_ALL"),
                           QStringLiteral("C.UTF-8")); // the folders in code point order
        script.setProcessEnvironment(environment);
        script.start(QStringLiteral(DROPSHIP_RUN_SHOPS_PATH), {});
        QVERIFY(script.waitForStarted());
        QVERIFY(script.waitForFinished(300000));
        const QString output = QString::fromUtf8(script.readAllStandardOutput());
        errors = QString::fromUtf8(script.readAllStandardError());
        // Exit code 1 because at least one shop did not finish.
        QCOMPARE(script.exitCode(), 1);
        const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
        const QStringList told = lines.filter(QStringLiteral("run-shops: "));
        // The run lines follow code point order: 丙 (U+4E19) before 乙 (U+4E59) before 甲 (U+7532).
        // The shop in use reports exit 8, the never-logged-in shop exit 3.
        QCOMPARE(
            told,
            (QStringList{
                QStringLiteral("run-shops: %1: exit 8: 另一个程序正在使用这个店铺，这次没有运行").arg(inUse),
                QStringLiteral("run-shops: %1: exit 3: 需要登录：打开这个店铺的窗口登录一次").arg(never),
                QStringLiteral("run-shops: %1: exit 0: 完成").arg(loggedIn)}));
        // The shop logged in before ran the whole loop on its saved session and shipped its orders.
        QCOMPARE(own.consign.shipments().size(), own.orders.size());
        // The summary follows, one line per shop, in the same order.
        const qsizetype header = lines.indexOf(lines.filter(QStringLiteral("今日发货")).value(0));
        QVERIFY2(header >= 0, qPrintable(output));
        // The header plus three shop lines, and the summary is last in the output.
        QCOMPARE(lines.size(), header + 4);
        // The first two columns are the folder's name and the account.
        QCOMPARE(lines[header + 3].split(u' ', Qt::SkipEmptyParts).mid(0, 2),
                 (QStringList{QStringLiteral("甲店"), QStringLiteral("shopa")}));
        // The sixth column, the shipped count, is 3 for this shop.
        QCOMPARE(lines[header + 3].split(u' ', Qt::SkipEmptyParts).value(5),
                 QString::number(own.orders.size()));
        QVERIFY2(lines[header + 2].startsWith(QStringLiteral("乙店  （未登录过）")),
                 qPrintable(lines[header + 2]));

        // Named on its command line, it runs those shops only.
        script.setProcessEnvironment(environment);
        // The same QProcess is reused; with only the in-use shop named, one run line appears and,
        // the lock still held, the exit code is again 1.
        script.start(QStringLiteral(DROPSHIP_RUN_SHOPS_PATH), {inUse});
        QVERIFY(script.waitForFinished(120000));
        QCOMPARE(QString::fromUtf8(script.readAllStandardOutput()).count(QStringLiteral("run-shops: ")), 1);
        QCOMPARE(script.exitCode(), 1);
    }

    // Three shops prepared as their programs leave them: the summary prints each one's figures,
    // as a table and as JSON, and reads a folder that is not there as such.
    void theSummaryPrintsEachShopsFigures() {
        QTemporaryDir root;
        const std::filesystem::path shops = path(root);
        const std::filesystem::path a = shops / "甲店";
        const std::filesystem::path b = shops / "乙店";
        const std::filesystem::path c = shops / "丙店";
        for (const auto& folder : {a, b, c})
            std::filesystem::create_directories(folder);
        {
            std::string error;
            // The block closes the journal before the program reads it. Shop a gets two shipped
            // attempts, one refused and one unconfirmed, which the summary reports as 2, 1 and 1.
            const auto journal = ShippingJournal::open(a / kShippingJournalFile, error);
            QVERIFY2(journal, error.c_str());
            for (const auto& [order, outcome] :
                 {std::pair{"1", AttemptOutcome::Shipped}, std::pair{"2", AttemptOutcome::Shipped},
                  std::pair{"3", AttemptOutcome::Refused}, std::pair{"4", AttemptOutcome::Unconfirmed}}) {
                const auto id = journal->begin({order, "r", "P", "W", "C", "YTO"});
                QVERIFY(id && journal->finish(*id, outcome));
            }
        }
        // An empty string means success, for these three writers alike.
        QCOMPARE(ensureOwnerOnlyFolder(ShopFiles(a).stateFolder()), std::string());
        QCOMPARE(writeShopAccount(ShopFiles(a).accountFile(), "甲店主"), std::string());
        // Shop a's last run ended with exit status 4 and a message.
        QCOMPARE(writeLastRun(ShopFiles(a).lastRunFile(),
                              {"2024-05-10 09:00:00", "2024-05-10 09:04:10", "--run-chain", 4, "登录已失效"}),
                 std::string());
        // Shop c has one sales row and no waybill, which the summary counts as one unmatched
        // order; the recipient is stored GBK-encoded, as the list keeps it.
        OrderList sales(SalesColumn::Count);
        const RowId waiting = sales.appendRow().id;
        sales.setCell(waiting, SalesColumn::OrderNumber, "77");
        sales.setCell(waiting, SalesColumn::OrderTime, "2024-05-09 10:00:00");
        sales.setCell(waiting, SalesColumn::Recipient, utf8ToGbk("李四"));
        sales.setCell(waiting, SalesColumn::Mobile, "13800002222");
        QVERIFY(saveList(sales, c / kSalesListFile).ok);

        // The summary lists shops in the order named here, not in code point order.
        const QStringList folders{QString::fromStdString(a.string()), QString::fromStdString(b.string()),
                                  QString::fromStdString(c.string())};
        QString output;
        QString errors;
        QCOMPARE(runDesk(QStringList{QStringLiteral("--summary")} + folders, &errors, {}, {}, &output), 0);
        const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        // Shop a: folder, account, the last run's end date and time, exit status 4, then 2
        // shipped, 1 failed, 1 held and 0 unmatched.
        QCOMPARE(lines[1].split(u' ', Qt::SkipEmptyParts).mid(0, 9),
                 (QStringList{QStringLiteral("甲店"), QStringLiteral("甲店主"), QStringLiteral("2024-05-10"),
                              QStringLiteral("09:04:10"), QStringLiteral("4"), QStringLiteral("2"),
                              QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0")}));
        QVERIFY2(lines[2].startsWith(QStringLiteral("乙店  （未登录过）")), qPrintable(lines[2]));
        // Shop c has no run, so its fourth column is "-", and its last figure is the one unmatched
        // order.
        QCOMPARE(lines[3].split(u' ', Qt::SkipEmptyParts).mid(3, 5),
                 (QStringList{QStringLiteral("-"), QStringLiteral("0"), QStringLiteral("0"),
                              QStringLiteral("0"), QStringLiteral("1")}));

        QCOMPARE(runDesk(QStringList{QStringLiteral("--summary"), QStringLiteral("--json")} + folders,
                         &errors, {}, {}, &output),
                 0);
        const QJsonObject document = QJsonDocument::fromJson(output.toUtf8()).object();
        // The JSON is dated today, not by the last run's date.
        QCOMPARE(document[QStringLiteral("date")].toString(), QDate::currentDate().toString(Qt::ISODate));
        const QJsonArray list = document[QStringLiteral("shops")].toArray();
        QCOMPARE(list.size(), 3);
        const QJsonObject first = list[0].toObject();
        QCOMPARE(first[QStringLiteral("account")].toString(), QStringLiteral("甲店主"));
        QCOMPARE(first[QStringLiteral("lastRun")].toObject()[QStringLiteral("exitStatus")].toInt(), 4);
        QCOMPARE(first[QStringLiteral("shippedToday")].toInt(), 2);
        QCOMPARE(first[QStringLiteral("failedToday")].toInt(), 1);
        QCOMPARE(first[QStringLiteral("held")].toInt(), 1);
        QCOMPARE(list[2].toObject()[QStringLiteral("unmatched")].toInt(), 1);
        // A shop that never ran has a null lastRun.
        QVERIFY(list[1].toObject()[QStringLiteral("lastRun")].isNull());

        // A folder that is not there: its line says so, and the status tells a script.
        const QString missing = root.filePath(QStringLiteral("丁店"));
        // Any missing folder makes the status 7 while the other shops still print.
        QCOMPARE(runDesk({QStringLiteral("--summary"), folders[0], missing}, &errors, {}, {}, &output), 7);
        QVERIFY2(output.contains(QStringLiteral("没有这个文件夹")), qPrintable(output));
        // --summary with no folders is an argument error, status 2.
        QCOMPARE(runDesk({QStringLiteral("--summary")}, &errors), 2);
    }
};

} // namespace dropship::test

QTEST_GUILESS_MAIN(dropship::test::ShopsProcessTest)
#include "shops_process_test.moc"
