#include "browser/browser_session.h"

#include "browser/same_view_page.h"

#include <QWebEngineProfile>
#include <QWebEngineView>

namespace dropship {

BrowserSession::BrowserSession(CookieStore& store, QObject* parent)
    : QObject(parent), m_profile(std::make_unique<QWebEngineProfile>()),
      m_bridge(std::make_unique<BrowserCookieBridge>(store, *m_profile->cookieStore())) {}

BrowserSession::~BrowserSession() {
    for (const QPointer<SameViewPage>& page : m_pages)
        delete page.data();
    m_bridge.reset();
    m_profile.reset();
}

SameViewPage* BrowserSession::attach(QWebEngineView& view) {
    auto* page = new SameViewPage(m_profile.get(), &view);
    view.setPage(page);
    m_pages.emplace_back(page);
    return page;
}

} // namespace dropship
