/*
 * Puts a Fault into effect on one connection and reads a Fault from request query parameters. The
 * server takes a path's fault before routing and asks faultAnswer for a replacement answer. When
 * that is nullopt, the route runs and sendSpoiled sends the route's answer in the spoiled form. A
 * true result from sendSpoiled means the caller must reset the connection.
 */
#include "sim/sim_faults.h"

#include "sim/http_wire.h"

#include <algorithm>
#include <charconv>
#include <random>

namespace dropship::sim {
namespace {

// 2 << 20 is 2 MiB, the Garbage size used when Fault::bytes is 0.
constexpr std::size_t kGarbageBytes = 2u << 20;

// The same noise every time, so a failure can be repeated.
std::string noise(std::size_t size) {
    std::mt19937 engine{20160128};
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(engine() & 0xFF);
    return bytes;
}

long numberParam(const Request& request, std::string_view name, long fallback) {
    const std::string text = request.queryParam(name);
    long value = fallback;
    // from_chars leaves value untouched when the text is empty, not a number or out of range, so
    // the fallback stands. A leading number is still taken, so "12ms" gives 12.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

std::optional<Response> faultAnswer(const Fault& fault, const Request& request) {
    switch (fault.kind) {
    case Fault::Kind::Status:
        return htmlPage("<html><body>error " + std::to_string(fault.status) + "</body></html>", fault.status);
    case Fault::Kind::Garbage: {
        Response response;
        response.contentType = "application/octet-stream";
        response.body = noise(fault.bytes > 0 ? fault.bytes : kGarbageBytes);
        return response;
    }
    case Fault::Kind::RedirectLoop:
        // The Location is the request's own target, query included, so the next hop comes back to
        // the same path and is counted like any other request.
        return redirectTo(request.target);
    case Fault::Kind::ResetAfterBytes:
    case Fault::Kind::Truncated:
    case Fault::Kind::Drip:
        // These kinds let the route run; sendSpoiled then spoils its answer.
        break;
    }
    return std::nullopt;
}

bool sendSpoiled(int fd, const Fault& fault, const Response& response,
                 const std::function<bool(std::chrono::milliseconds)>& pause) {
    switch (fault.kind) {
    case Fault::Kind::ResetAfterBytes: {
        const std::string whole = responseHead(response, response.body.size()) + response.body;
        // The head states the full body length. With bytes 0 nothing is sent before the reset, and
        // bytes beyond the whole answer send all of it.
        sendAll(fd, std::string_view(whole).substr(0, std::min(fault.bytes, whole.size())));
        // True makes serve close the connection with a reset.
        return true;
    }
    case Fault::Kind::Truncated: {
        const std::string_view sent = std::string_view(response.body).substr(0, fault.bytes);
        // For a 100-byte body with bytes=10, Content-Length says 100, or 10 with
        // lengthOfSentBytes. substr clamps, so bytes above the body size send the whole body.
        const std::size_t length = fault.lengthOfSentBytes ? sent.size() : response.body.size();
        if (sendAll(fd, responseHead(response, length)))
            sendAll(fd, sent);
        return false;
    }
    case Fault::Kind::Drip: {
        const std::string whole = responseHead(response, response.body.size()) + response.body;
        // Each byte waits before it is sent, so a 200-byte answer at 1000 ms takes about 200 s. A
        // stop or a failed send ends the drip early.
        for (const char byte : whole)
            if (!pause(fault.interval) || !sendAll(fd, std::string_view(&byte, 1)))
                break;
        return false;
    }
    case Fault::Kind::Status:
    case Fault::Kind::Garbage:
    case Fault::Kind::RedirectLoop:
        break;
    }
    // Kinds whose answer faultAnswer already replaced are sent whole and unspoiled.
    writeResponse(fd, response);
    return false;
}

std::optional<Fault> faultFromQuery(const Request& request) {
    static const std::pair<std::string_view, Fault::Kind> kKinds[] = {
        {"reset", Fault::Kind::ResetAfterBytes},      {"status", Fault::Kind::Status},
        {"truncated", Fault::Kind::Truncated},        {"garbage", Fault::Kind::Garbage},
        {"redirect-loop", Fault::Kind::RedirectLoop}, {"drip", Fault::Kind::Drip},
    };
    const std::string kind = request.queryParam("kind");
    const auto found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                    [&](const auto& entry) { return entry.first == kind; });
    if (found == std::end(kKinds))
        return std::nullopt;
    Fault fault;
    fault.kind = found->second;
    // Negative bytes become 0, and absent parameters take the Fault defaults.
    // "kind=truncated&bytes=10&length=sent" gives Truncated, 10 bytes, a right length and times
    // -1.
    fault.bytes = static_cast<std::size_t>(std::max(0L, numberParam(request, "bytes", 0)));
    fault.status = static_cast<int>(numberParam(request, "status", 500));
    fault.lengthOfSentBytes = request.queryParam("length") == "sent";
    fault.interval = std::chrono::milliseconds(numberParam(request, "ms", 1000));
    fault.times = static_cast<int>(numberParam(request, "times", -1));
    return fault;
}

} // namespace dropship::sim
