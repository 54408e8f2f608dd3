#pragma once
// The consign page names a carrier by a short code; the purchase list holds the carrier as the
// supplier wrote it, in Chinese. lookupCarrier turns that text into the code and the id of the
// waybill input the page has for it.
//
// The 26 rules built in cover the carriers of the time the tool was made; the owner adds others
// (极兔速递, 京东快递, …) in a file of the working folder (carrier_file.h). A CarrierTable holds
// both: the built-in rules decide first and behave exactly as they always did, and an added rule
// is asked only for a text that no built-in rule takes.

#include <string>
#include <string_view>
#include <vector>

namespace dropship {

struct CarrierLookup {
    std::string inputId; // "offlineMailNo" + code
    std::string code;    // the consign page's carrier code (ASCII); empty when no rule matched
    bool found() const { return !code.empty(); }
};

struct CarrierRule {
    std::vector<std::string> names; // GBK, exact
    std::string prefix;             // GBK, two characters; empty for a rule of exact names only
    std::string code;               // ASCII

    // Equal to one of the names, or, with a prefix, beginning with it (a text shorter than the
    // prefix is compared whole). Byte for byte: no trimming, no case folding.
    bool matches(std::string_view gbkCarrier) const;
};

// The built-in rules in their order; no text matches two of them.
const std::vector<CarrierRule>& builtInCarrierRules();

// The carrier text (GBK) exactly as the purchase row holds it, against the built-in rules alone.
// Two empty texts when no rule matches.
CarrierLookup lookupCarrier(std::string_view gbkCarrier);

class CarrierTable {
  public:
    CarrierTable() = default; // the built-in rules only
    explicit CarrierTable(std::vector<CarrierRule> added) : m_added(std::move(added)) {}

    // The built-in rules first; when none takes the text, the first added rule that does.
    CarrierLookup lookup(std::string_view gbkCarrier) const;
    // The carrier's name (GBK, the first name of its rule) for a code; empty when no rule has it.
    std::string nameOfCode(std::string_view code) const;
    const std::vector<CarrierRule>& added() const { return m_added; }

    static const CarrierTable& builtIn();

  private:
    std::vector<CarrierRule> m_added;
};

// The carrier's name for a consign page code, from the built-in rules; empty when none has it.
std::string carrierNameOfCode(std::string_view code);

} // namespace dropship
