#pragma once
// What a shipping attempt works with: the hidden browser and its driver, the HTTP client for the
// checks, the consign host, the process's attempt count, the journal, the clock and the carriers.

#include "clock/clock.h"
#include "shipping/carrier_table.h"

#include <string>

namespace dropship {

class BrowserView;
class ConsignAttemptCount;
class HttpClient;
class PageDriver;
class ShippingJournal;

struct ConsignTools {
    PageDriver& driver;
    BrowserView& view; // the hidden browser
    HttpClient& http;
    std::string consignOrigin; // the consign host's origin, without a trailing slash
    ConsignAttemptCount& attempts;
    // Null: no journal is kept, and nothing holds an order back.
    ShippingJournal* journal;
    // The time since a press, before an unconfirmed one is looked at again.
    Clock& clock = systemClock();
    // The built-in carriers and the owner's, as the carrier file held them when the run started.
    const CarrierTable& carriers = CarrierTable::builtIn();
};

} // namespace dropship
