/*
 * Builds the shared profile, bridges its cookie store to the application's store and gives pages
 * to views. Destruction runs pages first, then the bridge, then the profile.
 */
#include "browser/browser_session.h"

#include "browser/same_view_page.h"

#include <QWebEngineProfile>
#include <QWebEngineView>

namespace dropship {

namespace {

std::unique_ptr<QWebEngineProfile> makeProfile(const QString& storageFolder) {
    // A default-constructed profile is off the record and keeps nothing on disk.
    if (storageFolder.isEmpty())
        return std::make_unique<QWebEngineProfile>();
    // Set before any page uses the profile; the name only has to be the same at every start.
    auto profile = std::make_unique<QWebEngineProfile>(QStringLiteral("shop"));
    profile->setPersistentStoragePath(storageFolder);
    profile->setCachePath(storageFolder + QStringLiteral("/cache"));
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    // Cookies stay in memory; the bridge fills them from the application's store at every start.
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    return profile;
}

} // namespace

// m_profile is declared before m_bridge, so the profile exists when the bridge takes its cookie
// store.
BrowserSession::BrowserSession(CookieStore& store, const QString& storageFolder, QObject* parent)
    : QObject(parent), m_profile(makeProfile(storageFolder)),
      m_bridge(std::make_unique<BrowserCookieBridge>(store, *m_profile->cookieStore())) {}

BrowserSession::~BrowserSession() {
    for (const QPointer<SameViewPage>& page : m_pages)
        delete page.data();
    // The bridge holds a reference to the profile's cookie store, so it goes before the profile.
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
