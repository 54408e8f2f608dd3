#pragma once
// One parcel reaches one address: a waybill number that the marketplace already holds for one
// recipient, or that this run is about to submit for one, cannot ship an order to another. Two
// sales to the same recipient may share a parcel; recipients are the same when the beginning of
// the name and the first three and last four digits of the mobile agree, as in a pairing.

#include "shipping/shipping_journal.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dropship {

struct SalesRecipient;

class WaybillRecipients {
  public:
    // The waybills the journal shows shipped (released orders left out), each with its order and
    // recipient.
    void addShipped(const std::vector<JournalEntry>& entries);
    // The run submits the waybill for the order of this recipient.
    void add(std::string_view waybill, std::string_view orderNumber, std::string_view recipient,
             std::string_view mobile);
    // Whether the waybill went, or goes, to another order whose recipient is not this one.
    bool usedForOtherRecipient(std::string_view waybill, std::string_view orderNumber,
                               const SalesRecipient& recipient) const;

  private:
    struct Use {
        std::string orderNumber;
        std::string recipient;
        std::string mobile; // empty in records older than the mobile column: the name alone decides
    };
    // Letters in upper case: "sf…" and "SF…" name the same parcel.
    static std::string key(std::string_view waybill);
    std::unordered_map<std::string, std::vector<Use>> m_uses;
};

} // namespace dropship
