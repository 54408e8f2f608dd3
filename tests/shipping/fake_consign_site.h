#pragma once
// The simulator's consign pages as documents of the fake browser, in the same layouts; the confirm
// button submits its waybill number to the simulator over HTTP, as the page's script does, and the
// page then shows the consign page again.

#include "fake_page_driver.h"
#include "sim/routes/consign_routes.h"

#include <string>

namespace dropship {
class HttpClient;
}

namespace dropship::test {

FakeBrowser::Site fakeConsignSite(sim::ConsignSimState& state, HttpClient& http, std::string origin);

} // namespace dropship::test
