/*
 * Runs the simulator's HTTP server. start binds a loopback listener and an accept thread that
 * gives each connection a thread of its own. That thread reads one request and records it, then
 * takes the path's fault if there is one. It then either sends the fault's answer or dispatches to
 * a route and writes or spoils that answer. Routes, sessions, faults, recorded requests and
 * connections live in Impl under one mutex; handlers run outside it, so they may call SimServer
 * methods that take it. stop sets stopping, wakes any pause, unblocks accept by shutting the
 * listener down, then shuts down and joins every connection.
 */
#include "sim/sim_server.h"

#include "sim/builtin_routes.h"
#include "sim/http_wire.h"
#include "sim/sim_faults.h"
#include "web/endpoints_config.h"

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace dropship::sim {
namespace {

constexpr const char* kSessionCookie = "cookie2";

// Makes a 32-character hex token. The engine is seeded once and shared, and the mutex is there
// because createSession can be called from several connection threads at once.
std::string randomToken() {
    static std::mutex mutex;
    static std::mt19937_64 engine{std::random_device{}()};
    std::lock_guard lock(mutex);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 32; ++i)
        token += kHex[engine() % 16];
    return token;
}

} // namespace

struct SimServer::Impl {
    explicit Impl(std::string domain) : cookieDomain(std::move(domain)) {}

    struct Route {
        Handler handler;
        bool requiresLogin = true;
    };
    struct Connection {
        int fd = -1; // guarded by mutex once the connection is served; -1 after a reset closed it
        std::thread thread;
        // Set by the connection thread as its very last step; only connections with it set are
        // joined by reapConnections.
        std::atomic<bool> done{false};
    };

    std::string cookieDomain;
    int listenFd = -1;
    std::uint16_t port = 0;
    std::thread acceptThread;
    std::atomic<bool> stopping{false};

    mutable std::mutex mutex; // everything below
    // pause waits on it and stop notifies it. stopping is set under mutex, so a wait cannot miss
    // the stop.
    std::condition_variable stopSignal;
    std::map<std::tuple<std::string, std::string, std::string>, Route>
        routes;               // account ("" all), method, path
    std::string routeAccount; // the account of the open AccountRoutes scope, "" outside one
    std::vector<Request> requests;
    std::map<std::string, std::string> sessions; // token -> account (GBK)
    std::vector<std::pair<std::string, std::string>> accounts;
    // A std::list, so each Connection keeps its address while others are added or erased; its
    // thread holds a reference to it until it is reaped.
    std::list<Connection> connections;
    std::map<std::string, Fault> faults; // by path
    int sessionRequestsLeft = -1;        // requests the sessions still let through; -1: no end

    // Runs on acceptThread. An accept error ends the loop once stopping is set, because stop shuts
    // the listener down to wake accept; only EINTR and ECONNABORTED are retried.
    void acceptLoop(SimServer& owner) {
        while (!stopping) {
            const int fd = ::accept(listenFd, nullptr, nullptr);
            if (fd < 0) {
                if (stopping || (errno != EINTR && errno != ECONNABORTED))
                    return;
                continue;
            }
            std::lock_guard lock(mutex);
            // Finished connections are reaped here, once per new connection; stop joins whatever
            // is left.
            reapConnections();
            Connection& connection = connections.emplace_back();
            connection.fd = fd;
            connection.thread = std::thread([this, &owner, &connection, fd] {
                serve(owner, connection, fd);
                {
                    std::lock_guard closing(mutex);
                    if (connection.fd >= 0) // the peer sees the end now; the fd is closed when reaped
                        ::shutdown(connection.fd, SHUT_RDWR);
                }
                connection.done = true;
            });
        }
    }

    // Called with mutex held. join returns promptly because done is the thread's last act, and the
    // fd is closed here unless a reset already closed it.
    void reapConnections() {
        for (auto it = connections.begin(); it != connections.end();) {
            if (it->done) {
                it->thread.join();
                if (it->fd >= 0)
                    ::close(it->fd);
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Handles the single request a connection carries. The request is recorded before routing, so
    // faulted requests are recorded as well, and the fault is taken in the same locked step.
    void serve(SimServer& owner, Connection& connection, int fd) {
        std::optional<Request> request = readRequest(fd);
        if (!request)
            return;
        std::optional<Fault> fault;
        {
            std::lock_guard lock(mutex);
            requests.push_back(*request);
            fault = takeFault(request->path);
        }
        // A replacing fault (status, garbage, redirect loop) keeps the route from running. The
        // other kinds leave response empty so that dispatch runs.
        std::optional<Response> response = fault ? faultAnswer(*fault, *request) : std::nullopt;
        if (!response)
            response = dispatch(owner, *request);
        // A stop during the delay drops the answer; the thread ends and the connection is shut
        // down.
        if (response->delay.count() > 0 && !pause(response->delay))
            return;
        if (!fault) {
            writeResponse(fd, *response);
            return;
        }
        if (sendSpoiled(fd, *fault, *response,
                        [this](std::chrono::milliseconds wait) { return pause(wait); }))
            reset(connection);
    }

    // Waits, cut short by stop(); false when the server is stopping.
    bool pause(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex);
        // The predicate keeps a spurious wake-up waiting and ends the wait at once on a stop.
        stopSignal.wait_for(lock, wait, [this] { return stopping.load(); });
        return !stopping;
    }

    // The fault of a request to path, counted; nullopt when there is none. Under mutex.
    std::optional<Fault> takeFault(const std::string& path) {
        const auto found = faults.find(path);
        if (found == faults.end())
            return std::nullopt;
        // The copy is taken before the count goes down. With times 2, the first two requests get
        // the fault and the second one erases it; negative times never count down.
        Fault fault = found->second;
        if (found->second.times > 0 && --found->second.times == 0)
            faults.erase(found);
        return fault;
    }

    // Closes with a reset instead of the usual end: the peer reads ECONNRESET.
    void reset(Connection& connection) {
        std::lock_guard lock(mutex);
        if (connection.fd < 0)
            return;
        // SO_LINGER on with a zero timeout makes close send RST. fd becomes -1 afterwards, so the
        // thread's shutdown, the reaper and stop all leave the closed number alone.
        const linger abortive{1, 0};
        ::setsockopt(connection.fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        ::close(connection.fd);
        connection.fd = -1;
    }

    // Whether the request's session lets it through, counting it against the sessions' end.
    bool passesSession(SimServer& owner, const Request& request) {
        // loggedIn takes mutex itself, so it has to run before the lock here.
        if (!owner.loggedIn(request))
            return false;
        std::lock_guard lock(mutex);
        if (sessionRequestsLeft < 0)
            return true;
        // After endSessionsAfter(2), two requests pass (2 to 1 to 0). The third clears every
        // session, restores -1 and gets the log-in page.
        if (sessionRequestsLeft == 0) {
            sessions.clear();
            sessionRequestsLeft = -1;
            return false;
        }
        --sessionRequestsLeft;
        return true;
    }

    // The route is found and copied under the lock, and its handler runs outside it, so a handler
    // can call SimServer methods that lock.
    Response dispatch(SimServer& owner, const Request& request) {
        Route route;
        {
            std::lock_guard lock(mutex);
            const auto session = sessions.find(request.cookie(kSessionCookie));
            const std::string account = session == sessions.end() ? std::string() : session->second;
            const auto find = [&](const std::string& owner) {
                const auto exact = routes.find({owner, request.method, request.path});
                return exact != routes.end() ? exact : routes.find({owner, "*", request.path});
            };
            // Lookup order: the session account's routes for the exact method, then its "*"
            // routes, then the same two among routes of no account. A request without a session
            // skips the first pair.
            auto it = account.empty() ? routes.end() : find(account);
            if (it == routes.end())
                it = find({});
            if (it == routes.end())
                return htmlPage("<html><body>404</body></html>", 404);
            route = it->second;
        }
        // passesSession runs only here, so requests to routes that need no log-in never use up the
        // endSessionsAfter count.
        if (route.requiresLogin && !passesSession(owner, request))
            return loginPage(request.target, {});
        // A handler's std::exception becomes a 500 page. If it escaped the connection thread,
        // std::terminate would be called.
        try {
            return route.handler(request);
        } catch (const std::exception&) {
            return htmlPage("<html><body>500</body></html>", 500);
        }
    }
};

SimServer::SimServer(std::string cookieDomain) : m_impl(std::make_unique<Impl>(std::move(cookieDomain))) {
    // Built-in routes go in first, so a route registered later with the same method and path
    // replaces them.
    addBuiltinRoutes(*this);
}

SimServer::~SimServer() {
    stop();
}

bool SimServer::start(std::uint16_t port) {
    // A server that is already listening is not started a second time.
    if (m_impl->listenFd >= 0)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return false;
    }
    m_impl->listenFd = fd;
    m_impl->port = ntohs(address.sin_port);
    // Cleared so that a stopped server can start again.
    m_impl->stopping = false;
    m_impl->acceptThread = std::thread([this] { m_impl->acceptLoop(*this); });
    return true;
}

// Returns at once when not listening, so a second call, such as the one the destructor makes, does
// nothing.
void SimServer::stop() {
    if (m_impl->listenFd < 0)
        return;
    {
        std::lock_guard lock(m_impl->mutex);
        // Set and notified under mutex, so a pause caught between its predicate check and its wait
        // still wakes up.
        m_impl->stopping = true;
        m_impl->stopSignal.notify_all();
    }
    ::shutdown(m_impl->listenFd, SHUT_RDWR);
    // The listener's shutdown makes the blocked accept fail, so the accept thread ends and is
    // joined before its fd is closed.
    m_impl->acceptThread.join();
    ::close(m_impl->listenFd);
    m_impl->listenFd = -1;
    // Joined without the lock: a connection thread may still need it to finish its answer.
    std::list<Impl::Connection> connections;
    {
        std::lock_guard lock(m_impl->mutex);
        connections.swap(m_impl->connections);
        // Shutting each connection down ends its blocking reads and writes, so the joins below can
        // return.
        for (Impl::Connection& connection : connections)
            if (connection.fd >= 0)
                ::shutdown(connection.fd, SHUT_RDWR);
    }
    for (Impl::Connection& connection : connections) {
        connection.thread.join();
        // fd is -1 for a connection that a reset already closed.
        if (connection.fd >= 0)
            ::close(connection.fd);
    }
}

std::uint16_t SimServer::port() const {
    return m_impl->port;
}

const std::string& SimServer::cookieDomain() const {
    return m_impl->cookieDomain;
}

std::string SimServer::origin(std::string_view hostLabel) const {
    return "http://" + std::string(hostLabel) + "." + m_impl->cookieDomain + ":" +
           std::to_string(m_impl->port);
}

void SimServer::route(std::string method, std::string path, Handler handler, bool requiresLogin) {
    std::lock_guard lock(m_impl->mutex);
    // Keyed by the open AccountRoutes account, which is "" outside a scope; operator[] replaces an
    // earlier route with the same key.
    m_impl->routes[{m_impl->routeAccount, std::move(method), std::move(path)}] =
        Impl::Route{std::move(handler), requiresLogin};
}

AccountRoutes::AccountRoutes(SimServer& server, std::string gbkAccount) : m_server(server) {
    std::lock_guard lock(m_server.m_impl->mutex);
    // Routes registered from now on belong to this account, until the destructor clears it.
    m_server.m_impl->routeAccount = std::move(gbkAccount);
}

AccountRoutes::~AccountRoutes() {
    std::lock_guard lock(m_server.m_impl->mutex);
    m_server.m_impl->routeAccount.clear();
}

std::vector<Request> SimServer::requests() const {
    std::lock_guard lock(m_impl->mutex);
    // Returns a copy taken under the lock, so the caller can read it while connections keep
    // recording.
    return m_impl->requests;
}

void SimServer::clearRequests() {
    std::lock_guard lock(m_impl->mutex);
    m_impl->requests.clear();
}

void SimServer::setFault(std::string path, Fault fault) {
    std::lock_guard lock(m_impl->mutex);
    // times 0 removes the path's fault instead of storing a new one.
    if (fault.times == 0)
        m_impl->faults.erase(path);
    else
        m_impl->faults[std::move(path)] = fault;
}

void SimServer::clearFault(const std::string& path) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->faults.erase(path);
}

void SimServer::clearFaults() {
    std::lock_guard lock(m_impl->mutex);
    m_impl->faults.clear();
}

void SimServer::addAccount(std::string user, std::string password) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->accounts.emplace_back(std::move(user), std::move(password));
}

bool SimServer::acceptsLogin(std::string_view user, std::string_view password) const {
    // An empty user or password is refused even when no accounts were added.
    if (user.empty() || password.empty())
        return false;
    std::lock_guard lock(m_impl->mutex);
    if (m_impl->accounts.empty())
        return true;
    for (const auto& [knownUser, knownPassword] : m_impl->accounts)
        if (knownUser == user && knownPassword == password)
            return true;
    return false;
}

std::string SimServer::createSession(std::string gbkAccount) {
    // The token is made before taking mutex, because randomToken locks a mutex of its own.
    std::string token = randomToken();
    std::lock_guard lock(m_impl->mutex);
    m_impl->sessions[token] = std::move(gbkAccount);
    return token;
}

void SimServer::endSession(const Request& request) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->sessions.erase(request.cookie(kSessionCookie));
}

void SimServer::endAllSessions() {
    std::lock_guard lock(m_impl->mutex);
    m_impl->sessions.clear();
}

void SimServer::endSessionsAfter(int requests) {
    std::lock_guard lock(m_impl->mutex);
    // Any negative value is stored as -1, the marker for sessions that never end by count.
    m_impl->sessionRequestsLeft = requests < 0 ? -1 : requests;
}

bool SimServer::loggedIn(const Request& request) const {
    std::lock_guard lock(m_impl->mutex);
    // Without the cookie the lookup key is "", which no session has, since every token is 32
    // characters.
    return m_impl->sessions.contains(request.cookie(kSessionCookie));
}

std::string SimServer::accountOf(const Request& request) const {
    std::lock_guard lock(m_impl->mutex);
    const auto it = m_impl->sessions.find(request.cookie(kSessionCookie));
    return it == m_impl->sessions.end() ? std::string() : it->second;
}

Endpoints SimServer::endpoints() const {
    return simulatorEndpoints("http", m_impl->cookieDomain, m_impl->port);
}

namespace {
// A function-local static, so route files that register from their own static initialisers find it
// constructed, whatever order the files are initialised in.
std::vector<RouteSet>& routeSets() {
    static std::vector<RouteSet> sets;
    return sets;
}
} // namespace

bool registerRouteSet(RouteSet routeSet) {
    routeSets().push_back(routeSet);
    // Returns true so the call can initialise a namespace-scope static bool.
    return true;
}

void installRegisteredRouteSets(SimServer& server) {
    // Route sets are installed in the order they were registered.
    for (RouteSet routeSet : routeSets())
        routeSet(server);
}

} // namespace dropship::sim
