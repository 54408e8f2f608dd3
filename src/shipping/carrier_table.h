#pragma once
// The consign page names a carrier by a short code; the purchase list holds the carrier as the
// supplier wrote it, in Chinese. lookupCarrier turns that text into the code and the id of the
// waybill input the page has for it.

#include <string>
#include <string_view>

namespace dropship {

struct CarrierLookup {
    std::string inputId; // "offlineMailNo" + code
    std::string code;    // the consign page's carrier code (ASCII); empty when no rule matched
    bool found() const { return !code.empty(); }
};

// The carrier text (GBK) exactly as the purchase row holds it: compared byte for byte with the
// built-in rules (exact names, and for some carriers a two-character prefix), no trimming, no
// case folding. Two empty texts when no rule matches.
CarrierLookup lookupCarrier(std::string_view gbkCarrier);

// The carrier's name (GBK, the first name of its rule) for a consign page code; empty when the
// table has no such code.
std::string carrierNameOfCode(std::string_view code);

} // namespace dropship
