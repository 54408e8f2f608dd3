// A shop is a working folder, completely: its preferences, its log-in session and its account live
// there, the first start takes over what earlier versions kept per user, and the 店铺 menu opens
// other shops as programs of their own. Also the options that name shops on the command line.

#include "app/recent_shops.h"
#include "app/shop_menu.h"
#include "app/shop_options.h"
#include "app/shop_session.h"
#include "app/working_folder_lock.h"
#include "app_test_support.h"
#include "shops/cookie_file.h"
#include "shops/shop_account.h"
#include "shops/shop_files.h"
#include "sim/sim_server.h"
#include "web/cookie_store.h"

#include <QCheckBox>
#include <QDir>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSettings>
#include <QSpinBox>
#include <csignal>
#include <sys/stat.h>

namespace dropship::test {

// Each test slot runs against the temporary root that init() makes fresh. Shop folders and the
// user-wide files from shopConfig() both live under that root, so no test sees another's files.
class ShopWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;

    // QDir::mkpath also succeeds when the folder already exists, so calling this twice with one
    // name returns the same existing folder.
    QString shopFolder(const QString& name) {
        const QString folder = m_root->filePath(name);
        QDir().mkpath(folder);
        return folder;
    }

    // The window of a shop, as the program assembles it; user-wide files in the test's folder.
    AppConfig shopConfig(const QString& folder) {
        AppConfig config;
        config.workingFolder = folder.toStdString();
        config.pacingScale = 0.001;
        config.openWebPages = false;
        config.httpTimeoutScale = 0.05;
        // Matches the ".sim.localhost" domain that cookie() gives every test cookie.
        config.endpoints.cookieDomain = "sim.localhost";
        // All three user-wide files share the user/ subfolder of the root. The takeover test
        // writes user/window.ini beforehand, and the menu tests read user/shops.ini afterwards.
        config.viewSettingsFile = m_root->filePath(QStringLiteral("user/views.ini")).toStdString();
        config.oldPreferencesFile = m_root->filePath(QStringLiteral("user/window.ini"));
        config.recentShopsFile = m_root->filePath(QStringLiteral("user/shops.ini"));
        // A no-op handler, so a failed save during a test reports nothing instead of interrupting
        // it.
        config.reportSaveFailure = [](const QString&) {};
        return config;
    }

    // The object name goes through UTF-8 so that non-ASCII object names are found as written.
    static QCheckBox* box(QWidget& window, const char* name) {
        return child<QCheckBox>(window, QString::fromUtf8(name));
    }

    // Converts through toStdString, which is UTF-8, so folders can be compared directly with the
    // std::filesystem paths the code under test returns.
    static std::filesystem::path path(const QString& folder) { return folder.toStdString(); }

    static std::string readBytes(const std::filesystem::path& file) { return fileBytes(file).toStdString(); }

    // The 0777 mask keeps only the permission bits, dropping the file-type bits. A failed stat
    // yields 0, so a missing file never compares equal to 0600 or 0700.
    static mode_t modeOf(const std::filesystem::path& file) {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
    }

    static Cookie cookie(std::string name, std::string value, bool httpOnly = false) {
        Cookie c;
        c.name = std::move(name);
        c.value = std::move(value);
        c.domain = ".sim.localhost";
        c.httpOnly = httpOnly;
        return c;
    }

    // Returns the first ShopMenu under the window, or nullptr when there is none, which the
    // menu-listing test checks.
    static ShopMenu* shopMenuOf(QWidget& window) { return window.findChild<ShopMenu*>(); }

    // Emits aboutToShow before reading the actions, the same way trigger() does below, so entries
    // the menu fills in when shown are present. Separators are skipped, and the checked entry gets
    // a suffix marking it as the current shop.
    static QStringList menuTexts(ShopMenu& menu) {
        emit menu.menu()->aboutToShow();
        QStringList texts;
        for (QAction* action : menu.menu()->actions())
            if (!action->isSeparator())
                texts << action->text() + (action->isChecked() ? QStringLiteral(" [当前]") : QString());
        return texts;
    }

  private slots:
    // QtTest calls init() before every test slot. Replacing the pointer destroys the previous
    // QTemporaryDir, which removes its contents by default.
    void init() { m_root = std::make_unique<QTemporaryDir>(); }

    // Each row gives space-separated arguments and either the expected formatted result or
    // "error". For example, "--summary /a --json" still yields summary=1 json=1 folders=/a,
    // showing that --json may follow the folders.
    void shopOptions_data() {
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << ""
                                 << "shop= summary=0 json=0 folders=";
        QTest::newRow("a shop") << "--shop /s/a --run-chain"
                                << "shop=/s/a summary=0 json=0 folders=";
        QTest::newRow("a shop among other options")
            << "--sim-origin-base http://sim.localhost:1 --shop rel/b -platform offscreen"
            << "shop=rel/b summary=0 json=0 folders=";
        QTest::newRow("summary") << "--summary /a /b c"
                                 << "shop= summary=1 json=0 folders=/a|/b|c";
        QTest::newRow("summary as json") << "--summary --json /a /b"
                                         << "shop= summary=1 json=1 folders=/a|/b";
        QTest::newRow("json last") << "--summary /a --json"
                                   << "shop= summary=1 json=1 folders=/a";
        QTest::newRow("shop without a folder") << "--shop"
                                               << "error";
        QTest::newRow("shop followed by an option") << "--shop --run-chain"
                                                    << "error";
        QTest::newRow("summary of nothing") << "--summary"
                                            << "error";
        QTest::newRow("summary with another option") << "--summary /a -platform offscreen"
                                                     << "error";
        QTest::newRow("summary of a run") << "--run-chain --summary /a"
                                          << "error";
        QTest::newRow("summary of a shop") << "--shop /a --summary /b"
                                           << "error";
        QTest::newRow("json alone") << "--json"
                                    << "error";
    }
    void shopOptions() {
        QFETCH(QString, args);
        QFETCH(QString, expected);
        // The program name goes first, as in a real argument vector. Splitting with SkipEmptyParts
        // turns the empty row into just that name.
        std::vector<std::string> line{"dropship-desk"};
        for (const QString& arg : args.split(u' ', Qt::SkipEmptyParts))
            line.push_back(arg.toStdString());
        const ShopOptionsResult result = shopOptionsFromCommandLine(line);
        if (expected == QStringLiteral("error")) {
            QVERIFY(!result.error.empty());
            return;
        }
        QVERIFY2(result.error.empty(), result.error.c_str());
        QStringList folders;
        for (const auto& folder : result.options.summaryFolders)
            folders << QString::fromStdString(folder.string());
        // Renders the parsed options in the same shape as the expected column. A missing shop
        // prints empty, the two flags print as 0 or 1, and folders are joined with '|'.
        QCOMPARE(QStringLiteral("shop=%1 summary=%2 json=%3 folders=%4")
                     .arg(QString::fromStdString(result.options.shop.value_or("").string()))
                     .arg(result.options.summary)
                     .arg(result.options.json)
                     .arg(folders.join(u'|')),
                 expected);
    }

    // The precedence runs from the shop option, to the environment value passed in, to the current
    // directory. Here the second argument stands for that environment value.
    void theWorkingFolderIsTheShopOptionThenTheEnvironmentThenTheCurrentOne() {
        const QString a = shopFolder(QStringLiteral("a"));
        const QString b = shopFolder(QStringLiteral("b"));
        std::string error;
        ShopOptions options;
        options.shop = a.toStdString();
        QCOMPARE(workingFolderFor(options, b.toUtf8().constData(), error), path(a));
        QCOMPARE(error, std::string());
        QCOMPARE(workingFolderFor(ShopOptions{}, b.toUtf8().constData(), error), path(b));
        // An empty environment value and a null one both fall back to the current directory,
        // without an error.
        QCOMPARE(workingFolderFor(ShopOptions{}, "", error), std::filesystem::current_path());
        QCOMPARE(workingFolderFor(ShopOptions{}, nullptr, error), std::filesystem::current_path());
        QCOMPARE(error, std::string());
        // Relative to where the program starts, made absolute.
        const std::filesystem::path before = std::filesystem::current_path();
        // The working directory is restored before any comparison, because a failing QCOMPARE
        // returns from the slot and would otherwise leave later tests running in the root.
        std::filesystem::current_path(m_root->path().toStdString());
        // From the root, "b/../a" must come back as the absolute path of folder a.
        options.shop = "b/../a";
        const std::filesystem::path relative = workingFolderFor(options, nullptr, error);
        std::filesystem::current_path(before);
        QCOMPARE(relative, path(a));
        QCOMPARE(error, std::string());
        // A folder that does not exist is reported in the error text and is not created, as the
        // next check confirms.
        options.shop = m_root->filePath(QStringLiteral("typo")).toStdString();
        workingFolderFor(options, nullptr, error);
        QVERIFY(error.find("does not exist") != std::string::npos);
        QVERIFY(!QFileInfo::exists(m_root->filePath(QStringLiteral("typo"))));
    }

    void aShopOpenedFromTheWindowTalksToTheSameHosts() {
        const std::vector<std::string> args{
            "dropship-desk", "--run-chain", "--sim-origin-base", "http://sim.x:1", "--endpoints=hosts.ini",
            "--shop",        "/s/a",        "-platform",         "offscreen"};
        // Of the nine arguments, only the simulator base and the endpoints file are carried.
        // "--endpoints=hosts.ini" comes back as two entries, with the relative file made absolute
        // against the current directory.
        const std::vector<std::string> carried = carriedOptions(args);
        QCOMPARE(carried.size(), std::size_t(4));
        QCOMPARE(carried[0], std::string("--sim-origin-base"));
        QCOMPARE(carried[1], std::string("http://sim.x:1"));
        QCOMPARE(carried[2], std::string("--endpoints"));
        QCOMPARE(carried[3], (std::filesystem::current_path() / "hosts.ini").string());
    }

    // Earlier versions kept the 1688 box and the schedule for the user, shared by every folder.
    void theFirstShopStartedTakesOverTheOldPreferencesOnce() {
        // The same path that shopConfig() passes as oldPreferencesFile, so the window reads what
        // is written here.
        const QString oldFile = m_root->filePath(QStringLiteral("user/window.ini"));
        {
            QDir().mkpath(m_root->filePath(QStringLiteral("user")));
            QSettings old(oldFile, QSettings::IniFormat);
            old.setValue(QStringLiteral("purchases/includeWholesale"), true);
            old.setValue(QStringLiteral("schedule/enabled"), true);
            old.setValue(QStringLiteral("schedule/minutes"), 45);
        }
        const QString a = shopFolder(QStringLiteral("a"));
        {
            // The first start shows the three old values taken over. Unchecking the schedule
            // afterwards is stored only in the shop's own preferences when the window closes at
            // the end of the block.
            TestWindow window(shopConfig(a));
            QVERIFY(box(window, "选择框1")->isChecked());
            QVERIFY(box(window, "scheduleEnabled")->isChecked());
            QCOMPARE(child<QSpinBox>(window, QStringLiteral("scheduleMinutes"))->value(), 45);
            box(window, "scheduleEnabled")->setChecked(false); // the shop's own choice from now on
        }
        const QString shopFile = QString::fromStdString(ShopFiles(path(a)).preferencesFile().string());
        QVERIFY(QFileInfo::exists(shopFile));
        {
            QSettings old(oldFile, QSettings::IniFormat);
            // The old file records which folder took it over. The change made next stands for a
            // program still writing there after the takeover.
            QCOMPARE(old.value(QStringLiteral("takenOver/folder")).toString(), a);
            old.setValue(QStringLiteral("schedule/minutes"), 90); // an older program still running
        }
        {
            // Still showing 45 rather than 90, and the schedule still off, proves the old file is
            // not read a second time.
            TestWindow again(shopConfig(a)); // the second start leaves both files alone
            QVERIFY(box(again, "选择框1")->isChecked());
            QVERIFY(!box(again, "scheduleEnabled")->isChecked());
            QCOMPARE(child<QSpinBox>(again, QStringLiteral("scheduleMinutes"))->value(), 45);
        }
        const QString b = shopFolder(QStringLiteral("b"));
        // A second folder gets the defaults, including 30 minutes, and the takeover record still
        // names a.
        TestWindow other(shopConfig(b)); // a shop started later begins with the defaults
        QVERIFY(!box(other, "选择框1")->isChecked());
        QVERIFY(!box(other, "scheduleEnabled")->isChecked());
        QCOMPARE(child<QSpinBox>(other, QStringLiteral("scheduleMinutes"))->value(), 30);
        QCOMPARE(
            QSettings(oldFile, QSettings::IniFormat).value(QStringLiteral("takenOver/folder")).toString(), a);
    }

    void twoShopsKeepTheirOwnPreferences() {
        const QString a = shopFolder(QStringLiteral("a"));
        const QString b = shopFolder(QStringLiteral("b"));
        {
            // Both windows are open at the same time, so the second one's defaults show that the
            // first one's unsaved changes do not leak across folders.
            TestWindow first(shopConfig(a));
            box(first, "选择框1")->setChecked(true);
            box(first, "scheduleEnabled")->setChecked(true);
            child<QSpinBox>(first, QStringLiteral("scheduleMinutes"))->setValue(20);
            TestWindow second(shopConfig(b));
            QVERIFY(!box(second, "选择框1")->isChecked());
            QVERIFY(!box(second, "scheduleEnabled")->isChecked());
            child<QSpinBox>(second, QStringLiteral("scheduleMinutes"))->setValue(120);
        }
        // After both closes, reopening each folder restores its own values.
        TestWindow first(shopConfig(a));
        QVERIFY(box(first, "选择框1")->isChecked());
        QVERIFY(box(first, "scheduleEnabled")->isChecked());
        QCOMPARE(child<QSpinBox>(first, QStringLiteral("scheduleMinutes"))->value(), 20);
        TestWindow second(shopConfig(b));
        QVERIFY(!box(second, "scheduleEnabled")->isChecked());
        QCOMPARE(child<QSpinBox>(second, QStringLiteral("scheduleMinutes"))->value(), 120);
    }

    // The cookies a log-in leaves are written to the shop's folder (owner-only) a moment after they
    // change, with the account; the next start of the shop has them, another shop has none.
    void theSessionAndItsAccountAreKeptInTheShopsFolder() {
        const QString a = shopFolder(QStringLiteral("a"));
        const ShopFiles files(path(a));
        {
            TestWindow window(shopConfig(a));
            // Before any log-in, the title combines the folder name with a not-logged-in marker.
            QCOMPARE(window.windowTitle(), QStringLiteral("a（未登录）— 淘宝代发货助手"));
            // A 20 ms delay lets the delayed save land well within the QTRY timeout.
            window.app().shopSession().setSaveDelay(std::chrono::milliseconds(20));
            CookieStore& store = window.app().cookies();
            QVERIFY(store.set(cookie("cookie2", "token-a", true), CookieStore::Source::Browser));
            QVERIFY(store.set(cookie("_nk_", "%5Cu7532%5Cu5E97"), CookieStore::Source::Browser)); // 甲店
            // The title switches to the account name carried by the _nk_ cookie.
            QTRY_COMPARE(window.windowTitle(), QStringLiteral("a（甲店）— 淘宝代发货助手"));
            QTRY_VERIFY(readBytes(files.cookieFile()).find("token-a") != std::string::npos);
            QCOMPARE(modeOf(files.cookieFile()), mode_t(0600));
            QCOMPARE(modeOf(files.stateFolder()), mode_t(0700));
            QCOMPARE(readShopAccount(files.accountFile()), std::string("甲店"));
            // Changed again just before the close: the close writes it.
            window.app().shopSession().setSaveDelay(std::chrono::hours(1));
            QVERIFY(store.set(cookie("late", "1"), CookieStore::Source::Http));
        }
        QVERIFY(readBytes(files.cookieFile()).find("late") != std::string::npos);
        {
            TestWindow again(shopConfig(a));
            // Three cookies come back: cookie2, _nk_ and late.
            QCOMPARE(again.app().shopSession().restoredCookies(), 3);
            QCOMPARE(again.windowTitle(), QStringLiteral("a（甲店）— 淘宝代发货助手"));
            bool session = false;
            for (const Cookie& c : again.app().cookies().all())
                session = session || (c.name == "cookie2" && c.value == "token-a" && c.httpOnly);
            QVERIFY(session);
            // A log-out clears the session from the file too; the account stays the last one.
            again.app().shopSession().setSaveDelay(std::chrono::milliseconds(20));
            QVERIFY(
                again.app().cookies().remove("cookie2", ".sim.localhost", "/", CookieStore::Source::Http));
            QTRY_VERIFY(readBytes(files.cookieFile()).find("token-a") == std::string::npos);
            QCOMPARE(again.windowTitle(), QStringLiteral("a（甲店）— 淘宝代发货助手"));
        }
        const QString b = shopFolder(QStringLiteral("b"));
        TestWindow other(shopConfig(b));
        // Folder b never had a log-in, so it restores nothing and starts with an empty store.
        QCOMPARE(other.app().shopSession().restoredCookies(), 0);
        QVERIFY(other.app().cookies().all().empty());
    }

    void theShopMenuListsRecentShopsWithTheirAccounts() {
        const QString a = shopFolder(QStringLiteral("a"));
        const QString b = shopFolder(QStringLiteral("b"));
        const QString gone = m_root->filePath(QStringLiteral("gone"));
        RecentShops recent(m_root->filePath(QStringLiteral("user/shops.ini")));
        // b is remembered after gone, and the menu lists it first. gone is still listed although
        // its folder was never created.
        recent.remember(gone, QStringLiteral("旧账户"));
        recent.remember(b, QStringLiteral("乙账户"));
        // These helpers return an empty string on success.
        QVERIFY(ensureOwnerOnlyFolder(ShopFiles(path(b)).stateFolder()).empty());
        // The folder's own record is newer than the list's: another program logged in there.
        QVERIFY(writeShopAccount(ShopFiles(path(b)).accountFile(), "乙新账户").empty());
        TestWindow window(shopConfig(a));
        ShopMenu* menu = shopMenuOf(window);
        QVERIFY(menu);
        // The shop menu is the first menu in the window's menu bar.
        QCOMPARE(window.findChild<QMenuBar*>()->actions().constFirst()->menu(), menu->menu());
        // The current shop comes first and is checked even though it was never remembered. b shows
        // the account from its folder's record rather than the list's.
        QCOMPARE(menuTexts(*menu), (QStringList{QStringLiteral("a（未登录）  %1 [当前]").arg(a),
                                                QStringLiteral("b（乙新账户）  %1").arg(b),
                                                QStringLiteral("gone（旧账户）  %1").arg(gone),
                                                QStringLiteral("打开店铺…"), QStringLiteral("新建店铺…")}));
    }

    void openingAnotherShopStartsAProgramOfItsOwnOnIt() {
        const QString a = shopFolder(QStringLiteral("a"));
        const QString b = shopFolder(QStringLiteral("b"));
        AppConfig config = shopConfig(a);
        // The program path is never run, because the launcher below only records what it would
        // start.
        config.programFile = QStringLiteral("/opt/dropship-desk");
        config.carriedOptions = {"--sim-origin-base", "http://sim.localhost:9"};
        TestWindow window(std::move(config));
        ShopMenu* menu = shopMenuOf(window);
        QStringList launched;
        // Records "program arguments" as a single line and reports success.
        menu->setLauncher([&](const QString& program, const QStringList& arguments) {
            launched << program + u' ' + arguments.join(u' ');
            return true;
        });
        QStringList asked;
        QString answer;
        // Records "caption@start" for each question and returns answer. An empty answer stands for
        // a cancelled dialog.
        menu->setFolderChooser([&](const QString& caption, const QString& start) {
            asked << caption + u'@' + start;
            return answer;
        });
        // Menu actions are found by object name after the menu has been prepared for showing.
        const auto trigger = [&](const char* name) {
            emit menu->menu()->aboutToShow();
            menu->menu()->findChild<QAction*>(QString::fromUtf8(name))->trigger();
        };

        answer = b;
        trigger("打开店铺");
        QCOMPARE(launched,
                 QStringList{
                     QStringLiteral("/opt/dropship-desk --shop %1 --sim-origin-base http://sim.localhost:9")
                         .arg(b)});
        QCOMPARE(asked.size(), 1);
        // The chooser starts in the root, the folder that holds the current shop a.
        QVERIFY(asked.front().endsWith(u'@' + m_root->path()));
        // The opened shop moves to the front of the recent list on disk.
        QCOMPARE(RecentShops(m_root->filePath(QStringLiteral("user/shops.ini"))).shops().front().folder, b);

        launched.clear();
        // Choosing the current window's own shop, or cancelling, starts nothing and shows no
        // message box.
        answer = a; // this window's own shop
        trigger("打开店铺");
        answer.clear(); // cancelled
        trigger("打开店铺");
        QVERIFY(launched.isEmpty());
        QVERIFY(!openBox(QStringLiteral("店铺提示")));

        {
            // The lock is taken by this test process, so the menu finds b in use and answers with
            // a message instead of launching.
            WorkingFolderLock held(path(b)); // another program has it
            QVERIFY(held.tryLock());
            answer = b;
            trigger("打开店铺");
            QVERIFY(launched.isEmpty());
            const QString told = answerBoxText(QStringLiteral("店铺提示"));
            QVERIFY2(told.contains(QStringLiteral("已在另一个窗口中打开")), qPrintable(told));
        }

        // A two-level folder that does not exist yet; creating a shop makes the whole path. The
        // trailing space in the check shows more arguments follow the folder.
        const QString created = m_root->filePath(QStringLiteral("新店/丙"));
        answer = created;
        trigger("新建店铺");
        QVERIFY(QFileInfo(created).isDir());
        QCOMPARE(launched.size(), 1);
        QVERIFY(launched.front().contains(QStringLiteral("--shop %1 ").arg(created)));

        launched.clear();
        // Opening a folder that does not exist launches nothing and explains why in the message
        // box.
        answer = m_root->filePath(QStringLiteral("nowhere"));
        trigger("打开店铺");
        QVERIFY(launched.isEmpty());
        QVERIFY(answerBoxText(QStringLiteral("店铺提示")).contains(QStringLiteral("没有文件夹")));
    }

    // The real program, started from the menu on another shop: it holds that shop while it runs, so
    // the menu does not start a second one on it.
    void theProgramStartedFromTheMenuHoldsItsShop() {
        sim::SimServer server;
        QVERIFY(server.start());
        const QString a = shopFolder(QStringLiteral("a"));
        const QString b = shopFolder(QStringLiteral("b"));
        // The child process is a real program, so its user-wide configuration is redirected into
        // the test root.
        qputenv("XDG_CONFIG_HOME", m_root->filePath(QStringLiteral("config")).toUtf8());
        AppConfig config = shopConfig(a);
        config.programFile = QStringLiteral(DROPSHIP_DESK_PATH);
        // The child reaches this in-process simulator only if the carried options arrive with it.
        config.carriedOptions = {"--sim-origin-base",
                                 "http://sim.localhost:" + std::to_string(server.port())};
        TestWindow window(std::move(config));
        ShopMenu* menu = shopMenuOf(window);
        int launches = 0;
        menu->setLauncher([&](const QString& program, const QStringList& arguments) {
            ++launches;
            // Starts the real program, detached from the test.
            return QProcess::startDetached(program, arguments);
        });
        menu->openShop(b);
        QCOMPARE(launches, 1);
        // The child has started once it holds b's lock. The 30 s limit leaves room for a slow
        // start.
        QTRY_VERIFY_WITH_TIMEOUT(workingFolderInUse(path(b)), 30000);
        // The second request is refused because of that lock, so launches stays at 1, and the
        // message names the folder.
        menu->openShop(b);
        QCOMPARE(launches, 1);
        QVERIFY(answerBoxText(QStringLiteral("店铺提示")).contains(b));
        // It asked the simulator for its login page: the hosts came along.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const sim::Request& request : server.requests())
                    if (request.path == "/seller_admin.htm")
                        return true;
                return false;
            }(),
            30000);
        // Ended as a signal ends it; its shop is free again.
        qint64 pid = 0;
        QString host;
        QString application;
        // The child's pid is read from the lock file it holds in b.
        QVERIFY(QLockFile(b + QStringLiteral("/.dropship-desk.lock")).getLockInfo(&pid, &host, &application));
        QVERIFY(pid > 0);
        QCOMPARE(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
        // After SIGTERM the lock must be released, and the shop's state folder must remain behind.
        QTRY_VERIFY_WITH_TIMEOUT(!workingFolderInUse(path(b)), 30000);
        QVERIFY(QFileInfo::exists(QString::fromStdString(ShopFiles(path(b)).stateFolder().string())));
    }
};

} // namespace dropship::test

// Builds the test executable's main around this class; the moc output included below supplies its
// Qt metadata.
DROPSHIP_WINDOW_TEST_MAIN(dropship::test::ShopWindowTest)
#include "shop_window_test.moc"
