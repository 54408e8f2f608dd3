#pragma once
// Shared by the page driver tests: small GBK pages served by the in-process simulator, a hidden
// 8 x 13 view on the program's browser session, and a way to run driver calls on a job thread
// while this (the GUI) thread keeps its event loop going.

#include "browser/browser_session.h"
#include "browser/web_browser_view.h"
#include "browser/web_page_driver.h"
#include "on_job_thread.h"
#include "sim/sim_server.h"
#include "text/gbk.h"
#include "web/cookie_store.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

namespace dropship::test {

// The pages. The main page holds two same-origin frames (the first with a frame of its own) and
// one frame of another origin, which the page's script cannot reach.
inline void addDriverPages(sim::SimServer& sim) {
    const auto page = [&sim](const char* path, std::string utf8Body) {
        sim.route(
            "GET", path,
            [body = utf8ToGbk(utf8Body)](const sim::Request&) {
                return sim::htmlPage("<html><head><meta charset=\"gbk\"></head><body>" + body +
                                     "</body></html>");
            },
            false);
    };
    page("/pd/main", "<span id=\"exact\">自己联系物流</span>"
                     "<span id=\"longer\">自己联系物流吧</span>"
                     "<span id=\"mixed\">Mixed Case</span>"
                     "<a id=\"oldLink\" href=\"/pd/old\">切换到老版本</a>"
                     "<input id=\"offlineMailNoYTO\" name=\"mailYTO\" value=\"\">"
                     "<input id=\"dup\" value=\"first\"><input name=\"dup\" value=\"second\">"
                     "<button id=\"YTO\" class=\"confirm logis:offlineConfirm small-btn\""
                     " onclick=\"document.getElementById('log').textContent += 'YTO;'\">确认</button>"
                     "<button id=\"ZTO\" class=\"confirm small-btn\""
                     " onclick=\"var s = document.createElement('span'); s.id = 'added';"
                     " document.body.appendChild(s); document.getElementById('log').textContent += 'ZTO;'\">"
                     "确认</button>"
                     "<div id=\"log\"></div>"
                     "<iframe id=\"frame1\" src=\"/pd/frame1\"></iframe>"
                     "<iframe id=\"frame2\" src=\"/pd/frame2\"></iframe>"
                     "<iframe id=\"foreign\" src=\"" +
                         sim.origin("other") + "/pd/leaf\"></iframe>");
    page("/pd/frame1", "<span id=\"frameSpan\">只在框架里</span><iframe src=\"/pd/leaf\"></iframe>");
    page("/pd/frame2", "<input id=\"frameInput\" value=\"\">");
    page("/pd/leaf", "<b id=\"leaf\">叶子</b>");
    page("/pd/old", "<span id=\"oldPage\">老版本页面</span>");
}

// A page driver on a hidden view, as the shipping job has it.
struct DriverBench {
    explicit DriverBench(Clock& clock = systemClock()) : session(cookies), driver(clock) {
        session.attach(view);
        view.resize(8, 13); // never shown
        browserView = std::make_unique<WebBrowserView>(view);
    }

    // Loads url (GBK-free ASCII) into the view and waits for it, on this thread.
    bool load(const std::string& url) {
        QSignalSpy finished(view.page(), &QWebEnginePage::loadFinished);
        view.setUrl(QUrl(QString::fromStdString(url)));
        return finished.wait(10000) && finished.last().at(0).toBool();
    }

    // Runs script in the page's own world from this thread (as the page itself would).
    QVariant pageScript(const QString& script) {
        QVariant result;
        bool done = false;
        view.page()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        return QTest::qWaitFor([&] { return done; }, 10000) ? result : QVariant();
    }

    CookieStore cookies;
    BrowserSession session;
    QWebEngineView view;
    std::unique_ptr<WebBrowserView> browserView;
    WebPageDriver driver;
};

} // namespace dropship::test
