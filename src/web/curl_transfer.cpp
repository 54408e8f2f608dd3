/*
 * Runs one HTTP GET or POST with libcurl through a multi handle driven by this thread, so that
 * another thread's abort can wake the wait with curl_multi_wakeup. run configures an easy handle
 * on the cookie store's share and polls at kStallCheckInterval. libcurl's progress callback calls
 * keepGoing, which ends the exchange on abort, at the deadline or when no byte has moved for the
 * stall time. After freeing the handles, run syncs the cookie store and turns the libcurl code, or
 * the reason keepGoing recorded, into an HttpFailure.
 */
#include "web/curl_transfer.h"

#include "web/curl_global.h"

#include <algorithm>
#include <cerrno>
#include <curl/curl.h>
#include <optional>

namespace dropship {
namespace {

// Returning the full chunk size tells libcurl that every byte was taken.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Upload and download totals are summed so bytes in either direction count as activity; a nonzero
// return makes libcurl abort the transfer.
int checkProgress(void* transfer, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    return static_cast<CurlTransfer*>(transfer)->keepGoing(static_cast<std::int64_t>(downloaded + uploaded))
               ? 0
               : 1;
}

// Frees the header list on every path out of run.
struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
};

void configure(CURL* easy, CookieStore& store, const CurlExchange& exchange, curl_slist* headers,
               std::string& body, CurlTransfer* self) {
    const std::string url = effectiveUrl(exchange.target);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str()); // libcurl copies strings it is given
    // Paths are sent as given, without libcurl squashing '/../' or '/./'.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    // Only http and https are allowed, for redirect targets as well.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // An empty proxy string turns proxies off, including any taken from environment variables.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    // The 31st redirect ends the transfer with CURLE_TOO_MANY_REDIRECTS, which resultOf maps to
    // TooManyRedirects.
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 30L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_SHARE, store.share());
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""); // switches the cookie engine on, reads no file
    curl_easy_setopt(easy, CURLOPT_USERAGENT, exchange.userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    // The stall limit doubles as the connect time-out and is raised to at least 1 second, since
    // libcurl reads 0 as its own default.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT,
                     std::max<long>(1, static_cast<long>(exchange.stall.count())));
    // Progress reporting must be on, or the transfer-info callback and thus keepGoing never run.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &checkProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, self);
    if (exchange.post) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.body.size()));
        // The size is set before the copy so bytes after a NUL are sent too; the copy means
        // exchange.body need not outlive the transfer.
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, exchange.body.data());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
}

// What a finished exchange gave: an answer (whose status may be an error), or why none came whole.
TransferResult resultOf(CURL* easy, CURLcode code) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // The last response status is kept whatever the failure, so a connection that drops after a
    // 200 status line still reports 200.
    TransferResult result{HttpFailure::None, static_cast<int>(status)};
    long osError = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
    switch (code) {
    case CURLE_OK:
        // A transfer libcurl finished is still ErrorStatus for 400 and above; run keeps its body.
        if (status >= 400)
            result.failure = HttpFailure::ErrorStatus;
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        result.failure = HttpFailure::HostNotFound;
        break;
    case CURLE_COULDNT_CONNECT:
        // The OS errno tells a refused connection apart from other connect failures.
        result.failure = osError == ECONNREFUSED ? HttpFailure::ConnectionRefused : HttpFailure::NetworkError;
        break;
    case CURLE_TOO_MANY_REDIRECTS:
        result.failure = HttpFailure::TooManyRedirects;
        break;
    case CURLE_PARTIAL_FILE:
        result.failure = HttpFailure::Incomplete;
        break;
    case CURLE_WEIRD_SERVER_REPLY:
        result.failure = HttpFailure::UnreadableAnswer;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        result.failure = HttpFailure::Stalled;
        break;
    default:
        // Every other code lands here, including a callback abort; run then replaces it with the
        // reason keepGoing recorded.
        result.failure = osError == ECONNRESET ? HttpFailure::ConnectionReset : HttpFailure::NetworkError;
        break;
    }
    return result;
}

} // namespace

TransferResult CurlTransfer::run(CookieStore& store, const CurlExchange& exchange, std::string& body) {
    ensureCurlGlobalInit();
    body.clear();
    HeaderList headers;
    for (const std::string& line : exchange.headers)
        headers.list = curl_slist_append(headers.list, line.c_str());
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    std::optional<CURLcode> outcome;
    // Stays NetworkError when setup fails or no completion message arrives.
    TransferResult result{HttpFailure::NetworkError, 0};
    // State for keepGoing on this thread; the exchange must outlive run.
    m_exchange = &exchange;
    m_lastActivity = exchange.clock->now();
    m_lastBytes = 0;
    m_stalled = false;
    m_timedOut = false;
    // Runs only when both handles exist and at least one header line was appended; otherwise the
    // result stays NetworkError.
    if (easy && multi && headers.list) {
        configure(easy, store, exchange, headers.list, body, this);
        {
            // m_multi is published under the mutex so abort can wake this poll. It is cleared
            // under the same mutex before the handle is freed, so abort never touches a freed
            // handle.
            std::lock_guard lock(m_multiMutex);
            m_multi = multi;
        }
        curl_multi_add_handle(multi, easy);
        int running = 1;
        // curl_multi_poll returns early on a wakeup, so an abort is seen at once rather than after
        // up to kStallCheckInterval.
        while (!aborted()) {
            if (curl_multi_perform(multi, &running) != CURLM_OK || running == 0)
                break;
            if (curl_multi_poll(multi, nullptr, 0, static_cast<int>(kStallCheckInterval.count()), nullptr) !=
                CURLM_OK)
                break;
        }
        int left = 0;
        // Picks up this handle's completion code if libcurl finished it; an exchange cut short by
        // the loop has none.
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                outcome = message->data.result;
        if (outcome)
            result = resultOf(easy, *outcome);
        curl_multi_remove_handle(multi, easy);
        std::lock_guard lock(m_multiMutex);
        m_multi = nullptr;
    }
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    // Cookies are synced even after a failure, since a redirect or partial answer may already have
    // changed some.
    store.syncAfterTransfer();
    // The progress callback ends the exchange for all three; say which.
    if (m_timedOut)
        result.failure = HttpFailure::TimedOut;
    else if (m_stalled)
        result.failure = HttpFailure::Stalled;
    else if (aborted())
        result.failure = HttpFailure::Stopped;
    // Only a whole answer keeps its body, error status included.
    if (result.failure != HttpFailure::None && result.failure != HttpFailure::ErrorStatus)
        body.clear();
    return result;
}

void CurlTransfer::abort() {
    m_aborted.store(true);
    std::lock_guard lock(m_multiMutex);
    if (m_multi)
        curl_multi_wakeup(m_multi);
}

// With a 60 s stall limit and the byte total stuck at 4096 since time t, a call at t+60 s or later
// records a stall. Any change in the total restarts the count.
bool CurlTransfer::keepGoing(std::int64_t bytesSoFar) {
    if (aborted())
        return false;
    const Clock::TimePoint now = m_exchange->clock->now();
    // The deadline is checked before the stall and wins when both are due.
    if (m_exchange->deadline && now >= *m_exchange->deadline) {
        m_timedOut = true;
        return false;
    }
    if (bytesSoFar != m_lastBytes) {
        m_lastBytes = bytesSoFar;
        m_lastActivity = now;
    } else if (now - m_lastActivity >= m_exchange->stall) {
        m_stalled = true;
        return false;
    }
    return true;
}

} // namespace dropship
