/*
 * Builds the set of Endpoints from the command line. --endpoints names a key=value file whose
 * valid values override the current set; --sim-origin-base replaces the whole set with origins
 * built from one simulator base. Origin keys map to Endpoints members through a table of member
 * pointers, so loading a key is a lookup and one assignment. Errors are gathered into
 * EndpointsResult.error, one per line, instead of stopping; a bad value leaves the earlier one in
 * place.
 */
#include "web/endpoints_config.h"

#include "web/http_target.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>

namespace dropship {
namespace {

// Pairs a file key with the Endpoints string member it sets.
struct RoleKey {
    std::string_view key;
    std::string Endpoints::*field;
};

constexpr std::array<RoleKey, 6> kRoles = {{
    {"sellerWorkbench", &Endpoints::sellerWorkbench},
    {"sellerTrade", &Endpoints::sellerTrade},
    {"buyerTrade", &Endpoints::buyerTrade},
    {"logisticsTrace", &Endpoints::logisticsTrace},
    {"consign", &Endpoints::consign},
    {"wholesaleTrade", &Endpoints::wholesaleTrade},
}};

// CR is stripped too, so files with CRLF line ends read the same.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r") - first + 1));
}

// A host name: dot-separated labels of ASCII letters, digits, "-" and "_", none empty. Anything else
// (a second ":", a CR, a NUL, a blank) would send requests or cookie writes somewhere else, or
// nowhere, without a word.
bool isDomain(std::string_view value) {
    // 253 is the longest allowed host name; a leading, trailing or doubled dot would leave an
    // empty label.
    if (value.empty() || value.size() > 253 || value.front() == '.' || value.back() == '.' ||
        value.find("..") != std::string_view::npos)
        return false;
    // Case is not folded: upper-case letters pass as written.
    return std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_' || c == '.';
    });
}

// An origin with a scheme, a host name and nothing after the host and port.
bool isOrigin(std::string_view value) {
    const auto target = httpTarget(value);
    // httpTarget must accept the value, and the scheme must also be written out literally.
    const bool schemeWritten = value.substr(0, 7) == "http://" || value.substr(0, 8) == "https://";
    return target && schemeWritten && isDomain(target->host) &&
           value.find('/', value.find("//") + 2) == std::string_view::npos &&
           value.find_first_of("?#") == std::string_view::npos;
}

void addError(std::string& errors, const std::string& error) {
    // Joins errors with newlines, with none before the first.
    errors += (errors.empty() ? "" : "\n") + error;
}

// A simulator origin base "http://sim.localhost:8080" split into scheme, domain and port.
std::optional<Endpoints> simulatorFromBase(std::string_view base) {
    const auto target = httpTarget(base);
    // An explicit port is kept as given; no port gives 0, and the built origins then carry none.
    if (!target || !isOrigin(base))
        return std::nullopt;
    return simulatorEndpoints(target->secure ? "https" : "http", target->host,
                              target->portGiven ? static_cast<std::uint16_t>(target->port) : 0);
}

} // namespace

EndpointsResult loadEndpointsFile(const std::string& path, Endpoints base) {
    EndpointsResult result{std::move(base), {}};
    std::ifstream in(path);
    if (!in) {
        result.error = "cannot read " + path;
        return result;
    }
    std::string line;
    bool namesAHost = false;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string text = trimmed(line);
        // Blank lines and lines starting with ';', '#' or '[' are skipped, so comment lines and
        // section headers are ignored.
        if (text.empty() || text.front() == ';' || text.front() == '#' || text.front() == '[')
            continue;
        const std::size_t equals = text.find('=');
        // A line without '=' uses its whole text as key and an empty value, which then fails as a
        // domain or origin.
        const std::string key = trimmed(text.substr(0, equals));
        const std::string value =
            equals == std::string::npos ? std::string() : trimmed(text.substr(equals + 1));
        const std::string where = path + ":" + std::to_string(number) + ": ";
        // cookieDomain alone does not count as naming a host.
        if (key == "cookieDomain") {
            if (isDomain(value))
                result.endpoints.cookieDomain = value;
            else
                addError(result.error, where + "not a domain: " + value);
            continue;
        }
        const auto role =
            std::find_if(kRoles.begin(), kRoles.end(), [&](const RoleKey& r) { return r.key == key; });
        if (role == kRoles.end())
            addError(result.error, where + "unknown key: " + key);
        else if (!isOrigin(value))
            addError(result.error, where + "not an origin (scheme://host[:port]): " + value);
        else {
            result.endpoints.*(role->field) = value;
            namesAHost = true;
        }
    }
    // A file that names no host is an error even when every line parsed, though any cookieDomain
    // it set still applies.
    if (!namesAHost)
        addError(result.error, path + ": names no host (expected lines such as sellerTrade=https://host)");
    return result;
}

EndpointsResult endpointsFromCommandLine(const std::vector<std::string>& args) {
    EndpointsResult result;
    std::optional<std::string> file;
    std::optional<std::string> simBase;
    // Each option is read as '--opt value' or '--opt=value'; a later occurrence overrides an
    // earlier one, args[0] is skipped and unknown arguments are ignored.
    for (std::size_t i = 1; i < args.size(); ++i) {
        for (auto [option, slot] : {std::pair{std::string_view("--endpoints"), &file},
                                    std::pair{std::string_view("--sim-origin-base"), &simBase}}) {
            const std::string& arg = args[i];
            if (arg == option) {
                if (i + 1 < args.size())
                    *slot = args[++i];
                else
                    addError(result.error, std::string(option) + " needs a value");
            } else if (arg.size() > option.size() && arg.compare(0, option.size(), option) == 0 &&
                       arg[option.size()] == '=') {
                *slot = arg.substr(option.size() + 1);
            }
        }
    }
    // The file loads on top of the current set; on a file error the values it did load are still
    // kept.
    if (file) {
        EndpointsResult loaded = loadEndpointsFile(*file, result.endpoints);
        result.endpoints = std::move(loaded.endpoints);
        if (!loaded.error.empty())
            addError(result.error, loaded.error);
    }
    // The simulator base is applied last and replaces everything, including what the file set.
    if (simBase) {
        if (auto sim = simulatorFromBase(*simBase))
            result.endpoints = std::move(*sim);
        else
            addError(result.error, "--sim-origin-base: not an origin (scheme://domain[:port]): " + *simBase);
    }
    return result;
}

// Inserts '1688' after the first label, so 'sim.localhost' becomes 'sim1688.localhost'; a domain
// without a dot simply gets it appended.
std::string simulatorWholesaleDomain(std::string_view cookieDomain) {
    const std::size_t dot = cookieDomain.find('.');
    if (dot == std::string_view::npos)
        return std::string(cookieDomain) + "1688";
    return std::string(cookieDomain.substr(0, dot)) + "1688" + std::string(cookieDomain.substr(dot));
}

Endpoints simulatorEndpoints(std::string_view scheme, std::string_view cookieDomain, std::uint16_t port) {
    const std::string suffix =
        std::string(".") + std::string(cookieDomain) + (port ? ":" + std::to_string(port) : std::string());
    auto origin = [&](std::string_view label) {
        return std::string(scheme) + "://" + std::string(label) + suffix;
    };
    Endpoints e;
    e.sellerWorkbench = origin("seller");
    e.sellerTrade = origin("trade");
    e.buyerTrade = origin("buyertrade");
    e.logisticsTrace = origin("trace");
    e.consign = origin("wuliu");
    e.wholesaleTrade = std::string(scheme) + "://wholesale." + simulatorWholesaleDomain(cookieDomain) +
                       (port ? ":" + std::to_string(port) : std::string());
    e.cookieDomain = std::string(cookieDomain);
    return e;
}

} // namespace dropship
