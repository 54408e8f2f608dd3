// Endpoint settings of any bytes, from a file or the command line: whatever is refused, every role
// that is used is a plain origin (http or https, a host of ASCII labels, an optional port) and the
// cookie domain a plain domain, so no request and no cookie write can go to a host other than the
// one written. Input: command-line arguments one per line ("@" stands for the settings file), a NUL
// byte, then the settings file.

#include "fuzz_support.h"
#include "web/endpoints_config.h"

#include <algorithm>
#include <charconv>

namespace {

using namespace dropship;

bool isLabelCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool isPlainDomain(std::string_view domain) {
    if (domain.empty())
        return false;
    for (std::string_view label : fuzz::splitAt(domain, '.'))
        if (label.empty() || !std::all_of(label.begin(), label.end(), isLabelCharacter))
            return false;
    return true;
}

bool isPlainOrigin(std::string_view origin) {
    if (origin.starts_with("http://"))
        origin.remove_prefix(7);
    else if (origin.starts_with("https://"))
        origin.remove_prefix(8);
    else
        return false;
    const std::size_t colon = origin.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view digits = origin.substr(colon + 1);
        int port = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || port < 1 ||
            port > 65535)
            return false;
    }
    return isPlainDomain(origin.substr(0, colon));
}

void checkEndpoints(const EndpointsResult& result, std::string_view what) {
    const Endpoints& e = result.endpoints;
    for (const std::string* origin : {&e.sellerWorkbench, &e.sellerTrade, &e.buyerTrade, &e.logisticsTrace,
                                      &e.consign, &e.wholesaleTrade})
        fuzz::check(isPlainOrigin(*origin), std::string(what) + ": an origin that is not plain", *origin);
    fuzz::check(isPlainDomain(e.cookieDomain), std::string(what) + ": a cookie domain that is not plain",
                e.cookieDomain);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dropship::fuzz;
    FuzzInput input(data, size);
    const std::string_view arguments = input.piece('\0');
    const std::string_view settings = input.rest();

    const auto file = scratchFolder() / "endpoints.ini";
    writeFile(file, settings);
    const EndpointsResult fromFile = loadEndpointsFile(file.string());
    checkEndpoints(fromFile, "settings file");
    // A file without a single "key=value" names no host.
    if (settings.find('=') == std::string_view::npos)
        check(!fromFile.error.empty(), "a file that names no host was taken without a word", settings);

    std::vector<std::string> args{"dropship-desk"};
    for (std::string_view argument : splitAt(arguments, '\n'))
        args.push_back(argument == "@" ? file.string() : std::string(argument));
    checkEndpoints(endpointsFromCommandLine(args), "command line");
    return 0;
}
