#include "web/http_client_curl.h"

#include "web/curl_transfer.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

namespace dropship {
namespace {

constexpr const char* kPlainUserAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr const char* kTimedUserAgent = "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)";
constexpr const char* kTimedAccept =
    "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, "
    "application/vnd.ms-powerpoint, application/msword, */*";
constexpr const char* kFormType = "Content-Type: application/x-www-form-urlencoded";
constexpr int kDefaultTimeoutSeconds = 60;

// The plain operation sends the same four lines for GET and POST; libcurl adds Content-Length to a
// POST, and "Expect:" keeps it from ever adding "Expect: 100-continue".
std::optional<CurlExchange> plainExchange(const std::string& url, HttpMethod method,
                                          const std::string& body) {
    auto target = httpTarget(url);
    if (!target)
        return std::nullopt;
    CurlExchange exchange{*target,
                          method == HttpMethod::Post,
                          method == HttpMethod::Post ? body : std::string(),
                          kPlainUserAgent,
                          {}};
    exchange.headers = {"Accept: */*", "Referer: " + url, "Accept-Language: zh-cn", kFormType, "Expect:"};
    return exchange;
}

// The timed operation names the form type only for a POST that has a body (libcurl then adds the
// length); "Content-Type:" stops libcurl from adding its own for an empty POST.
std::optional<CurlExchange> timedExchange(const std::string& url, HttpMethod method, const Bytes& body) {
    auto target = httpTarget(url);
    if (!target)
        return std::nullopt;
    const bool post = method == HttpMethod::Post;
    CurlExchange exchange{*target, post, post ? body : std::string(), kTimedUserAgent, {}};
    exchange.headers = {kTimedAccept, "Referer: " + url, "Accept-Language: zh-cn"};
    exchange.headers.push_back(post && !body.empty() ? kFormType : "Content-Type:");
    exchange.headers.push_back("Expect:");
    return exchange;
}

// A transfer run by a worker thread on behalf of a waiting caller. The worker ends the caller's
// sleep through `finished` when the transfer is over.
struct Worker {
    CurlTransfer transfer;
    std::stop_source finished;
    std::mutex mutex;
    HttpAnswer answer; // guarded by mutex
    std::thread thread;
};

} // namespace

struct CurlHttpClient::Impl {
    void prepare(CurlExchange& exchange) const {
        exchange.stall = std::max(std::chrono::seconds(1), options.stallTimeout);
        exchange.clock = &clock;
    }

    // The time-out of seconds, scaled as the options say.
    Clock::Duration timeout(int seconds) const {
        return std::chrono::duration_cast<Clock::Duration>(
            std::chrono::duration<double, std::milli>(seconds * 1000.0 * options.timeoutScale));
    }

    Impl(CookieStore& s, CurlHttpClientOptions o)
        : store(s), options(o), clock(o.clock ? *o.clock : systemClock()) {}

    CookieStore& store;
    CurlHttpClientOptions options;
    Clock& clock;
    std::mutex workersMutex;
    std::list<std::shared_ptr<Worker>> workers;

    // Joins workers whose transfer has ended; those of abandoned requests end soon after the abort.
    void reapFinished() {
        std::lock_guard lock(workersMutex);
        for (auto it = workers.begin(); it != workers.end();) {
            if ((*it)->finished.stop_requested()) {
                (*it)->thread.join();
                it = workers.erase(it);
            } else {
                ++it;
            }
        }
    }
};

CurlHttpClient::CurlHttpClient(CookieStore& store, CurlHttpClientOptions options)
    : m_impl(std::make_unique<Impl>(store, std::move(options))) {}

CurlHttpClient::~CurlHttpClient() {
    std::lock_guard lock(m_impl->workersMutex);
    for (auto& worker : m_impl->workers)
        worker->transfer.abort();
    for (auto& worker : m_impl->workers)
        worker->thread.join();
}

HttpAnswer CurlHttpClient::httpExchange(const std::string& url, HttpMethod method, const std::string& body,
                                        std::stop_token stop) {
    auto exchange = plainExchange(url, method, body);
    if (!exchange)
        return {{}, 0, HttpFailure::BadAddress};
    if (stop.stop_requested())
        return {{}, 0, HttpFailure::Stopped};
    m_impl->prepare(*exchange);
    // Bytes that keep coming slowly never stall a transfer; the deadline ends it all the same.
    exchange->deadline = m_impl->clock.now() + m_impl->timeout(kDefaultTimeoutSeconds);
    CurlTransfer transfer;
    std::stop_callback onStop(stop, [&transfer] { transfer.abort(); });
    HttpAnswer answer;
    const TransferResult result = transfer.run(m_impl->store, *exchange, answer.body);
    answer.status = result.status;
    answer.failure = result.failure;
    return answer;
}

HttpAnswer CurlHttpClient::httpExchangeTimed(const std::string& url, HttpMethod method, const Bytes& body,
                                             int timeoutSeconds, std::stop_token stop) {
    m_impl->reapFinished();
    auto exchange = timedExchange(url, method, body);
    if (!exchange)
        return {{}, 0, HttpFailure::BadAddress};
    if (stop.stop_requested())
        return {{}, 0, HttpFailure::Stopped};
    m_impl->prepare(*exchange);
    const int seconds = timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeoutSeconds;
    // Fixed before the transfer starts, so nothing the transfer does comes before it.
    const Clock::TimePoint deadline = m_impl->clock.now() + m_impl->timeout(seconds);

    auto worker = std::make_shared<Worker>();
    CookieStore& store = m_impl->store;
    try {
        worker->thread = std::thread([worker, &store, exchange = std::move(*exchange)] {
            HttpAnswer answer;
            const TransferResult result = worker->transfer.run(store, exchange, answer.body);
            answer.status = result.status;
            answer.failure = result.failure;
            {
                std::lock_guard lock(worker->mutex);
                worker->answer = std::move(answer);
            }
            worker->finished.request_stop();
        });
    } catch (const std::system_error&) {
        return {{}, 0, HttpFailure::NetworkError}; // no thread to run it: a failed request
    }
    {
        std::lock_guard lock(m_impl->workersMutex);
        m_impl->workers.push_back(worker);
    }

    // The sleep ends at the deadline, when the worker is finished, or on the caller's stop.
    std::stop_source wake;
    std::stop_callback onFinished(worker->finished.get_token(), [&wake] { wake.request_stop(); });
    std::stop_callback onStop(stop, [&wake] { wake.request_stop(); });
    m_impl->clock.sleepUntil(deadline, wake.get_token());
    // The deadline is looked at first: a transfer that ended as it passed (the stall limit fires at
    // the same minute) must not turn the time-out into an empty answer.
    const bool timedOut = m_impl->clock.now() >= deadline;
    if (!timedOut && !stop.stop_requested() && worker->finished.stop_requested()) {
        std::lock_guard lock(worker->mutex);
        return std::move(worker->answer);
    }
    worker->transfer.abort();
    return {{}, 0, stop.stop_requested() ? HttpFailure::Stopped : HttpFailure::TimedOut};
}

} // namespace dropship
