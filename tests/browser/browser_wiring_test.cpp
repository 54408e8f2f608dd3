// The program's window on its application: both browsers on one session, the browser start-up
// steps after the lists are loaded, and the visit button.
#include "app/application.h"
#include "app/main_window.h"
#include "browser/browser_session.h"
#include "browser/browser_startup.h"
#include "browser/same_view_page.h"
#include "jobs/page_driver.h"
#include "on_job_thread.h"
#include "sim_requests.h"
#include "web/cookie_ops.h"
#include "web/http_client_curl.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

using namespace dropship;
using Scope = SettingsStore::Scope;

class BrowserWiringTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    sim::SimServer sim_;
    std::unique_ptr<Application> app_;
    std::unique_ptr<MainWindow> window_;

    std::optional<sim::Request> lastRequest(std::string_view path) const { return lastRequestTo(sim_, path); }

    QString settingsFile(const char* name) const { return folder_.filePath(QString::fromLatin1(name)); }

  private slots:
    void initTestCase() {
        QVERIFY(sim_.start());
        AppConfig config;
        config.workingFolder = folder_.path().toStdString();
        config.pacingScale = 0.001;
        config.endpoints = sim_.endpoints();
        config.browserSettings = [this] {
            return std::make_unique<SettingsStore>(settingsFile("user.ini"), settingsFile("machine.ini"));
        };
        config.reportSaveFailure = [](const QString&) {};
        app_ = std::make_unique<Application>(std::move(config));
        // Left over from an earlier run: must be gone before the login page is asked for.
        QVERIFY(setCookie(app_->cookies(), sim_.cookieDomain(), "oldRun", "1"));
        window_ = std::make_unique<MainWindow>(*app_);
    }

    void cleanupTestCase() {
        window_.reset();
        app_.reset();
    }

    void startUpOpensLoginPageWithoutOldCookies() {
        QTRY_VERIFY_WITH_TIMEOUT(lastRequest("/seller_admin.htm").has_value(), 5000);
        const sim::Request request = *lastRequest("/seller_admin.htm");
        QCOMPARE(request.query, std::string("spm=a1z02.1.1997525073.1.u1CG8T"));
        QCOMPARE(request.cookie("oldRun"), std::string());
        QCOMPARE(readCookies(app_->cookies(), sim_.cookieDomain()), std::string());
        QCOMPARE(window_->loginBrowser()->url(), QUrl(loginPageUrl(sim_.endpoints())));
    }

    void startUpWritesBrowserSettings() {
        SettingsStore written(settingsFile("user.ini"), settingsFile("machine.ini"));
        const QString exe = BrowserFeatures::currentExecutableName();
        QCOMPARE(written.readText(Scope::Machine, QString::fromLatin1(BrowserFeatures::versionKey),
                                  QStringLiteral("svcVersion")),
                 std::optional<QString>(QString::fromLatin1(qWebEngineChromiumVersion())));
        QCOMPARE(written.readNumber(Scope::User, QString::fromLatin1(BrowserFeatures::emulationKey), exe),
                 std::optional<quint32>(9999));
        QCOMPARE(written.readNumber(Scope::User, QString::fromLatin1(BrowserFeatures::gpuKey), exe),
                 std::optional<quint32>(1));
    }

    void bothBrowsersShareOneSession() {
        auto* login = qobject_cast<SameViewPage*>(window_->loginBrowser()->page());
        auto* hidden = qobject_cast<SameViewPage*>(window_->hiddenBrowser()->page());
        QVERIFY(login && hidden);
        QCOMPARE(login->profile(), hidden->profile());
        QVERIFY(login->profile()->isOffTheRecord());

        CurlHttpClient http(app_->cookies());
        QVERIFY(!http.httpRequest(sim_.origin("trade") + "/set-httponly?name=shared&value=s1").empty());
        bool synced = false;
        app_->browserSession()->cookieBridge().whenBrowserSynced([&] { synced = true; });
        QTRY_VERIFY_WITH_TIMEOUT(synced, 5000);
        QSignalSpy loaded(hidden, &QWebEnginePage::loadFinished);
        window_->hiddenBrowser()->setUrl(QUrl(QString::fromStdString(sim_.origin("wuliu") + "/echo")));
        QVERIFY(loaded.wait(5000));
        QCOMPARE(lastRequest("/echo")->cookie("shared"), std::string("s1"));
    }

    void shippingDriverDrivesTheHiddenBrowser() {
        sim_.route(
            "GET", "/drive",
            [](const sim::Request&) {
                return sim::htmlPage("<html><body><span id=\"driven\">driven</span></body></html>");
            },
            false);
        PageDriver* driver = app_->pageDriver();
        BrowserView* view = app_->hiddenBrowserView().get();
        QVERIFY(driver && view);
        const std::stop_token none;
        const std::string seen = test::onJobThread([&] {
            view->load(sim_.origin("wuliu") + "/drive", none);
            if (!driver->attach(*view, none) || !driver->waitForText("id=\"driven\"", none))
                return std::string("<not loaded>");
            return driver->getProperty(driver->findElement("Id=driven", "span", none), "innerText", none);
        });
        QCOMPARE(seen, std::string("driven"));
        QCOMPARE(window_->hiddenBrowser()->url().path(), QStringLiteral("/drive"));
    }

    void visitButtonOpensAddressAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("address") << QString::fromStdString(sim_.origin("seller") + "/echo?visit=1");
        QTest::newRow("empty") << QString();
    }

    void visitButtonOpensAddressAsTyped() {
        QFETCH(QString, typed);
        auto* address = window_->findChild<QLineEdit*>(QStringLiteral("编辑框1"));
        auto* visit = window_->findChild<QPushButton*>(QStringLiteral("按钮访问"));
        QVERIFY(address && visit);
        address->setText(typed);
        visit->click();
        QCOMPARE(window_->loginBrowser()->url(), QUrl(typed));
        if (!typed.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(lastRequest("/echo") && lastRequest("/echo")->query == "visit=1", 5000);
    }
};

QTEST_MAIN(BrowserWiringTest)
#include "browser_wiring_test.moc"
