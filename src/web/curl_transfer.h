#pragma once
// One HTTP exchange on libcurl that another thread can abort at any moment: the abort wakes
// libcurl's wait at once, and the handles are always freed by the thread that runs the exchange.
// The stall limit and the deadline are measured on the exchange's clock (checked at least every
// kStallCheckInterval of real time); the connect time-out of libcurl stays as a backstop on the
// real clock.

#include "clock/clock.h"
#include "web/cookie_store.h"
#include "web/http_client.h"
#include "web/http_target.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dropship {

struct CurlExchange {
    HttpTarget target;
    bool post = false;
    std::string body; // sent only by a POST
    std::string userAgent;
    std::vector<std::string> headers; // header lines in order, "Name: value"; "Name:" suppresses one
    // Connect time-out, and the longest stretch without a byte in either direction.
    std::chrono::seconds stall{60};
    // The exchange is given up when it has not ended by then, however steadily bytes come.
    std::optional<Clock::TimePoint> deadline{};
    Clock* clock = &systemClock();
};

// How an exchange ended: its failure (None when the answer came whole) and the last status.
struct TransferResult {
    HttpFailure failure = HttpFailure::None;
    int status = 0;
};

inline constexpr std::chrono::milliseconds kStallCheckInterval{100};

class CurlTransfer {
  public:
    // Runs the exchange; the whole body when it completed (an error status included), the body
    // cleared on any other failure or an abort. Call once.
    TransferResult run(CookieStore& store, const CurlExchange& exchange, std::string& body);
    // Safe from any thread, before, during or after run.
    void abort();
    bool aborted() const { return m_aborted.load(); }

    // For the progress callback of the exchange: false ends the exchange.
    bool keepGoing(std::int64_t bytesSoFar);

  private:
    std::atomic<bool> m_aborted{false};
    std::mutex m_multiMutex; // guards m_multi against a concurrent abort while it is freed
    void* m_multi = nullptr; // the CURLM* of the exchange under way
    // Used by the running thread only.
    const CurlExchange* m_exchange = nullptr;
    Clock::TimePoint m_lastActivity{};
    std::int64_t m_lastBytes = 0;
    bool m_stalled = false;
    bool m_timedOut = false;
};

} // namespace dropship
