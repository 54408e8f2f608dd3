#include "browser/web_browser_view.h"

#include "guicall/gui_call.h"
#include "text/gbk.h"

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace dropship {

WebViewChannel::WebViewChannel(QWebEngineView& view, Clock::Duration callTimeout)
    : m_poster(std::make_shared<GuiPoster>(&view)), m_view(&view), m_callTimeout(callTimeout) {}

std::optional<QVariant> WebViewChannel::runScript(const QString& script, std::stop_token stop) const {
    return callOnGuiThreadAsync<QVariant>(
        *m_poster,
        [view = m_view, script](GuiReply<QVariant> reply) {
            assertOnThreadOf(view);
            // A page that goes away before answering drops the callback, and with it the reply.
            view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                        [reply](const QVariant& value) { reply(value); });
        },
        std::move(stop), m_callTimeout);
}

bool WebViewChannel::load(const QUrl& url, std::stop_token stop) const {
    return callOnGuiThread(
        *m_poster,
        [view = m_view, url] {
            assertOnThreadOf(view);
            view->setUrl(url);
        },
        std::move(stop), m_callTimeout);
}

WebBrowserView::WebBrowserView(QWebEngineView& view, Clock::Duration callTimeout)
    : m_channel(std::make_shared<WebViewChannel>(view, callTimeout)) {}

void WebBrowserView::load(const std::string& url, std::stop_token stop) {
    m_channel->load(QUrl(QString::fromStdString(gbkToUtf8(url))), std::move(stop));
}

} // namespace dropship
