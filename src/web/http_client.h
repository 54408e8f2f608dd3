#pragma once
// The two request operations every marketplace request goes through. One implementation, on
// libcurl, sharing one cookie store with the embedded browsers.

#include <stop_token>
#include <string>

namespace dropship {

using Bytes = std::string; // a response body exactly as received; may hold zero bytes

enum class HttpMethod { Get, Post };

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // Empty bytes on any failure, or when stop is requested.
    virtual Bytes httpRequest(const std::string& url, HttpMethod method = HttpMethod::Get,
                              const std::string& body = {}, std::stop_token stop = {}) = 0;
    // On time-out returns the GBK time-out text.
    virtual Bytes httpRequestTimed(const std::string& url, HttpMethod method = HttpMethod::Get,
                                   const Bytes& body = {}, int timeoutSeconds = 60,
                                   std::stop_token stop = {}) = 0;
};

} // namespace dropship
