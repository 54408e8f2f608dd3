// The program's window on its application: both browsers on one session with the shop's storage,
// the browser start-up steps after the lists are loaded, and the visit button.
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

#include <QFileInfo>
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

// Runs its slots in declaration order against one application and window built once in
// initTestCase, so the start-up test sees the login page requested by the window's own start-up.
// Later tests reuse the same window, session and simulator state.
class BrowserWiringTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // In-process simulator whose endpoints the application is configured with; every request the
    // browsers or the HTTP client make lands here and can be read back with lastRequest.
    sim::SimServer m_sim;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<MainWindow> m_window;

    // Most recent request the simulator recorded for path, or nullopt while none has arrived; the
    // tests poll this to wait for a browser load.
    std::optional<sim::Request> lastRequest(std::string_view path) const {
        return lastRequestTo(m_sim, path);
    }

    // Places each settings file inside the temporary folder, so nothing the program writes touches
    // the user's real settings.
    QString settingsFile(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }

  private slots:
    void initTestCase() {
        QVERIFY(m_sim.start());
        AppConfig config;
        config.workingFolder = m_folder.path().toStdString();
        // Scale factor handed to the application's pacing, set far below 1 for the test.
        config.pacingScale = 0.001;
        config.endpoints = m_sim.endpoints();
        // Each call builds a fresh store over the same two files; startUpWritesBrowserSettings
        // opens those files again to read back what start-up wrote.
        config.browserSettings = [this] {
            return std::make_unique<SettingsStore>(settingsFile("user.ini"), settingsFile("machine.ini"));
        };
        // Save failures are swallowed so a failed write cannot stop the run.
        config.reportSaveFailure = [](const QString&) {};
        // The user's own files stay out of it.
        config.oldPreferencesFile = settingsFile("old-window.ini");
        config.recentShopsFile = settingsFile("shops.ini");
        m_app = std::make_unique<Application>(std::move(config));
        // The shop's session from an earlier start: the login page is asked for with it.
        QVERIFY(setCookie(m_app->cookies(), m_sim.cookieDomain(), "earlierRun", "1"));
        // Built after the application and holding a reference to it, so cleanupTestCase must
        // destroy it first.
        m_window = std::make_unique<MainWindow>(*m_app);
    }

    // Window before application, the reverse of construction, since the window refers to the
    // application.
    void cleanupTestCase() {
        m_window.reset();
        m_app.reset();
    }

    void startUpOpensLoginPageWithTheShopsSession() {
        // Start-up loads the page asynchronously, so this waits up to 5 seconds for the simulator
        // to see it; the dereference on the next line relies on this wait having succeeded.
        QTRY_VERIFY_WITH_TIMEOUT(lastRequest("/seller_admin.htm").has_value(), 5000);
        const sim::Request request = *lastRequest("/seller_admin.htm");
        QCOMPARE(request.query, std::string("spm=a1z02.1.1997525073.1.u1CG8T"));
        QCOMPARE(request.cookie("earlierRun"), std::string("1"));
        // The store still holds only the one cookie, so loading the login page added none to it.
        QCOMPARE(readCookies(m_app->cookies(), m_sim.cookieDomain()), std::string("earlierRun=1"));
        QCOMPARE(m_window->loginBrowser()->url(), QUrl(loginPageUrl(m_sim.endpoints())));
    }

    void startUpWritesBrowserSettings() {
        SettingsStore written(settingsFile("user.ini"), settingsFile("machine.ini"));
        const QString exe = BrowserFeatures::currentExecutableName();
        // The machine-scope value must equal the Chromium version Qt WebEngine reports. The two
        // user-scope values are stored under the running executable's name.
        QCOMPARE(written.readText(Scope::Machine, QString::fromLatin1(BrowserFeatures::versionKey),
                                  QStringLiteral("svcVersion")),
                 std::optional<QString>(QString::fromLatin1(qWebEngineChromiumVersion())));
        QCOMPARE(written.readNumber(Scope::User, QString::fromLatin1(BrowserFeatures::emulationKey), exe),
                 std::optional<quint32>(9999));
        QCOMPARE(written.readNumber(Scope::User, QString::fromLatin1(BrowserFeatures::gpuKey), exe),
                 std::optional<quint32>(1));
    }

    void bothBrowsersShareOneSession() {
        // qobject_cast yields null for any other page type, and the QVERIFY below catches that.
        auto* login = qobject_cast<SameViewPage*>(m_window->loginBrowser()->page());
        auto* hidden = qobject_cast<SameViewPage*>(m_window->hiddenBrowser()->page());
        QVERIFY(login && hidden);
        QCOMPARE(login->profile(), hidden->profile());
        // The browsers' storage is the shop's, in its folder and owner-only; their cookies are the
        // store's alone.
        QWebEngineProfile* profile = login->profile();
        // Not off the record, so the profile keeps on-disk storage. Its cookies are still not
        // persisted and its HTTP cache lives only in memory.
        QVERIFY(!profile->isOffTheRecord());
        const QString storage = m_folder.filePath(QStringLiteral(".dropship-desk/browser"));
        QCOMPARE(profile->persistentStoragePath(), storage);
        QCOMPARE(profile->persistentCookiesPolicy(), QWebEngineProfile::NoPersistentCookies);
        QCOMPARE(profile->httpCacheType(), QWebEngineProfile::MemoryHttpCache);
        // Masking out every group and other bit must leave nothing, i.e. the storage folder is
        // owner-only.
        QCOMPARE(QFileInfo(storage).permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                      QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther),
                 QFileDevice::Permissions());

        // The cookie is set through the store's own HTTP client, not through a browser. It is
        // HttpOnly, so page script could not have set it.
        CurlHttpClient http(m_app->cookies());
        QVERIFY(!http.httpRequest(m_sim.origin("trade") + "/set-httponly?name=shared&value=s1").empty());
        bool synced = false;
        // The bridge copies store cookies into the browser session asynchronously; the load below
        // must wait for this callback or it could go out without the cookie.
        m_app->browserSession()->cookieBridge().whenBrowserSynced([&] { synced = true; });
        QTRY_VERIFY_WITH_TIMEOUT(synced, 5000);
        // The spy is created before setUrl so a fast loadFinished is not missed.
        QSignalSpy loaded(hidden, &QWebEnginePage::loadFinished);
        m_window->hiddenBrowser()->setUrl(QUrl(QString::fromStdString(m_sim.origin("wuliu") + "/echo")));
        QVERIFY(loaded.wait(5000));
        // A request from the hidden browser to a different simulator origin carries the cookie,
        // showing that one store feeds both browsers.
        QCOMPARE(lastRequest("/echo")->cookie("shared"), std::string("s1"));
    }

    void shippingDriverDrivesTheHiddenBrowser() {
        // A page whose only content is the span the driver waits for and reads.
        m_sim.route(
            "GET", "/drive",
            [](const sim::Request&) {
                return sim::htmlPage("<html><body><span id=\"driven\">driven</span></body></html>");
            },
            false);
        PageDriver* driver = m_app->pageDriver();
        BrowserView* view = m_app->hiddenBrowserView().get();
        QVERIFY(driver && view);
        // A default stop_token has no stop state, so stop is never requested; each call ends on
        // success or on its own time-out.
        const std::stop_token none;
        // Driver calls block, so they run on a job thread while this GUI thread keeps the view's
        // event loop going.
        const std::string seen = test::onJobThread([&] {
            view->load(m_sim.origin("wuliu") + "/drive", none);
            // Any failed step yields a marker string, so the comparison below fails with a
            // readable value.
            if (!driver->attach(*view, none) || !driver->waitForText("id=\"driven\"", none))
                return std::string("<not loaded>");
            return driver->getProperty(driver->findElement("Id=driven", "span", none), "innerText", none);
        });
        QCOMPARE(seen, std::string("driven"));
        // The driver's view and the window's hidden browser are the same widget, so the window now
        // shows /drive.
        QCOMPARE(m_window->hiddenBrowser()->url().path(), QStringLiteral("/drive"));
    }

    void visitButtonOpensAddressAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("address") << QString::fromStdString(m_sim.origin("seller") + "/echo?visit=1");
        // An empty address checks that the button passes empty text through unchanged.
        QTest::newRow("empty") << QString();
    }

    void visitButtonOpensAddressAsTyped() {
        QFETCH(QString, typed);
        auto* address = m_window->findChild<QLineEdit*>(QStringLiteral("编辑框1"));
        auto* visit = m_window->findChild<QPushButton*>(QStringLiteral("按钮访问"));
        QVERIFY(address && visit);
        address->setText(typed);
        visit->click();
        // The URL is built from the text exactly as typed; the empty row expects an empty QUrl.
        QCOMPARE(m_window->loginBrowser()->url(), QUrl(typed));
        // Only a real address produces a request to wait for; the empty row would never see one.
        if (!typed.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(lastRequest("/echo") && lastRequest("/echo")->query == "visit=1", 5000);
    }
};

QTEST_MAIN(BrowserWiringTest)
#include "browser_wiring_test.moc"
