#pragma once
// Batch shipping in a window test without a web engine: the simulator's consign pages in the fake
// browser, their forms submitted over the application's HTTP client.

#include "../shipping/fake_consign_site.h"
#include "app/application.h"
#include "web/http_client.h"

#include <memory>
#include <string>

namespace dropship::test {

inline void useFakeShippingBrowser(Application& app, sim::ConsignSimState& consign,
                                   const std::string& consignOrigin) {
    app.setHiddenBrowserView(
        std::make_shared<FakeBrowser>(fakeConsignSite(consign, *app.http(), consignOrigin)));
    app.setPageDriver(std::make_shared<FakePageDriver>());
}

} // namespace dropship::test
