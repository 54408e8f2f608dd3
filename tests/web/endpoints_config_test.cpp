/*
 * Tests how endpoint settings are loaded. loadEndpointsFile reads key=value lines into an
 * Endpoints value, keeps the built-in default for any key it does not get, and collects one error
 * per bad line, tagged with that line's number. endpointsFromCommandLine reads the file named by
 * --endpoints and derives every endpoint from --sim-origin-base, which overrides the file. The
 * fixture writes each test's text to one temporary file and deletes that file in TearDown.
 */
#include "web/endpoints_config.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

namespace dropship {
namespace {

class EndpointsFileTest : public testing::Test {
  protected:
    std::string write(const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, so the text is flushed
        // and the file closed before the path is returned. Binary mode keeps \r\n as written.
        std::ofstream(m_path, std::ios::binary) << text;
        return m_path;
    }
    void TearDown() override { std::remove(m_path.c_str()); }

  private:
    // One fixed name is used, and each write replaces the previous text.
    std::string m_path = testing::TempDir() + "endpoints_config_test.ini";
};

TEST_F(EndpointsFileTest, ReadsEveryKeyAndKeepsDefaultsForMissingOnes) {
    // The text mixes a ; comment, a section header, blanks around =, a CRLF ending and a #
    // comment, and all of them are accepted.
    const auto result = loadEndpointsFile(write("; local shop\n[endpoints]\n"
                                                "sellerWorkbench = http://seller.shop.localhost:8080\r\n"
                                                "sellerTrade=https://trade.shop.example\n"
                                                "buyerTrade=http://b.shop.localhost:81\n"
                                                "logisticsTrace=http://t.shop.localhost\n"
                                                "consign=http://w.shop.localhost\n"
                                                "\n# comment\n"
                                                "cookieDomain=shop.localhost\n"));
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.endpoints.sellerWorkbench, "http://seller.shop.localhost:8080");
    EXPECT_EQ(result.endpoints.sellerTrade, "https://trade.shop.example");
    EXPECT_EQ(result.endpoints.buyerTrade, "http://b.shop.localhost:81");
    EXPECT_EQ(result.endpoints.logisticsTrace, "http://t.shop.localhost");
    EXPECT_EQ(result.endpoints.consign, "http://w.shop.localhost");
    // wholesaleTrade is absent from the file, so it keeps its built-in value.
    EXPECT_EQ(result.endpoints.wholesaleTrade, Endpoints{}.wholesaleTrade);
    EXPECT_EQ(result.endpoints.cookieDomain, "shop.localhost");
}

TEST_F(EndpointsFileTest, ReportsBadLinesAndKeepsTheGoodOnes) {
    const auto result = loadEndpointsFile(write("sellerTrade=http://t.localhost/path\n"
                                                "buyerTrade=b.localhost\n"
                                                "color=blue\n"
                                                "cookieDomain=.x.localhost\n"
                                                "consign=http://w.localhost:90\n"));
    // Each error names its line. A bad line leaves its key at the default, while later good lines
    // still apply.
    EXPECT_NE(result.error.find(":1: not an origin"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(":2: not an origin"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(":3: unknown key: color"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(":4: not a domain"), std::string::npos) << result.error;
    EXPECT_EQ(result.endpoints.sellerTrade, Endpoints{}.sellerTrade);
    EXPECT_EQ(result.endpoints.cookieDomain, Endpoints{}.cookieDomain);
    EXPECT_EQ(result.endpoints.consign, "http://w.localhost:90");
}

TEST_F(EndpointsFileTest, MissingFileIsAnErrorWithDefaults) {
    // A file that cannot be opened is an error, and the endpoints keep their defaults.
    const auto result = loadEndpointsFile(testing::TempDir() + "no_such_endpoints.ini");
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(result.endpoints.sellerTrade, Endpoints{}.sellerTrade);
}

// A file that names no host would silently mean the real marketplace.
class EndpointsFileNamingNoHost : public EndpointsFileTest,
                                  public testing::WithParamInterface<std::string> {};

TEST_P(EndpointsFileNamingNoHost, IsAnError) {
    const std::string file = write(GetParam());
    const auto result = loadEndpointsFile(file);
    EXPECT_NE(result.error.find("names no host"), std::string::npos) << result.error;
    // The command-line path reports the same error for the same file.
    const auto fromCommandLine = endpointsFromCommandLine({"app", "--endpoints", file});
    EXPECT_NE(fromCommandLine.error.find("names no host"), std::string::npos) << fromCommandLine.error;
}

// Empty text, blank lines, only comments, only a cookie domain, or a refused origin: none of these
// leaves a usable origin.
INSTANTIATE_TEST_SUITE_P(Files, EndpointsFileNamingNoHost,
                         testing::Values("", "\n\r\n", "; nothing yet\n[endpoints]\n",
                                         "cookieDomain=shop.localhost\n", "sellerTrade=not an origin\n"));

// Values that would send requests or cookie writes elsewhere (or nowhere) are refused with the line.
struct RefusedValue {
    std::string line;
    // Points at the Endpoints member the refused line names, so one test can compare that field
    // with its default.
    std::string Endpoints::*field;
};

class EndpointsFileRefusedValue : public EndpointsFileTest,
                                  public testing::WithParamInterface<RefusedValue> {};

TEST_P(EndpointsFileRefusedValue, IsAnErrorAndKeepsTheBuiltInValue) {
    const auto result = loadEndpointsFile(write("consign=http://w.localhost:90\n" + GetParam().line + "\n"));
    // ":2: not a" matches both "not an origin" and "not a domain".
    EXPECT_NE(result.error.find(":2: not a"), std::string::npos) << result.error;
    EXPECT_EQ(result.endpoints.*(GetParam().field), Endpoints{}.*(GetParam().field));
}

// The refused values are a second colon in the host, an empty label, a NUL byte, a carriage
// return, a colon in the domain, and non-ASCII bytes. Strings holding \0 are built with an
// explicit length, 31 and 16, because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Values, EndpointsFileRefusedValue,
    testing::Values(RefusedValue{"sellerTrade=http://a:b:1", &Endpoints::sellerTrade},
                    RefusedValue{"sellerTrade=http://a..b:1", &Endpoints::sellerTrade},
                    RefusedValue{std::string("buyerTrade=http://a\0b.localhost", 31), &Endpoints::buyerTrade},
                    RefusedValue{"cookieDomain=a\rb", &Endpoints::cookieDomain},
                    RefusedValue{std::string("cookieDomain=a\0b", 16), &Endpoints::cookieDomain},
                    RefusedValue{"cookieDomain=a:b", &Endpoints::cookieDomain},
                    RefusedValue{"cookieDomain=\xA1\xA1.localhost", &Endpoints::cookieDomain}));

TEST(EndpointsCommandLine, SimulatorBaseWithABadHostIsRefused) {
    // 12 is the literal's full length, counting its NUL byte.
    for (const std::string& base : std::vector<std::string>{
             "http://a:b:1", "http://a\rb:1", std::string("http://a\0b:1", 12), "http://a..b"}) {
        const auto result = endpointsFromCommandLine({"app", "--sim-origin-base", base});
        EXPECT_NE(result.error.find("--sim-origin-base"), std::string::npos) << base;
        // A refused base leaves the cookie domain at its default.
        EXPECT_EQ(result.endpoints.cookieDomain, Endpoints{}.cookieDomain) << base;
    }
}

TEST_F(EndpointsFileTest, CommandLineReadsTheFileAndTheSimulatorWins) {
    const std::string file = write("sellerTrade=http://t.localhost:1\nwholesaleTrade=http://w.localhost:2\n");
    // Arguments the function does not know, such as -platform offscreen, are skipped.
    auto fromFile = endpointsFromCommandLine({"app", "-platform", "offscreen", "--endpoints", file});
    EXPECT_EQ(fromFile.error, "");
    EXPECT_EQ(fromFile.endpoints.sellerTrade, "http://t.localhost:1");
    EXPECT_EQ(fromFile.endpoints.wholesaleTrade, "http://w.localhost:2");

    // The --option=value form also works, and the simulator base replaces every endpoint the file
    // set.
    auto both = endpointsFromCommandLine(
        {"app", "--endpoints=" + file, "--sim-origin-base=http://sim.localhost:8080"});
    EXPECT_EQ(both.error, "");
    // Each endpoint is a fixed subdomain of the base, with its scheme and port. wholesaleTrade
    // sits under a different parent domain, and cookieDomain is the base host.
    EXPECT_EQ(both.endpoints.sellerWorkbench, "http://seller.sim.localhost:8080");
    EXPECT_EQ(both.endpoints.sellerTrade, "http://trade.sim.localhost:8080");
    EXPECT_EQ(both.endpoints.buyerTrade, "http://buyertrade.sim.localhost:8080");
    EXPECT_EQ(both.endpoints.logisticsTrace, "http://trace.sim.localhost:8080");
    EXPECT_EQ(both.endpoints.consign, "http://wuliu.sim.localhost:8080");
    EXPECT_EQ(both.endpoints.wholesaleTrade, "http://wholesale.sim1688.localhost:8080");
    EXPECT_EQ(both.endpoints.cookieDomain, "sim.localhost");
}

TEST(EndpointsCommandLine, DefaultsAndErrors) {
    const auto none = endpointsFromCommandLine({"app"});
    EXPECT_EQ(none.error, "");
    EXPECT_EQ(none.endpoints.sellerWorkbench, Endpoints{}.sellerWorkbench);
    // An option at the end with no value after it is an error.
    EXPECT_FALSE(endpointsFromCommandLine({"app", "--sim-origin-base"}).error.empty());
    // A base without a scheme and with a path is refused, and the defaults stay.
    const auto bad = endpointsFromCommandLine({"app", "--sim-origin-base", "sim.localhost/x"});
    EXPECT_FALSE(bad.error.empty());
    EXPECT_EQ(bad.endpoints.sellerTrade, Endpoints{}.sellerTrade);
    // Port 0 leaves the port out of the derived origin.
    EXPECT_EQ(simulatorEndpoints("https", "d.localhost", 0).consign, "https://wuliu.d.localhost");
}

} // namespace
} // namespace dropship
