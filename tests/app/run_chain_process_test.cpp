// dropship-desk --run-chain as a user runs it: the real program and the real simulator program,
// each a process of its own, talking over loopback. The exit status says how the run went and the
// list files hold what it fetched.

#include "model/list_file.h"
#include "model/order_columns.h"
#include "model/order_list.h"
#include "sim_process.h"
#include "text/gbk.h"
#include "web/cookie_store.h"
#include "web/http_client_curl.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <map>
#include <sstream>
#include <unistd.h>

namespace dropship::test {

class RunChainProcessTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    SimProcess m_sim;
    QString m_simBase;
    QString m_consignOrigin;
    QString m_workbenchOrigin;

    void loadSaved(OrderList& list, const char* name) {
        loadList(list, std::filesystem::path(m_folder.path().toStdString()) / name);
    }

    // Runs the program in the test's folder with its configuration kept there too.
    int runDesk(const QStringList& args, QString* errors = nullptr) {
        return runDeskIn(m_folder.path(), args, errors);
    }

    // Runs the program in folder; with a wrapper, as the wrapper's last arguments; without the
    // environment variables named in unset.
    int runDeskIn(const QString& folder, const QStringList& args, QString* errors = nullptr,
                  const QStringList& wrapper = {}, QString* output = nullptr, const QStringList& unset = {}) {
        QProcess desk;
        startDeskIn(desk, folder, args, wrapper, unset);
        return finishDesk(desk, errors, output);
    }

    void startDeskIn(QProcess& desk, const QString& folder, const QStringList& args,
                     const QStringList& wrapper = {}, const QStringList& unset = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : unset)
            env.remove(name);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder.filePath(QStringLiteral("config")));
        desk.setProcessEnvironment(env);
        desk.setWorkingDirectory(folder);
        const QStringList deskArgs =
            args + QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")};
        if (wrapper.isEmpty())
            desk.start(QStringLiteral(DROPSHIP_DESK_PATH), deskArgs);
        else
            desk.start(wrapper.front(),
                       wrapper.mid(1) + QStringList{QStringLiteral(DROPSHIP_DESK_PATH)} + deskArgs);
    }

    // Its exit status once it ends (-1 when it crashed or ran for more than two minutes).
    static int finishDesk(QProcess& desk, QString* errors = nullptr, QString* output = nullptr) {
        if (!desk.waitForFinished(120000)) {
            desk.kill();
            desk.waitForFinished();
            return -1;
        }
        if (errors)
            *errors = QString::fromUtf8(desk.readAllStandardError());
        if (output)
            *output = QString::fromUtf8(desk.readAllStandardOutput());
        return desk.exitStatus() == QProcess::NormalExit ? desk.exitCode() : -1;
    }

  private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        QString printed;
        QVERIFY2(m_sim.start(printed), qPrintable(printed));
        m_simBase = m_sim.base();
        m_consignOrigin = m_sim.origin(QStringLiteral("consign"));
        m_workbenchOrigin = m_sim.origin(QStringLiteral("sellerWorkbench"));
        QVERIFY(!m_consignOrigin.isEmpty() && !m_workbenchOrigin.isEmpty());
    }

    // What the program says before anything starts: its usage and version, a refusal of what it
    // does not know (nothing is started on the real hosts because of a typing error), and why it
    // cannot start as root with the browser's sandbox on.
    void startsOnlyOnACommandLineItKnows_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("unset");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says"); // on standard output for status 0, else standard error
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << QStringList() << 0
                              << QStringLiteral("用法: dropship-desk");
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << QStringList() << 0
                                 << QStringLiteral("dropship-desk 1.");
        QTest::newRow("a mistyped option")
            << QStringList{QStringLiteral("--sim-orign-base"), QStringLiteral("x")} << QStringList() << 2
            << QStringLiteral("不认识的选项 --sim-orign-base");
        QTest::newRow("a stray argument") << QStringList{QStringLiteral("run-chain")} << QStringList() << 2
                                          << QStringLiteral("多余的参数 run-chain");
        // The shops' options pass the check and meet their own reader.
        QTest::newRow("--json without --summary") << QStringList{QStringLiteral("--json")} << QStringList()
                                                  << 2 << QStringLiteral("--json goes with --summary");
        QTest::newRow("a shop folder that does not exist")
            << QStringList{QStringLiteral("--shop"), m_folder.path() + QStringLiteral("/没有这个店铺")}
            << QStringList() << 2 << QStringLiteral("does not exist");
        QTest::newRow("the simulator's sign-on on the real hosts")
            << QStringList{QStringLiteral("--run-chain"), QStringLiteral("--sim-login"),
                           QStringLiteral("demo:demo")}
            << QStringList() << 2 << QStringLiteral("--sim-login 只能登录模拟器");
        QTest::newRow("root with the sandbox on")
            << QStringList{QStringLiteral("--sim-origin-base"), m_simBase}
            << QStringList{QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")} << 1
            << QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1");
    }
    void startsOnlyOnACommandLineItKnows() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, unset);
        QFETCH(int, status);
        QFETCH(QString, says);
        if (!unset.isEmpty() && geteuid() != 0)
            QSKIP("the sandbox stops only root");
        QString errors;
        QString output;
        QCOMPARE(runDeskIn(m_folder.path(), args, &errors, {}, &output, unset), status);
        QVERIFY2((status == 0 ? output : errors).contains(says), qPrintable(errors + output));
    }

    void salesStepsFetchTheDemoOrders() {
        QString errors;
        const int status =
            runDesk({QStringLiteral("--sim-origin-base"), m_simBase, QStringLiteral("--run-chain"),
                     QStringLiteral("address-query,sales-fetch"), QStringLiteral("--quit-when-done"),
                     QStringLiteral("--sim-login"), QStringLiteral("demo:demo")},
                    &errors);
        QVERIFY2(status == 0, qPrintable(QStringLiteral("status %1: %2").arg(status).arg(errors)));
        OrderList sales(SalesColumn::Count);
        loadSaved(sales, kSalesListFile);
        QVERIFY(sales.rowCount() > 0);
        // The address query ran after the fetch: every row has its recipient.
        for (int row = 0; row < sales.rowCount(); ++row)
            QVERIFY2(!sales.cell(row, SalesColumn::Recipient).empty(), qPrintable(QString::number(row)));
    }

    // After the sales steps above: the rest of the loop, purchases from both sites, then shipping on
    // the simulator's consign page through the hidden browser.
    void wholeLoopShipsTheMatchedOrders() {
        QString errors;
        const int status =
            runDesk({QStringLiteral("--sim-origin-base"), m_simBase, QStringLiteral("--run-chain"),
                     QStringLiteral("--quit-when-done"), QStringLiteral("--with-1688"),
                     QStringLiteral("--sim-login"), QStringLiteral("demo:demo")},
                    &errors);
        QVERIFY2(status == 0, qPrintable(QStringLiteral("status %1: %2").arg(status).arg(errors)));
        // --with-1688 was for that run: the box the window remembers was not ticked for good.
        QFile remembered(m_folder.filePath(QStringLiteral("config/dropship-desk/window.ini")));
        QVERIFY(!remembered.open(QIODevice::ReadOnly) ||
                !remembered.readAll().contains("includeWholesale=true"));

        OrderList purchases(PurchaseColumn::Count);
        loadSaved(purchases, kPurchaseListFile);
        QVERIFY(purchases.rowCount() > 0);
        OrderList sales(SalesColumn::Count);
        loadSaved(sales, kSalesListFile);
        // The demo's purchases went to these recipients with these waybills.
        const std::map<std::string, std::string> expected{{"1593000000000001", "880012345678901"},
                                                          {"1593000000000002", "3101234567890"},
                                                          {"1593000000000003", "75012345678901"}};
        std::map<std::string, std::string> shipped;
        for (int row = 0; row < sales.rowCount(); ++row)
            if (!sales.cell(row, SalesColumn::WaybillNumber).empty())
                shipped[sales.cell(row, SalesColumn::OrderNumber)] =
                    sales.cell(row, SalesColumn::WaybillNumber);
        QCOMPARE(shipped, expected);

        // The simulator recorded each shipment: the order's consign page shows its waybill.
        CookieStore cookies;
        CurlHttpClient http(cookies);
        http.httpRequest(m_workbenchOrigin.toStdString() + "/login", HttpMethod::Post,
                         "user=check&password=check");
        for (const auto& [order, waybill] : expected) {
            const auto page =
                http.httpRequest(m_consignOrigin.toStdString() + "/user/consign.htm?trade_id=" + order);
            const std::string text(page.begin(), page.end());
            QVERIFY2(text.find(utf8ToGbk("物流编号")) != std::string::npos, order.c_str());
            QVERIFY2(text.find(waybill) != std::string::npos, order.c_str());
        }
    }

    // A shop never logged in (the folder above keeps the session of its runs).
    void noLoginWithinTheTimeOut() {
        QTemporaryDir folder;
        QString errors;
        const int status =
            runDeskIn(folder.path(),
                      {QStringLiteral("--sim-origin-base"), m_simBase, QStringLiteral("--run-chain"),
                       QStringLiteral("sales-fetch"), QStringLiteral("--quit-when-done"),
                       QStringLiteral("--login-timeout"), QStringLiteral("1")},
                      &errors);
        QCOMPARE(status, 3);
        QVERIFY2(errors.contains(QStringLiteral("没有登录")), qPrintable(errors));
    }

    // The simulator program's fault switch for one path ("kind=none" clears it).
    void setSimFault(const QString& path, const QString& fault) {
        CookieStore cookies;
        CurlHttpClient http(cookies);
        const std::string answer =
            http.httpRequest(m_workbenchOrigin.toStdString() + "/sim/fault?path=" + path.toStdString() + "&" +
                             fault.toStdString());
        QVERIFY2(answer == "set" || answer == "cleared", answer.c_str());
    }

    QStringList chainArgs(const QString& steps) const {
        return {QStringLiteral("--sim-origin-base"), m_simBase,
                QStringLiteral("--run-chain"),       steps,
                QStringLiteral("--quit-when-done"),  QStringLiteral("--sim-login"),
                QStringLiteral("demo:demo")};
    }

    // Mend: a failed report download ended the run with exit status 0 and "提取完成", which the owner
    // reads as "no orders to ship".
    void aFailedDownloadEndsTheRunAsFailed() {
        QTemporaryDir folder;
        const QString path = QStringLiteral("/trade/itemlist/export_order_download.htm");
        setSimFault(path, QStringLiteral("kind=status&status=500"));
        QString errors;
        const int status =
            runDeskIn(folder.path(), chainArgs(QStringLiteral("sales-fetch,address-query")), &errors);
        setSimFault(path, QStringLiteral("kind=none"));
        QVERIFY2(status == 7, qPrintable(QStringLiteral("status %1: %2").arg(status).arg(errors)));
        QVERIFY2(errors.contains(QStringLiteral("出错了（提取卖家订单）")), qPrintable(errors));
        OrderList sales(SalesColumn::Count);
        loadList(sales, std::filesystem::path(folder.path().toStdString()) / kSalesListFile);
        QCOMPARE(sales.rowCount(), 0);
    }

    // Mend: a query that failed on some rows ended the run with exit status 0.
    void aRowThatFailsEndsTheRunAsDoneWithFailures() {
        QTemporaryDir folder;
        const QString path = QStringLiteral("/trace/trace_detail.htm");
        setSimFault(path, QStringLiteral("kind=reset&times=1"));
        QString errors;
        const int status =
            runDeskIn(folder.path(), chainArgs(QStringLiteral("purchase-fetch,purchase-details")), &errors);
        setSimFault(path, QStringLiteral("kind=none"));
        QVERIFY2(status == 9, qPrintable(QStringLiteral("status %1: %2").arg(status).arg(errors)));
        QVERIFY2(errors.contains(QStringLiteral("有失败（查询买家订单详情）")), qPrintable(errors));
    }

    // Mend: a full disk opened a box that nobody answered, so the run never ended. The program runs
    // in a working folder on a small memory file system that is full (mount and process namespaces
    // of its own, where unprivileged user namespaces are allowed; a run that is killed takes every
    // process of its namespace with it).
    void aFullDiskEndsTheRunWithItsStatusAndKeepsTheOldFiles() {
        const QStringList namespaces{QStringLiteral("unshare"),      QStringLiteral("-rm"),
                                     QStringLiteral("--pid"),        QStringLiteral("--fork"),
                                     QStringLiteral("--kill-child"), QStringLiteral("--mount-proc")};
        if (QProcess::execute(namespaces.front(), namespaces.mid(1) + QStringList{QStringLiteral("true")}) !=
            0)
            QSKIP("no user, mount and process namespaces here: the full disk cannot be made");
        QTemporaryDir staging;
        QTemporaryDir results;
        QTemporaryDir mountPoint;
        QTemporaryDir shopState;
        // Old lists big enough that their save cannot fit into what the disk has left.
        for (const auto& [name, columns] : {std::pair{kSalesListFile, int{SalesColumn::Count}},
                                            std::pair{kPurchaseListFile, int{PurchaseColumn::Count}}}) {
            OrderList list(columns);
            for (int row = 0; row < 300; ++row) {
                const RowId id = list.appendRow().id;
                list.setCell(id, 0, std::to_string(row + 1));
                list.setCell(id, 2, "1593000000" + std::to_string(100000 + row));
                list.setCell(id, 3, std::string(200, 'x'));
            }
            QVERIFY(saveList(list, std::filesystem::path(staging.path().toStdString()) / name).ok);
        }
        // Mount, copy the old lists in, fill the disk but for 16 KiB, run the program there, then
        // copy out what the folder holds afterwards. The shop's own state folder (its session and the
        // browser's storage, a few hundred KiB at the first start) is a link off the small disk, so
        // what the disk has to hold is the lists and the activity log.
        const QString script =
            QStringLiteral("set -e; disk=$1; old=$2; out=$3; state=$4; shift 4; "
                           "mount -t tmpfs -o size=1m tmpfs \"$disk\"; cp \"$old\"/*.txt \"$disk\"/; "
                           "ln -s \"$state\" \"$disk/.dropship-desk\"; "
                           "head -c 16384 /dev/zero > \"$disk/reserve\"; cat /dev/zero > \"$disk/filler\" "
                           "2>/dev/null || true; "
                           "rm \"$disk/reserve\"; cd \"$disk\"; set +e; \"$@\"; status=$?; "
                           "cp \"$disk\"/*.txt \"$disk\"/*.log \"$out\"/ 2>/dev/null; exit $status");
        QString errors;
        const int status = runDeskIn(
            mountPoint.path(), chainArgs(QStringLiteral("sales-fetch")), &errors,
            namespaces + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
                                     mountPoint.path(), staging.path(), results.path(), shopState.path()});
        QVERIFY2(status == 10, qPrintable(QStringLiteral("status %1: %2").arg(status).arg(errors)));
        QVERIFY2(errors.contains(QStringLiteral("磁盘已满")), qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("自动运行已中止")), qPrintable(errors));
        QVERIFY2(!errors.contains(QStringLiteral("(exit status 0)")), qPrintable(errors));
        // The list files are the old ones, byte for byte.
        for (const char* name : {kSalesListFile, kPurchaseListFile}) {
            QFile old(QDir(staging.path()).filePath(QString::fromUtf8(name)));
            QFile kept(QDir(results.path()).filePath(QString::fromUtf8(name)));
            QVERIFY(old.open(QIODevice::ReadOnly) && kept.open(QIODevice::ReadOnly));
            QVERIFY2(old.readAll() == kept.readAll(), name);
        }
        // The activity log has the failure too.
        const QStringList logs = QDir(results.path()).entryList({QStringLiteral("*.log")});
        QCOMPARE(logs.size(), 1);
        QFile log(QDir(results.path()).filePath(logs.front()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY2(QString::fromUtf8(log.readAll()).contains(QStringLiteral("磁盘已满")),
                 qPrintable(logs.front()));
    }

    // The simulator program's captcha switch for an order ("require", "clear", or "" to read it):
    // "captcha 1|0 shown K", K the verification pages it has served for the order.
    static std::string captchaSwitch(const QString& consignOrigin, const std::string& order,
                                     const std::string& action) {
        CookieStore cookies;
        CurlHttpClient http(cookies);
        return http.httpRequest(consignOrigin.toStdString() + "/sim/consign/captcha?trade_id=" + order +
                                (action.empty() ? "" : "&do=" + action));
    }
    static int captchaPagesShown(const QString& consignOrigin, const std::string& order) {
        const std::string answer = captchaSwitch(consignOrigin, order, "");
        const auto at = answer.find(" shown ");
        return at == std::string::npos ? -1 : std::atoi(answer.c_str() + at + 7);
    }
    static std::map<std::string, int> submissionsPerOrder(const QString& consignOrigin) {
        CookieStore cookies;
        CurlHttpClient http(cookies);
        const std::string lines = http.httpRequest(consignOrigin.toStdString() + "/sim/consign/submissions");
        std::map<std::string, int> counts;
        std::istringstream in(lines);
        std::string order, code, waybill, accepted;
        while (in >> order >> code >> waybill >> accepted)
            ++counts[order];
        return counts;
    }

    // The whole loop on a simulator of its own whose second demo order asks for a verification
    // code: given through the simulator's call once the program has met it (and looked again), the
    // run ships every order once and ends well; given by nobody, the run ends with the captcha's
    // status once the wait has passed, the order and those after it left for the next run.
    void aCodeInAnUnattendedRun_data() {
        QTest::addColumn<bool>("given");
        QTest::addColumn<int>("waitSeconds");
        QTest::newRow("given through the simulator") << true << 120;
        QTest::newRow("given by nobody") << false << 4;
    }
    void aCodeInAnUnattendedRun() {
        QFETCH(bool, given);
        QFETCH(int, waitSeconds);
        SimProcess sim;
        QString printed;
        QVERIFY2(sim.start(printed), qPrintable(printed));
        const QString consign = sim.origin(QStringLiteral("consign"));
        const std::string held = "1593000000000002";
        QVERIFY(captchaSwitch(consign, held, "require").find("captcha 1 shown 0") != std::string::npos);

        QTemporaryDir folder;
        QProcess desk;
        QElapsedTimer clock;
        clock.start();
        startDeskIn(desk, folder.path(),
                    {QStringLiteral("--sim-origin-base"), sim.base(), QStringLiteral("--run-chain"),
                     QStringLiteral("--quit-when-done"), QStringLiteral("--with-1688"),
                     QStringLiteral("--sim-login"), QStringLiteral("demo:demo"),
                     QStringLiteral("--captcha-wait"), QString::number(waitSeconds),
                     QStringLiteral("--pacing-scale"), QStringLiteral("0.2")});
        if (given) {
            // Once the program has read the page a second time it is waiting for a person.
            while (captchaPagesShown(consign, held) < 2 && desk.state() != QProcess::NotRunning &&
                   clock.elapsed() < 100000)
                desk.waitForFinished(200);
            QVERIFY2(captchaPagesShown(consign, held) >= 2, "the program never looked at the page again");
            QVERIFY(captchaSwitch(consign, held, "clear").find("captcha 0") != std::string::npos);
        }
        QString errors;
        const int status = finishDesk(desk, &errors);
        const std::map<std::string, int> once{{"1593000000000001", 1}, {held, 1}, {"1593000000000003", 1}};
        if (given) {
            QVERIFY2(status == 0, qPrintable(QStringLiteral("status %1: %2").arg(status).arg(errors)));
            QCOMPARE(submissionsPerOrder(consign), once);
        } else {
            QVERIFY2(status == 5, qPrintable(QStringLiteral("status %1: %2").arg(status).arg(errors)));
            QVERIFY2(clock.elapsed() >= waitSeconds * 1000, qPrintable(QString::number(clock.elapsed())));
            QVERIFY2(errors.contains(QStringLiteral("验证码")), qPrintable(errors));
            QCOMPARE(submissionsPerOrder(consign), (std::map<std::string, int>{{"1593000000000001", 1}}));
        }
    }

    void badOptionsStartNothing() {
        QCOMPARE(runDesk({QStringLiteral("--run-chain"), QStringLiteral("ship-everything")}), 2);
        QCOMPARE(runDesk({QStringLiteral("--quit-when-done")}), 2);
    }
};

} // namespace dropship::test

QTEST_GUILESS_MAIN(dropship::test::RunChainProcessTest)
#include "run_chain_process_test.moc"
