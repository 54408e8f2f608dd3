/*
 * Keeps one libcurl cookie engine, reached through a share handle, as the program's cookie store
 * and reports every change in it to listeners. Each public call takes stateMutex and runs sync.
 * sync reads the engine's list through a private control easy handle, compares it with `known` and
 * queues the differences. After the lock is released, deliver hands the queued changes to
 * listeners one at a time. set and remove write tab-separated lines into the engine with
 * CURLOPT_COOKIELIST, then sync again so their own change carries the caller's Source.
 */
#include "web/cookie_store.h"

#include "text/ascii_case.h"
#include "web/curl_global.h"
#include "web/http_target.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <curl/curl.h>
#include <deque>
#include <mutex>

namespace dropship {
namespace {

// libcurl puts this before the domain field of an HttpOnly cookie line; it is stripped before the
// fields are split and written back when a cookie is stored.
constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

// An expiry of 0 marks a session cookie, which stays live; otherwise a cookie is live only while
// its expiry is strictly after now, so expires == now already counts as expired.
bool isLive(const Cookie& cookie, std::int64_t now) {
    return cookie.expires == 0 || cookie.expires > now;
}

// Each char is cast to unsigned char first, so bytes of 0x80 and above reach the predicate as
// 128..255 rather than as negative values.
bool hasByteOf(std::string_view text, bool (*bad)(unsigned char)) {
    return std::any_of(text.begin(), text.end(),
                       [bad](char c) { return bad(static_cast<unsigned char>(c)); });
}

// Bytes below 0x20 and DEL; every field predicate refuses them, since a tab or newline would shift
// the columns of the line written to libcurl.
bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}
bool badInName(unsigned char c) {
    return isControl(c) || c == ' ' || c == '=' || c == ';' || c == ',';
}
bool badInValue(unsigned char c) {
    return isControl(c) || c == ';';
}
bool badInDomain(unsigned char c) {
    return isControl(c) || c == ' ' || c == ';' || c == '/' || c == ',';
}
bool badInPath(unsigned char c) {
    return isControl(c) || c == ';';
}

// The domain is checked without its leading dot. '.' alone or '..example' leaves an empty or
// dot-led rest and is refused, while '.example.localhost' is checked as 'example.localhost'. The
// path must start with '/'; the value may be empty.
bool wellFormed(const Cookie& c) {
    const std::string_view bareDomain = c.isDomainCookie() ? std::string_view(c.domain).substr(1) : c.domain;
    return !c.name.empty() && !hasByteOf(c.name, badInName) && !hasByteOf(c.value, badInValue) &&
           !bareDomain.empty() && bareDomain.front() != '.' && !hasByteOf(c.domain, badInDomain) &&
           !c.path.empty() && c.path.front() == '/' && !hasByteOf(c.path, badInPath);
}

// One line of libcurl's cookie list: [#HttpOnly_]domain TAB tailmatch TAB path TAB secure TAB
// expires TAB name TAB value.
std::string toNetscapeLine(const Cookie& c, std::int64_t expires) {
    // The tailmatch column follows the leading dot: a domain cookie is written as
    // '.example.localhost TRUE', a host-only one as 'seller.example.localhost FALSE'. expires is a
    // separate argument so set and remove can write a stored cookie with expiry 1 to delete it.
    std::string line = c.httpOnly ? std::string(kHttpOnlyPrefix) : std::string();
    line += c.domain + '\t' + (c.isDomainCookie() ? "TRUE" : "FALSE") + '\t' + c.path + '\t' +
            (c.secure ? "TRUE" : "FALSE") + '\t' + std::to_string(expires) + '\t' + c.name + '\t' + c.value;
    return line;
}

std::optional<Cookie> fromNetscapeLine(std::string_view line) {
    Cookie c;
    if (line.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix) {
        c.httpOnly = true;
        line.remove_prefix(kHttpOnlyPrefix.size());
    }
    std::array<std::string_view, 7> fields{};
    std::size_t count = 0;
    while (count < fields.size()) {
        // No tab is searched for in the last slot, so the seventh field takes the rest of the
        // line, tabs included.
        const std::size_t tab = count + 1 < fields.size() ? line.find('\t') : std::string_view::npos;
        fields[count++] = line.substr(0, tab);
        if (tab == std::string_view::npos)
            break;
        line.remove_prefix(tab + 1);
    }
    // Six fields are accepted and give an empty value, so 'a.localhost TRUE / FALSE 0 sid' yields
    // sid="". A line with fewer fields is skipped.
    if (count < 6)
        return std::nullopt;
    const bool tailmatch = fields[1] == "TRUE";
    // A tailmatching cookie gets a leading dot if the engine printed it without one, so its
    // identity equals what toNetscapeLine wrote. With FALSE the domain is kept as printed.
    c.domain = std::string(tailmatch && fields[0].substr(0, 1) != "." ? "." : "") + std::string(fields[0]);
    c.path = std::string(fields[2]);
    c.secure = fields[3] == "TRUE";
    // A field that does not parse leaves c.expires at its default of 0, so the cookie reads as a
    // session cookie.
    std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), c.expires);
    c.name = std::string(fields[5]);
    c.value = count > 6 ? std::string(fields[6]) : std::string();
    return c;
}

// Cookie path '/docs' matches '/docs', '/docs/' and '/docs/a' but not '/docsx'. After the prefix,
// the request path must end, or the cookie path must end in '/', or the next request byte must be
// '/'. An empty request path is treated as '/'.
bool pathMatches(std::string_view cookiePath, std::string_view requestPath) {
    if (requestPath.empty())
        requestPath = "/";
    if (requestPath.substr(0, cookiePath.size()) != cookiePath)
        return false;
    return requestPath.size() == cookiePath.size() || cookiePath.back() == '/' ||
           requestPath[cookiePath.size()] == '/';
}

// One queued notification: the cookie as it now is, or as it last was for a removal, and the
// Source it is reported with.
struct Change {
    Cookie cookie;
    bool removed = false;
    CookieStore::Source source = CookieStore::Source::Http;
};

} // namespace

// A host-only domain must equal the host exactly. For '.example.localhost', the bare
// 'example.localhost' matches, as does any longer host ending in '.example.localhost', such as
// 'seller.example.localhost'. 'badexample.localhost' fails because the dot belongs to the compared
// suffix.
bool cookieDomainMatches(std::string_view cookieDomain, std::string_view host) {
    if (cookieDomain.empty() || cookieDomain.front() != '.')
        return cookieDomain == host;
    const std::string_view bare = cookieDomain.substr(1);
    if (host == bare)
        return true;
    return host.size() > cookieDomain.size() &&
           host.substr(host.size() - cookieDomain.size()) == cookieDomain;
}

// Lock order is stateMutex, then queueMutex inside sync. deliver takes notifyMutex and then holds
// queueMutex or listenersMutex only briefly, and never takes stateMutex.
struct CookieStore::Impl {
    explicit Impl(Clock& c) : clock(c) {}

    Clock& clock;
    CURLSH* share = nullptr;
    // One mutex per curl_lock_data kind, indexed by the value libcurl passes. The access mode is
    // ignored, so shared reads are exclusive too.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> shareLocks;

    mutable std::mutex stateMutex; // guards control and known
    CURL* control = nullptr;       // used only to read and write the shared cookie list
    struct Known {
        Cookie cookie;
        std::uint64_t order = 0;
    };
    std::vector<Known> known; // the engine's live cookies as last seen, in order of first appearance
    // A cookie keeps its order number across value changes; one that is removed and added again
    // gets a new number.
    std::uint64_t nextOrder = 0;

    std::mutex queueMutex; // pending notifications, filled under stateMutex in the order of changes
    std::deque<Change> queue;
    std::recursive_mutex notifyMutex; // one delivery at a time; a listener may call back in

    std::mutex listenersMutex;
    std::vector<std::pair<ListenerId, Listener>> listeners;
    ListenerId nextListener = 1;

    // libcurl calls this around any use of shared data; self is the Impl registered as
    // CURLSHOPT_USERDATA in the constructor.
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<Impl*>(self)->shareLocks[static_cast<std::size_t>(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<Impl*>(self)->shareLocks[static_cast<std::size_t>(data)].unlock();
    }

    // Expired entries are dropped here by the store's clock, so a cookie that merely expires is
    // reported as removed at the next sync. A failing getinfo yields an empty list, and sync then
    // reports every known cookie as removed.
    std::vector<Cookie> readEngine() const {
        std::vector<Cookie> cookies;
        curl_slist* list = nullptr;
        if (curl_easy_getinfo(control, CURLINFO_COOKIELIST, &list) != CURLE_OK)
            return cookies;
        const std::int64_t now = clock.unixSeconds();
        for (const curl_slist* item = list; item; item = item->next)
            if (auto cookie = fromNetscapeLine(item->data); cookie && isLive(*cookie, now))
                cookies.push_back(std::move(*cookie));
        curl_slist_free_all(list);
        return cookies;
    }

    // The pointer points into `known` and becomes invalid at the next sync, which replaces the
    // vector.
    const Cookie* findKnown(const Cookie& identity) const {
        for (const Known& k : known)
            if (k.cookie.sameIdentity(identity))
                return &k.cookie;
        return nullptr;
    }

    // Brings `known` up to the engine's list and queues every difference. A difference on the
    // identity `own` is attributed to ownSource, every other one to an HTTP answer.
    void sync(const Cookie* own = nullptr, Source ownSource = Source::Http) {
        const std::vector<Cookie> current = readEngine();
        std::vector<Change> changes;
        auto sourceOf = [&](const Cookie& c) {
            return own && own->sameIdentity(c) ? ownSource : Source::Http;
        };
        std::vector<Known> next;
        // A known cookie missing from the engine is queued as removed, with its last seen
        // contents. One whose fields changed is queued with its new contents. Either way a
        // surviving cookie keeps its order number.
        for (const Known& k : known) {
            auto it = std::find_if(current.begin(), current.end(),
                                   [&](const Cookie& c) { return c.sameIdentity(k.cookie); });
            if (it == current.end()) {
                changes.push_back({k.cookie, true, sourceOf(k.cookie)});
                continue;
            }
            if (!(*it == k.cookie))
                changes.push_back({*it, false, sourceOf(*it)});
            next.push_back({*it, k.order});
        }
        // Engine cookies not yet known are appended with fresh order numbers in the engine's list
        // order and queued as additions.
        for (const Cookie& c : current) {
            const bool seen = std::any_of(next.begin(), next.end(),
                                          [&](const Known& k) { return k.cookie.sameIdentity(c); });
            if (!seen) {
                next.push_back({c, nextOrder++});
                changes.push_back({c, false, sourceOf(c)});
            }
        }
        known = std::move(next);
        // Queuing happens while stateMutex is still held, so the queue order matches the order in
        // which syncs ran across threads.
        std::lock_guard queueLock(queueMutex);
        queue.insert(queue.end(), changes.begin(), changes.end());
    }

    // The result only says whether libcurl took the option, not whether the engine kept the
    // cookie; set checks that by syncing.
    bool write(const Cookie& c, std::int64_t expires) {
        const std::string line = toNetscapeLine(c, expires);
        return curl_easy_setopt(control, CURLOPT_COOKIELIST, line.c_str()) == CURLE_OK;
    }

    // notifyMutex makes deliveries from different threads take turns; being recursive, it lets a
    // listener that calls set or remove deliver its own changes inside this loop. Each change is
    // popped alone and the listener list copied before calling out, so listeners may be added or
    // removed during a call.
    void deliver() {
        std::lock_guard notifyLock(notifyMutex);
        for (;;) {
            Change change;
            {
                std::lock_guard queueLock(queueMutex);
                if (queue.empty())
                    return;
                change = std::move(queue.front());
                queue.pop_front();
            }
            std::vector<Listener> targets;
            {
                std::lock_guard listenersLock(listenersMutex);
                for (const auto& entry : listeners)
                    targets.push_back(entry.second);
            }
            for (const Listener& listener : targets)
                listener(change.cookie, change.removed, change.source);
        }
    }
};

// The lock callbacks and their userdata are registered before cookie data is shared; then the
// control handle that readEngine and write use is attached.
CookieStore::CookieStore(Clock& clock) : m_impl(std::make_unique<Impl>(clock)) {
    ensureCurlGlobalInit();
    m_impl->share = curl_share_init();
    curl_share_setopt(m_impl->share, CURLSHOPT_LOCKFUNC, &Impl::lock);
    curl_share_setopt(m_impl->share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock);
    curl_share_setopt(m_impl->share, CURLSHOPT_USERDATA, m_impl.get());
    curl_share_setopt(m_impl->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    m_impl->control = curl_easy_init();
    curl_easy_setopt(m_impl->control, CURLOPT_SHARE, m_impl->share);
}

// The control handle is cleaned up before the share it is attached to.
CookieStore::~CookieStore() {
    curl_easy_cleanup(m_impl->control);
    curl_share_cleanup(m_impl->share);
}

bool CookieStore::set(const Cookie& cookie, Source source) {
    Cookie c = cookie;
    // Lowercasing the domain first makes 'Example.Localhost' and 'example.localhost' one identity.
    c.domain = lowerAscii(c.domain);
    bool accepted = false;
    {
        std::lock_guard lock(m_impl->stateMutex);
        // This first sync reports changes that transfers made since the last call as Http, before
        // this write can be blamed for them.
        m_impl->sync();
        const Cookie* existing = m_impl->findKnown(c);
        const bool live = isLive(c, m_impl->clock.unixSeconds());
        // An Api write is refused both when the new cookie is HttpOnly and when it would replace
        // or delete an HttpOnly one.
        const bool touchesHttpOnly = c.httpOnly || (existing && existing->httpOnly);
        if (wellFormed(c) && !(source == Source::Api && touchesHttpOnly)) {
            if (!live) {
                // An expiry in the past deletes; without a cookie to delete there is nothing to do.
                accepted = !existing || m_impl->write(*existing, 1);
            } else {
                accepted = m_impl->write(c, c.expires);
            }
            // This second sync attributes a difference on this identity to source; any other
            // difference goes out as Http.
            m_impl->sync(&c, source);
            if (accepted && live) {
                const Cookie* stored = m_impl->findKnown(c);
                // A live write counts only if the engine now holds the identity with the same
                // value and HttpOnly flag, so a line the engine ignored returns false.
                accepted = stored && stored->value == c.value && stored->httpOnly == c.httpOnly;
            }
        }
    }
    // Delivery runs after stateMutex is released so listeners can call back into the store.
    m_impl->deliver();
    return accepted;
}

bool CookieStore::remove(const std::string& name, const std::string& domain, const std::string& path,
                         Source source) {
    Cookie identity;
    identity.name = name;
    identity.domain = lowerAscii(domain);
    identity.path = path;
    bool removed = false;
    {
        std::lock_guard lock(m_impl->stateMutex);
        m_impl->sync();
        const Cookie* existing = m_impl->findKnown(identity);
        if (existing && !(source == Source::Api && existing->httpOnly)) {
            // Copied because the next sync replaces `known`, and with it the memory `existing`
            // points to.
            const Cookie victim = *existing;
            m_impl->write(victim, 1);
            m_impl->sync(&victim, source);
            // True only when the identity is really gone from the engine after the write.
            removed = m_impl->findKnown(victim) == nullptr;
        }
    }
    m_impl->deliver();
    return removed;
}

std::vector<Cookie> CookieStore::all() const {
    std::vector<Cookie> cookies;
    {
        std::lock_guard lock(m_impl->stateMutex);
        m_impl->sync();
        for (const Impl::Known& k : m_impl->known)
            cookies.push_back(k.cookie);
    }
    m_impl->deliver();
    return cookies;
}

std::vector<Cookie> CookieStore::cookiesFor(std::string_view url, bool includeHttpOnly) const {
    const auto target = httpTarget(url);
    if (!target)
        return {};
    const std::string_view path = requestPath(target->objectPath);
    std::vector<Impl::Known> matching;
    {
        std::lock_guard lock(m_impl->stateMutex);
        m_impl->sync();
        for (const Impl::Known& k : m_impl->known) {
            const Cookie& c = k.cookie;
            // HttpOnly cookies drop out when includeHttpOnly is false, and secure ones drop out
            // for a non-secure URL. Host and path rules follow; expired cookies were already
            // removed by sync.
            if ((includeHttpOnly || !c.httpOnly) && (target->secure || !c.secure) &&
                cookieDomainMatches(c.domain, target->host) && pathMatches(c.path, path))
                matching.push_back(k);
        }
    }
    m_impl->deliver();
    // Paths '/a/b', '/' and '/' with orders 5, 7 and 2 come out as '/a/b', then the '/' of order
    // 2, then the '/' of order 7.
    std::stable_sort(matching.begin(), matching.end(), [](const Impl::Known& a, const Impl::Known& b) {
        return a.cookie.path.size() != b.cookie.path.size() ? a.cookie.path.size() > b.cookie.path.size()
                                                            : a.order < b.order;
    });
    std::vector<Cookie> cookies;
    for (Impl::Known& k : matching)
        cookies.push_back(std::move(k.cookie));
    return cookies;
}

CookieStore::ListenerId CookieStore::addListener(Listener listener) {
    std::lock_guard lock(m_impl->listenersMutex);
    // Ids start at 1 and are never reused; removeListener ignores an unknown id.
    const ListenerId id = m_impl->nextListener++;
    m_impl->listeners.emplace_back(id, std::move(listener));
    return id;
}

void CookieStore::removeListener(ListenerId id) {
    std::lock_guard lock(m_impl->listenersMutex);
    std::erase_if(m_impl->listeners, [id](const auto& entry) { return entry.first == id; });
}

CURLSH* CookieStore::share() const {
    return m_impl->share;
}

// HTTP clients call this after each transfer so that changes the answer made inside the engine are
// reported as Http.
void CookieStore::syncAfterTransfer() {
    {
        std::lock_guard lock(m_impl->stateMutex);
        m_impl->sync();
    }
    m_impl->deliver();
}

} // namespace dropship
