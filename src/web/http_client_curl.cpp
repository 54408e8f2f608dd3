#include "web/http_client_curl.h"

#include "text/gbk.h"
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
    Bytes body; // guarded by mutex
    std::thread thread;
};

} // namespace

const Bytes& timedOutAnswer() {
    static const Bytes text =
        utf8ToGbk("超时返回，指定网站不能访问，或者你的网络出现问题，你可以把参数中的＂超时＂值设置长一些。");
    return text;
}

struct CurlHttpClient::Impl {
    void prepare(CurlExchange& exchange) const {
        exchange.stall = std::max(std::chrono::seconds(1), options.stallTimeout);
        exchange.clock = &clock;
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

Bytes CurlHttpClient::httpRequest(const std::string& url, HttpMethod method, const std::string& body,
                                  std::stop_token stop) {
    auto exchange = plainExchange(url, method, body);
    if (!exchange || stop.stop_requested())
        return {};
    m_impl->prepare(*exchange);
    CurlTransfer transfer;
    std::stop_callback onStop(stop, [&transfer] { transfer.abort(); });
    Bytes answer;
    transfer.run(m_impl->store, *exchange, answer);
    return answer;
}

Bytes CurlHttpClient::httpRequestTimed(const std::string& url, HttpMethod method, const Bytes& body,
                                       int timeoutSeconds, std::stop_token stop) {
    m_impl->reapFinished();
    auto exchange = timedExchange(url, method, body);
    if (!exchange || stop.stop_requested())
        return {};
    m_impl->prepare(*exchange);
    const auto seconds = timeoutSeconds > 0 ? timeoutSeconds : 60;
    const auto timeout = std::chrono::duration_cast<Clock::Duration>(
        std::chrono::duration<double, std::milli>(seconds * 1000.0 * m_impl->options.timeoutScale));
    // Fixed before the transfer starts, so nothing the transfer does comes before it.
    const Clock::TimePoint deadline = m_impl->clock.now() + timeout;

    auto worker = std::make_shared<Worker>();
    CookieStore& store = m_impl->store;
    try {
        worker->thread = std::thread([worker, &store, exchange = std::move(*exchange)] {
            Bytes answer;
            worker->transfer.run(store, exchange, answer);
            {
                std::lock_guard lock(worker->mutex);
                worker->body = std::move(answer);
            }
            worker->finished.request_stop();
        });
    } catch (const std::system_error&) {
        return {}; // no thread to run it: a failed request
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
        return std::move(worker->body);
    }
    worker->transfer.abort();
    return timedOut && !stop.stop_requested() ? timedOutAnswer() : Bytes{};
}

} // namespace dropship
