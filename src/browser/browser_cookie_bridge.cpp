/*
 * Keeps the application's cookie store and the browser profile's cookie store in step in both
 * directions. Store changes, which may come from any thread, are queued in Shared under its mutex
 * and drained on the GUI thread by applyStoreChanges. Each drain writes one numbered batch into
 * the browser, records the echoes it expects, and ends with a marker cookie that carries the batch
 * number. Browser reports that match an expectation are dropped, and the rest go into the store. A
 * reported marker confirms its batch, clears that batch's leftover expectations and runs the
 * waiters registered by whenBrowserSynced.
 */
#include "browser/browser_cookie_bridge.h"

#include <QDateTime>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <algorithm>
#include <mutex>

namespace dropship {

namespace {

// The marker cookie's value is the batch number it closes, written as decimal text.
const QByteArray markerName = QByteArrayLiteral("dropship_bridge_sync");

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// State the store's listener reaches from other threads. alive turns false before the bridge
// goes away, under the same lock the listener posts under.
struct BrowserCookieBridge::Shared {
    std::mutex mutex;
    bool alive = true;
    // True while a queued applyStoreChanges is outstanding. The drain clears it, so a change
    // posted after that schedules a new drain.
    bool drainPosted = false;
    // Kept in the order reported, so a later change to the same cookie is applied after the
    // earlier one.
    std::vector<std::pair<Cookie, bool>> pending; // cookie, removed

    // Queues a change for the GUI thread; one drain call is posted for any number of changes.
    void post(BrowserCookieBridge* bridge, const Cookie& cookie, bool removed) {
        std::lock_guard lock(mutex);
        // Once the destructor has cleared alive, nothing more is queued and no call is posted to
        // the bridge.
        if (!alive)
            return;
        pending.emplace_back(cookie, removed);
        if (!drainPosted) {
            drainPosted = true;
            // Queued, so the drain runs on the bridge's thread even when the store reported from
            // another thread.
            QMetaObject::invokeMethod(bridge, &BrowserCookieBridge::applyStoreChanges, Qt::QueuedConnection);
        }
    }
};

QString BrowserCookieBridge::markerHost() {
    // The reserved .invalid top-level domain never resolves, so no page of this host is ever
    // loaded.
    return QStringLiteral("bridge-sync.dropship.invalid");
}

QNetworkCookie BrowserCookieBridge::toBrowserCookie(const Cookie& cookie) {
    QNetworkCookie result(QByteArray::fromStdString(cookie.name), QByteArray::fromStdString(cookie.value));
    // A Domain attribute always makes a domain cookie in Chromium; a host-only cookie is written
    // without one and takes its host from the origin URL.
    if (cookie.isDomainCookie())
        result.setDomain(fromStd(cookie.domain));
    result.setPath(fromStd(cookie.path));
    result.setSecure(cookie.secure);
    result.setHttpOnly(cookie.httpOnly);
    // An expires of 0 is a session cookie and gets no expiration date; fromBrowserCookie maps the
    // other way.
    if (cookie.expires > 0)
        result.setExpirationDate(QDateTime::fromSecsSinceEpoch(cookie.expires, Qt::UTC));
    return result;
}

QUrl BrowserCookieBridge::browserOrigin(const Cookie& cookie) {
    // A domain cookie's host is its domain without the first character: ".example.com" gives the
    // origin host "example.com".
    const std::string host = cookie.isDomainCookie() ? cookie.domain.substr(1) : cookie.domain;
    QUrl url;
    url.setScheme(cookie.secure ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(fromStd(host));
    url.setPath(fromStd(cookie.path.empty() ? std::string("/") : cookie.path));
    return url;
}

Cookie BrowserCookieBridge::fromBrowserCookie(const QNetworkCookie& cookie) {
    Cookie result;
    result.name = cookie.name().toStdString();
    result.value = cookie.value().toStdString();
    // Lower-cased, and an empty path becomes "/", the same default browserOrigin uses, so echoes
    // compare with what was written.
    result.domain = cookie.domain().toLower().toStdString();
    result.path = cookie.path().isEmpty() ? std::string("/") : cookie.path().toStdString();
    result.secure = cookie.isSecure();
    result.httpOnly = cookie.isHttpOnly();
    result.expires = cookie.isSessionCookie() ? 0 : cookie.expirationDate().toSecsSinceEpoch();
    return result;
}

BrowserCookieBridge::BrowserCookieBridge(CookieStore& store, QWebEngineCookieStore& browserCookies,
                                         QObject* parent)
    : QObject(parent), m_store(store), m_browser(browserCookies), m_shared(std::make_shared<Shared>()) {
    connect(&m_browser, &QWebEngineCookieStore::cookieAdded, this, &BrowserCookieBridge::onBrowserAdded);
    connect(&m_browser, &QWebEngineCookieStore::cookieRemoved, this, &BrowserCookieBridge::onBrowserRemoved);

    // Changes the store took from the browser are skipped; writing them back would start an
    // endless round trip.
    m_listenerId = m_store.addListener(
        [shared = m_shared, self = this](const Cookie& cookie, bool removed, CookieStore::Source source) {
            if (source != CookieStore::Source::Browser)
                shared->post(self, cookie, removed);
        });
    // all() may itself report changes (cookies that expired since the last look) to the listener
    // above, which takes m_shared->mutex: so read before locking.
    const std::vector<Cookie> existing = m_store.all();
    {
        // Existing cookies are queued as additions and applied at once, so they all form the first
        // batch.
        std::lock_guard lock(m_shared->mutex);
        for (const Cookie& cookie : existing)
            m_shared->pending.emplace_back(cookie, false);
    }
    applyStoreChanges();
}

BrowserCookieBridge::~BrowserCookieBridge() {
    // The listener is removed first so the store reports no more. Clearing alive under the mutex
    // then waits for any post already running on another thread. Shared itself lives on in the
    // listener's copy of the pointer.
    m_store.removeListener(m_listenerId);
    std::lock_guard lock(m_shared->mutex);
    m_shared->alive = false;
}

void BrowserCookieBridge::applyStoreChanges() {
    std::vector<std::pair<Cookie, bool>> changes;
    {
        std::lock_guard lock(m_shared->mutex);
        // Takes every pending change and leaves the queue empty for posts that arrive during the
        // writes.
        changes.swap(m_shared->pending);
        m_shared->drainPosted = false;
    }
    // An empty drain, such as one called from whenBrowserSynced, uses no batch number and sets no
    // marker.
    if (changes.empty())
        return;
    const quint64 batch = ++m_lastBatch;
    for (const auto& [cookie, removed] : changes) {
        const QNetworkCookie browserCookie = toBrowserCookie(cookie);
        // Both a write (over an older value) and a deletion are reported as a removal.
        m_expectations.push_back({batch, true, cookie});
        if (removed) {
            m_browser.deleteCookie(browserCookie, browserOrigin(cookie));
        } else {
            // The addition is matched by value too, so a late echo of an older value is not taken
            // for this one.
            m_expectations.push_back({batch, false, cookie});
            m_browser.setCookie(browserCookie, browserOrigin(cookie));
        }
    }
    QNetworkCookie marker(markerName, QByteArray::number(batch));
    QUrl markerUrl;
    markerUrl.setScheme(QStringLiteral("http"));
    markerUrl.setHost(markerHost());
    markerUrl.setPath(QStringLiteral("/"));
    // Set after every write of the batch, so it is reported after all of their echoes.
    m_browser.setCookie(marker, markerUrl);
}

// Removes the first match only, so two writes of the same cookie wait for two echoes. A removal
// matches on identity alone. False means the report was not caused by the bridge.
bool BrowserCookieBridge::consumeExpectation(const Cookie& cookie, bool removal) {
    const auto found = std::find_if(m_expectations.begin(), m_expectations.end(), [&](const Expectation& e) {
        return e.removal == removal && e.cookie.sameIdentity(cookie) &&
               (removal || e.cookie.value == cookie.value);
    });
    if (found == m_expectations.end())
        return false;
    m_expectations.erase(found);
    return true;
}

std::optional<Cookie> BrowserCookieBridge::collateralRemoval(const Cookie& cookie) const {
    // A removal counts as collateral only while a deletion of the same name is still expected, and
    // the store still holds a cookie with this identity and value.
    const bool nameBeingDeleted =
        std::any_of(m_expectations.begin(), m_expectations.end(),
                    [&](const Expectation& e) { return e.removal && e.cookie.name == cookie.name; });
    if (!nameBeingDeleted)
        return std::nullopt;
    for (const Cookie& held : m_store.all()) {
        if (held.sameIdentity(cookie) && held.value == cookie.value)
            return held;
    }
    return std::nullopt;
}

void BrowserCookieBridge::onBrowserAdded(const QNetworkCookie& browserCookie) {
    if (browserCookie.domain() == markerHost()) {
        // Marker cookies never reach the store; only the marker name confirms a batch. Removals of
        // this host, including the old marker value being replaced, are ignored below.
        if (browserCookie.name() == markerName)
            batchConfirmed(browserCookie.value().toULongLong());
        return;
    }
    const Cookie cookie = fromBrowserCookie(browserCookie);
    if (consumeExpectation(cookie, false))
        return;
    m_store.set(cookie, CookieStore::Source::Browser);
}

void BrowserCookieBridge::onBrowserRemoved(const QNetworkCookie& browserCookie) {
    if (browserCookie.domain() == markerHost())
        return;
    const Cookie cookie = fromBrowserCookie(browserCookie);
    if (consumeExpectation(cookie, true))
        return;
    if (const auto held = collateralRemoval(cookie)) {
        // Put it back as a change of the store, so it is written and confirmed like any other.
        m_shared->post(this, *held, false);
        return;
    }
    m_store.remove(cookie.name, cookie.domain, cookie.path, CookieStore::Source::Browser);
}

void BrowserCookieBridge::batchConfirmed(quint64 batch) {
    // With max, a late marker of an older batch cannot move the confirmation back.
    m_confirmedBatch = std::max(m_confirmedBatch, batch);
    // Every echo of these batches has arrived before the marker; what is still expected never comes.
    std::erase_if(m_expectations, [&](const Expectation& e) { return e.batch <= m_confirmedBatch; });
    // Waiters are moved out before any is called, so a callback that registers a new waiter does
    // not disturb this loop.
    std::vector<Waiter> ready;
    for (auto it = m_waiters.begin(); it != m_waiters.end();) {
        if (it->batch <= m_confirmedBatch) {
            ready.push_back(std::move(*it));
            it = m_waiters.erase(it);
        } else {
            ++it;
        }
    }
    for (Waiter& waiter : ready)
        waiter.done();
}

void BrowserCookieBridge::whenBrowserSynced(std::function<void()> done, std::chrono::milliseconds timeout) {
    // Drains first, so every change reported before this call belongs to batch m_lastBatch or
    // earlier. For example, with last batch 3 and confirmed batch 2, the waiter waits for marker
    // 3.
    applyStoreChanges();
    const quint64 id = ++m_nextWaiterId;
    m_waiters.push_back({m_lastBatch, std::move(done), id});
    if (m_lastBatch <= m_confirmedBatch) {
        // Nothing is outstanding, so this runs done at once, before whenBrowserSynced returns.
        batchConfirmed(m_confirmedBatch);
        return;
    }
    // Tied to the bridge, so the timer never fires after it is gone. The waiter is looked up by id
    // because confirmation may already have run and removed it.
    QTimer::singleShot(timeout, this, [this, id] {
        const auto found =
            std::find_if(m_waiters.begin(), m_waiters.end(), [id](const Waiter& w) { return w.id == id; });
        if (found == m_waiters.end())
            return;
        const std::function<void()> done = std::move(found->done);
        // Erased before done runs, so a confirmation inside done cannot call it a second time.
        m_waiters.erase(found);
        done();
    });
}

} // namespace dropship
