#pragma once
// The two request operations every marketplace request goes through. One implementation, on
// libcurl, sharing one cookie store with the embedded browsers.
//
// Each operation comes in two forms: the exchange, which also says whether the answer came whole
// and what went wrong (for a job that must tell the user), and the request, which gives the bytes
// alone, the way the answer readers take them.

#include <stop_token>
#include <string>

namespace dropship {

using Bytes = std::string; // a response body exactly as received; may hold zero bytes

enum class HttpMethod { Get, Post };

// Why an exchange did not give a whole answer.
enum class HttpFailure {
    None,
    BadAddress,        // the URL cannot be requested; nothing was sent
    HostNotFound,      // the host name does not resolve
    ConnectionRefused, // nobody listens there
    ConnectionReset,   // the server broke the connection off
    NetworkError,      // any other failure of the connection
    UnreadableAnswer,  // what came back is not HTTP
    TooManyRedirects,  // the redirects went round in a loop, or on too long
    Incomplete,        // the connection ended before the answer was as long as it said
    TimedOut,          // the request's deadline passed before the answer was whole
    Stalled,           // nothing came for the stall limit
    ErrorStatus,       // the server answered, with a status of 400 or above
    Stopped,           // the caller's stop
};

struct HttpAnswer {
    // The body as received. Empty after a failure of the exchange itself; an error status keeps
    // the body the server sent with it.
    Bytes body;
    int status = 0; // of the last answer (after redirects); 0 when none came
    HttpFailure failure = HttpFailure::None;

    bool ok() const { return failure == HttpFailure::None; }
};

// What failed, in the user's words (UTF-8): "网络错误：连接被重置", "服务器错误 500", "回答不完整", ...;
// empty when nothing did.
std::string httpFailureText(const HttpAnswer& answer);

class HttpClient {
  public:
    virtual ~HttpClient() = default;

    // The plain request. It has a deadline (the timed request's default time-out) and ends at once
    // on a stop; either way the answer is empty.
    virtual HttpAnswer httpExchange(const std::string& url, HttpMethod method, const std::string& body,
                                    std::stop_token stop) = 0;
    // The timed request: its own time-out ends it (failure TimedOut, empty body).
    virtual HttpAnswer httpExchangeTimed(const std::string& url, HttpMethod method, const Bytes& body,
                                         int timeoutSeconds, std::stop_token stop) = 0;

    // The body alone: empty bytes on any failure of the exchange or when stop is requested; an
    // error status is not a failure here, its body is returned like any other.
    Bytes httpRequest(const std::string& url, HttpMethod method = HttpMethod::Get,
                      const std::string& body = {}, std::stop_token stop = {}) {
        return httpExchange(url, method, body, std::move(stop)).body;
    }
    // On time-out returns the GBK time-out text.
    Bytes httpRequestTimed(const std::string& url, HttpMethod method = HttpMethod::Get,
                           const Bytes& body = {}, int timeoutSeconds = 60, std::stop_token stop = {});
};

// The GBK text httpRequestTimed answers when its time-out passes.
const Bytes& timedOutAnswer();

} // namespace dropship
