// The embedded browser and the HTTP client share one login session: cookies set on either side are
// seen on the other, deletions too, without echoes; new windows stay in their view; at start the
// store's cookies reach the browser before the login page loads. Runs a real QWebEngineView against the
// in-process simulator.
#include "browser/browser_session.h"
#include "browser/browser_startup.h"
#include "browser/same_view_page.h"
#include "sim_requests.h"
#include "web/cookie_ops.h"
#include "web/http_client_curl.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>
#include <atomic>

using namespace dropship;

// One simulator and one CookieStore are shared by the curl client, the BrowserSession and both
// attached views. The slots run in declaration order over that shared state, so later tests see
// cookies left by earlier ones.
class BrowserSessionTest : public QObject {
    Q_OBJECT

    sim::SimServer m_sim;
    // Created before the client and the session, which are given it in initTestCase.
    // cleanupTestCase releases those objects explicitly while the store still exists.
    CookieStore m_store;
    std::unique_ptr<CurlHttpClient> m_http;
    std::unique_ptr<BrowserSession> m_session;
    std::unique_ptr<QWebEngineView> m_view;
    std::unique_ptr<QWebEngineView> m_hidden; // the second browser, on the same session
    // Counts store changes whose source is the browser. noEchoAndNoStaleOverwrite compares it
    // before and after to detect echoes.
    std::atomic<int> m_browserChanges{0};

    // Maps a host label such as "seller" or "trade" to the simulator's origin for it.
    QString origin(const char* label) const { return QString::fromStdString(m_sim.origin(label)); }
    std::string originStd(const char* label) const { return m_sim.origin(label); }

    bool load(const QString& url) { return load(*m_view, url); }
    bool load(QWebEngineView& view, const QString& url) {
        // The spy is made before setUrl, so a load that finishes at once is not missed. The result
        // is false on a timeout or when loadFinished reports failure.
        QSignalSpy finished(view.page(), &QWebEnginePage::loadFinished);
        view.setUrl(QUrl(url));
        return finished.wait(5000) && finished.last().at(0).toBool();
    }

    // runJavaScript answers through a callback; qWaitFor keeps the event loop running until that
    // callback has run.
    QVariant runJs(const QString& script) {
        QVariant result;
        bool done = false;
        m_view->page()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        // A script that never answers gives an invalid value, which the callers' checks reject.
        return QTest::qWaitFor([&] { return done; }, 5000) ? result : QVariant();
    }

    // Waits until every change the store reported so far is in the browser.
    bool synced() {
        bool done = false;
        // The bridge is given a 4000 ms limit, shorter than the 5000 ms outer wait. The answer is
        // false only if the callback has not run by then.
        m_session->cookieBridge().whenBrowserSynced([&] { done = true; }, std::chrono::milliseconds(4000));
        return QTest::qWaitFor([&] { return done; }, 5000);
    }

    std::optional<sim::Request> lastRequest(std::string_view path) const {
        // The simulator's most recent recorded request for path, if there is one.
        return lastRequestTo(m_sim, path);
    }

    // The value the browser sends for the cookie on a page load of host's /echo.
    std::string browserSends(const char* host, std::string_view name) {
        // The marker strings cannot equal a real cookie value, so a failed step turns into a
        // readable mismatch. An empty string means the cookie was not sent, which the deletion
        // tests rely on.
        if (!load(origin(host) + QStringLiteral("/echo")))
            return "<load failed>";
        const auto request = lastRequest("/echo");
        return request ? request->cookie(name) : "<no request>";
    }

    std::string httpSends(const char* host, std::string_view name) {
        // The curl client takes its cookies from m_store, so this shows what the HTTP side sends.
        m_http->httpRequest(originStd(host) + "/echo");
        const auto request = lastRequest("/echo");
        return request ? request->cookie(name) : "<no request>";
    }

    std::optional<Cookie> stored(const std::string& name, const std::string& domain) const {
        for (const Cookie& cookie : m_store.all()) {
            // The domain must match exactly, so ".sim.localhost" and "trade.sim.localhost" are
            // treated as different cookies.
            if (cookie.name == name && cookie.domain == domain)
                return cookie;
        }
        return std::nullopt;
    }

    // document.cookie leaves out HttpOnly cookies, so this shows only the cookies a page script
    // can see.
    QString documentCookie() { return runJs(QStringLiteral("document.cookie")).toString(); }

  private slots:
    void initTestCase() {
        QVERIFY(m_sim.start());
        // The three links on /links serve newWindowStaysInView: target _blank, a named target,
        // and, through script, window.open.
        m_sim.route(
            "GET", "/links",
            [](const sim::Request&) {
                return sim::htmlPage("<html><body>"
                                     "<a id=\"blank\" href=\"/echo?from=blank\" target=\"_blank\">blank</a>"
                                     "<a id=\"named\" href=\"/echo?from=named\" target=\"other\">named</a>"
                                     "</body></html>");
            },
            false);
        m_http = std::make_unique<CurlHttpClient>(m_store);
        m_session = std::make_unique<BrowserSession>(m_store);
        m_view = std::make_unique<QWebEngineView>();
        // Both views are attached before any page loads, so each one is on the shared session from
        // its first request.
        m_session->attach(*m_view);
        m_hidden = std::make_unique<QWebEngineView>();
        m_session->attach(*m_hidden);
        m_view->resize(800, 600);
        m_view->show();
        // Only Browser-source changes are counted. Writes from HTTP or cookie operations must not
        // move the counter.
        m_store.addListener([this](const Cookie&, bool, CookieStore::Source source) {
            if (source == CookieStore::Source::Browser)
                ++m_browserChanges;
        });
    }

    void cleanupTestCase() {
        // Releases the objects in reverse order of creation, while m_store and m_sim still exist.
        m_hidden.reset();
        m_view.reset();
        m_session.reset();
        m_http.reset();
    }

    void loginInBrowserIsCarriedByHttp() {
        QVERIFY(load(origin("seller") + QStringLiteral("/login")));
        // Fills in and submits the simulator's login form. The cookies it sets arrive in the store
        // through the bridge, which is why the following checks wait rather than check once.
        runJs(QStringLiteral("document.getElementById('TPL_username').value = 'buyer1';"
                             "document.getElementById('TPL_password').value = 'secret';"
                             "document.getElementById('login-form').submit(); true"));
        QTRY_VERIFY_WITH_TIMEOUT(stored("cookie2", ".sim.localhost").has_value(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(stored("_nk_", ".sim.localhost").has_value(), 5000);
        const Cookie session = *stored("cookie2", ".sim.localhost");
        QVERIFY(session.httpOnly);
        QVERIFY(!session.value.empty());

        m_http->httpRequest(originStd("trade") + "/echo");
        const auto request = lastRequest("/echo");
        QVERIFY(request);
        QCOMPARE(request->cookie("cookie2"), session.value);
        QCOMPARE(request->cookie("_nk_"), sim::nickCookieValue("buyer1"));
        QVERIFY(m_sim.loggedIn(*request));
        // A find result of 0 means the cookie text for the trade host begins with the session
        // cookie.
        QCOMPARE(readCookies(m_store, "trade.sim.localhost").find("cookie2=" + session.value), 0u);

        // The other browser is on the same session.
        QVERIFY(load(*m_hidden, origin("trade") + QStringLiteral("/echo")));
        // m_hidden had never loaded a page, yet it sends the login cookie, so both views are on
        // the same session.
        QCOMPARE(lastRequest("/echo")->cookie("cookie2"), session.value);
    }

    void httpAnswerCookieReachesBrowser_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("httpOnly");
        // The HttpOnly row must reach browser requests but must not appear in document.cookie.
        QTest::newRow("domain cookie") << "/set-cookie?name=fromHttp&value=v1"
                                       << "fromHttp" << false;
        QTest::newRow("host-only cookie") << "/set-cookie?name=hostOnly&value=v1&hostOnly=1"
                                          << "hostOnly" << false;
        QTest::newRow("HttpOnly cookie") << "/set-httponly?name=secretHttp&value=v1"
                                         << "secretHttp" << true;
    }

    void httpAnswerCookieReachesBrowser() {
        QFETCH(QString, route);
        QFETCH(QString, name);
        QFETCH(bool, httpOnly);
        const std::string cookieName = name.toStdString();
        // The answer must have a body, the store must hold the cookie, and only after synced()
        // does the browser load, so the check does not depend on timing.
        QVERIFY(!m_http->httpRequest(originStd("trade") + route.toStdString()).empty());
        QVERIFY(readCookies(m_store, "trade.sim.localhost").find(cookieName + "=v1") != std::string::npos);
        QVERIFY(synced());

        QCOMPARE(browserSends("trade", cookieName), std::string("v1"));
        // The cookie is visible to script exactly when it is not HttpOnly.
        QCOMPARE(documentCookie().contains(name + QStringLiteral("=v1")), !httpOnly);
    }

    void noEchoAndNoStaleOverwrite() {
        // v1 and v2 are set before any sync, and v3 after. The browser-change counter must stay at
        // its starting value, so the bridge's own writes never return as Browser-source changes,
        // and the final v3 must not be overwritten by the older v1 or v2.
        const int before = m_browserChanges;
        Cookie cookie{"burst", "v1", ".sim.localhost"};
        QVERIFY(m_store.set(cookie, CookieStore::Source::Http));
        cookie.value = "v2";
        QVERIFY(m_store.set(cookie, CookieStore::Source::Http));
        QVERIFY(synced());
        cookie.value = "v3";
        QVERIFY(m_store.set(cookie, CookieStore::Source::Http));
        QVERIFY(synced());
        QTest::qWait(200); // room for a late echo, which must not come
        QCOMPARE(m_browserChanges.load(), before);
        // value_or avoids reading an empty optional; a missing cookie then compares as an empty
        // value and fails.
        QCOMPARE(stored("burst", ".sim.localhost").value_or(Cookie{}).value, std::string("v3"));
        QCOMPARE(browserSends("trade", "burst"), std::string("v3"));
    }

    void cookieOpsWriteReachesBrowser() {
        // A write through the cookie operations on a host goes into the store, and the bridge
        // carries it to the browser like any other store change.
        QVERIFY(setCookie(m_store, "trade.sim.localhost", "opsWrite", "w1"));
        QVERIFY(synced());
        QCOMPARE(browserSends("trade", "opsWrite"), std::string("w1"));
        QVERIFY(documentCookie().contains(QStringLiteral("opsWrite=w1")));
    }

    void deletionByHttpAnswerReachesBrowser() {
        m_http->httpRequest(originStd("trade") + "/set-cookie?name=doomed&value=d1");
        QVERIFY(synced());
        QCOMPARE(browserSends("trade", "doomed"), std::string("d1"));

        m_http->httpRequest(originStd("trade") + "/delete-cookie?name=doomed");
        // The store drops the cookie as soon as the delete answer is read, before any sync.
        QVERIFY(!stored("doomed", ".sim.localhost"));
        QVERIFY(synced());
        QCOMPARE(browserSends("trade", "doomed"), std::string());
        QVERIFY(!documentCookie().contains(QStringLiteral("doomed")));
    }

    void deletionByCookieOpsReachesBrowser() {
        QVERIFY(setCookie(m_store, "trade.sim.localhost", "opsDoomed", "x"));
        QVERIFY(synced());
        QCOMPARE(browserSends("trade", "opsDoomed"), std::string("x"));
        // Calling setCookie without a value is followed by the browser no longer sending the
        // cookie.
        setCookie(m_store, "trade.sim.localhost", "opsDoomed");
        QVERIFY(synced());
        QCOMPARE(browserSends("trade", "opsDoomed"), std::string());
    }

    void pageScriptCookiesReachHttp() {
        QVERIFY(load(origin("trade") + QStringLiteral("/echo")));
        // A cookie set by page script reaches the store and is then sent by the curl client to
        // another host under the same domain.
        runJs(QStringLiteral("document.cookie = 'fromPage=p1; domain=.sim.localhost; path=/'; true"));
        QTRY_VERIFY_WITH_TIMEOUT(stored("fromPage", ".sim.localhost").has_value(), 5000);
        QCOMPARE(httpSends("seller", "fromPage"), std::string("p1"));

        // An expiry in the past deletes the cookie in the browser, and the deletion reaches the
        // store.
        runJs(QStringLiteral("document.cookie = 'fromPage=; domain=.sim.localhost; path=/; expires=Thu, 01 "
                             "Jan 1970 00:00:00 GMT'; true"));
        QTRY_VERIFY_WITH_TIMEOUT(!stored("fromPage", ".sim.localhost").has_value(), 5000);
        QCOMPARE(httpSends("seller", "fromPage"), std::string());
    }

    // Chromium deletes by name and address, which also hits the parent domain's cookie of the same
    // name; the bridge must put that one back.
    void deletingHostCookieKeepsDomainCookie() {
        // The same name exists on the parent domain and on the host. Removing only the host cookie
        // must leave the domain cookie both in the store and in what the browser sends.
        QVERIFY(m_store.set(Cookie{"twin", "domainValue", ".sim.localhost"}, CookieStore::Source::Http));
        QVERIFY(m_store.set(Cookie{"twin", "hostValue", "trade.sim.localhost"}, CookieStore::Source::Http));
        QVERIFY(synced());
        QVERIFY(m_store.remove("twin", "trade.sim.localhost", "/", CookieStore::Source::Http));
        QVERIFY(synced());
        QVERIFY(synced()); // the restore is a batch of its own
        QVERIFY(stored("twin", ".sim.localhost").has_value());
        QCOMPARE(stored("twin", ".sim.localhost")->value, std::string("domainValue"));
        QVERIFY(!stored("twin", "trade.sim.localhost").has_value());
        QCOMPARE(browserSends("trade", "twin"), std::string("domainValue"));
    }

    void newWindowStaysInView_data() {
        // Three ways a page opens a new window. Each must end up in the same view.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("query");
        QTest::newRow("target _blank") << "document.getElementById('blank').click(); true"
                                       << "from=blank";
        QTest::newRow("named target") << "document.getElementById('named').click(); true"
                                      << "from=named";
        QTest::newRow("window.open") << "window.open('/echo?from=script'); true"
                                     << "from=script";
    }

    void newWindowStaysInView() {
        QFETCH(QString, script);
        QFETCH(QString, query);
        QVERIFY(load(origin("seller") + QStringLiteral("/links")));
        QWebEnginePage* page = m_view->page();
        // The count of top-level windows before the click. It must be unchanged afterwards, so no
        // window was opened.
        const auto windowsBefore = QApplication::topLevelWidgets().size();
        int requested = 0;
        // The connection is kept so it can be removed before the lambda's captured local goes out
        // of scope.
        const auto counting = connect(page, &QWebEnginePage::newWindowRequested, this,
                                      [&](QWebEngineNewWindowRequest&) { ++requested; });
        runJs(script);
        QTRY_COMPARE_WITH_TIMEOUT(m_view->url().query(), query, 5000);
        QCOMPARE(m_view->url().path(), QStringLiteral("/echo"));
        disconnect(counting);
        // Exactly one new-window request is made, and the view keeps its page object while
        // following the link in place.
        QCOMPARE(requested, 1);
        QCOMPARE(m_view->page(), page);
        QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
    }

    // A shop keeps its session across starts: what the store holds at start (the saved session) is
    // kept, and reaches the browser before the login page asks for anything.
    void startUpOpensLoginPageWithTheStoresSession() {
        // earlierRun is synced to the browser, while restored is only in the store. Both must be
        // sent with the login request.
        m_http->httpRequest(originStd("trade") + "/set-cookie?name=earlierRun&value=1");
        QVERIFY(synced());
        // Not yet in the browser when the start-up begins.
        QVERIFY(setCookie(m_store, m_sim.cookieDomain(), "restored", "2"));

        QTemporaryDir dir;
        // Settings live in a temporary directory, so the emulation value that start-up writes
        // stays out of any real file.
        SettingsStore settings(dir.filePath(QStringLiteral("u.ini")), dir.filePath(QStringLiteral("m.ini")));
        BrowserFeatures features(settings, QStringLiteral("dropship_desk"));
        const Endpoints endpoints = m_sim.endpoints();
        const QUrl loginUrl(loginPageUrl(endpoints));
        QCOMPARE(loginUrl.toString(),
                 origin("seller") + QStringLiteral("/seller_admin.htm?spm=a1z02.1.1997525073.1.u1CG8T"));
        // Clears the recorded requests, so the request found later comes from start-up alone.
        m_sim.clearRequests();

        startBrowsers(features, m_session->cookieBridge(), *m_view, endpoints,
                      std::chrono::milliseconds(4000));
        // The store's cookies survive start-up instead of being replaced.
        QVERIFY(stored("earlierRun", ".sim.localhost"));
        QVERIFY(stored("restored", ".sim.localhost"));
        QVERIFY(m_view->url() != loginUrl); // waits for the browser to confirm the store's cookies

        QTRY_VERIFY_WITH_TIMEOUT(lastRequest("/seller_admin.htm").has_value(), 5000);
        const sim::Request loginRequest = *lastRequest("/seller_admin.htm");
        QCOMPARE(loginRequest.query, std::string("spm=a1z02.1.1997525073.1.u1CG8T"));
        // restored was never synced before start-up, so its presence here shows the bridge pushed
        // it before the login page was requested.
        QCOMPARE(loginRequest.cookie("earlierRun"), std::string("1"));
        QCOMPARE(loginRequest.cookie("restored"), std::string("2"));
        // The view names its new page once the answer is in, a moment after the server saw the request.
        QTRY_COMPARE_WITH_TIMEOUT(m_view->url(), loginUrl, 5000);
        // startBrowsers also applied the browser features, storing 9999 in user scope for the name
        // passed in.
        QCOMPARE(settings.readNumber(SettingsStore::Scope::User,
                                     QString::fromLatin1(BrowserFeatures::emulationKey),
                                     QStringLiteral("dropship_desk")),
                 std::optional<quint32>(9999));
    }

    void syncWithNothingOutstandingIsImmediate() {
        // The first sync drains anything still outstanding. The call after it, with no limit
        // given, runs its callback before returning.
        QVERIFY(synced());
        bool done = false;
        m_session->cookieBridge().whenBrowserSynced([&] { done = true; });
        QVERIFY(done);
    }
};

// A QApplication is needed because the tests create widgets.
int main(int argc, char* argv[]) {
    // As in the program: the embedded browsers share their GL context with the window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    BrowserSessionTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "browser_session_test.moc"
