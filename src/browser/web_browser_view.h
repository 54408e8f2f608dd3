#pragma once
// A QWebEngineView as the jobs address it (BrowserView), and the channel the page driver runs its
// scripts through. Made on the GUI thread; used from any thread. Every call is carried to the view's
// thread (callOnGuiThread) and gives up at once on a stop, on its time-out, or when the view has
// been destroyed.

#include "clock/clock.h"
#include "jobs/page_driver.h"

#include <QVariant>
#include <memory>
#include <optional>

class QWebEngineView;

namespace dropship {

class GuiPoster;

// The shared part: the view's poster and the view, which only work run by the poster touches (it
// runs only while the view exists).
class WebViewChannel {
  public:
    WebViewChannel(QWebEngineView& view, Clock::Duration callTimeout);

    // Runs script in the main frame of the view's current page, in a script world of its own (the
    // page's scripts neither see nor disturb it); its value, or nullopt.
    std::optional<QVariant> runScript(const QString& script, std::stop_token stop) const;
    // Tells the view to load url; whether it was told.
    bool load(const QUrl& url, std::stop_token stop) const;

  private:
    std::shared_ptr<GuiPoster> m_poster;
    QWebEngineView* m_view;
    Clock::Duration m_callTimeout;
};

class WebBrowserView : public BrowserView {
  public:
    // A call the GUI thread has not answered within callTimeout (a hung page) gives up.
    explicit WebBrowserView(QWebEngineView& view, Clock::Duration callTimeout = std::chrono::seconds(10));

    // url is GBK.
    void load(const std::string& url, std::stop_token stop) override;
    const std::shared_ptr<WebViewChannel>& channel() const { return m_channel; }

  private:
    std::shared_ptr<WebViewChannel> m_channel;
};

} // namespace dropship
