#pragma once
// The browser side of the one login session: one profile shared by both embedded browsers, its
// cookies bridged to the application's CookieStore.
//
// The CookieStore is the only place login state lives (the shop keeps it on disk itself), so the
// profile never keeps cookies of its own: a second store on disk would bring back old cookies at
// every start and would have to be reconciled with the first. What else a site keeps in the
// browser (local storage, IndexedDB) stays in the shop's folder when a storage folder is given,
// else in memory. The HTTP cache is kept in memory: not worth keeping for the few pages these
// browsers show, and nothing of a shop is written outside its folder.

#include "browser/browser_cookie_bridge.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class QWebEngineProfile;
class QWebEngineView;

namespace dropship {

class SameViewPage;

class BrowserSession : public QObject {
    Q_OBJECT
  public:
    // Lives on the GUI thread; store must outlive it. storageFolder empty: the profile is off the
    // record (in memory only). Only one program at a time may use a storage folder.
    explicit BrowserSession(CookieStore& store, const QString& storageFolder = {}, QObject* parent = nullptr);
    // Deletes the pages it gave out before the profile, as Qt WebEngine requires; views that
    // outlive the session are left without a page.
    ~BrowserSession() override;

    QWebEngineProfile& profile() { return *m_profile; }
    BrowserCookieBridge& cookieBridge() { return *m_bridge; }

    // Gives view a page of the shared profile that keeps new windows in the view. The page
    // belongs to the view.
    SameViewPage* attach(QWebEngineView& view);

  private:
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<BrowserCookieBridge> m_bridge;
    std::vector<QPointer<SameViewPage>> m_pages;
};

} // namespace dropship
