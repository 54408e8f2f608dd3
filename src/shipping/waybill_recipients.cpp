/*
 * Keeps, for each upper-cased waybill, the list of order, recipient and mobile it was used for.
 * addShipped and add fill that list, and usedForOtherRecipient compares a new order's recipient
 * against it.
 */
#include "shipping/waybill_recipients.h"

#include "shipping/order_matching.h"

namespace dropship {

std::string WaybillRecipients::key(std::string_view waybill) {
    std::string key(waybill);
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

void WaybillRecipients::addShipped(const std::vector<JournalEntry>& entries) {
    for (const JournalEntry& entry : entries)
        if (entry.releasedAt.empty() && showsShipped(entry.outcome))
            add(entry.shippedWaybill(), entry.record.orderNumber, entry.record.recipient,
                entry.record.mobile);
}

void WaybillRecipients::add(std::string_view waybill, std::string_view orderNumber,
                            std::string_view recipient, std::string_view mobile) {
    if (waybill.empty())
        return;
    std::vector<Use>& uses = m_uses[key(waybill)];
    // An identical use is stored once, so the same order read from the journal and then submitted
    // again in the run does not repeat.
    for (const Use& use : uses)
        if (use.orderNumber == orderNumber && use.recipient == recipient && use.mobile == mobile)
            return;
    uses.push_back({std::string(orderNumber), std::string(recipient), std::string(mobile)});
}

bool WaybillRecipients::usedForOtherRecipient(std::string_view waybill, std::string_view orderNumber,
                                              const SalesRecipient& recipient) const {
    const auto found = m_uses.find(key(waybill));
    if (found == m_uses.end())
        return false;
    for (const Use& use : found->second) {
        // The order's own earlier use is no conflict, whatever recipient it was stored with.
        if (use.orderNumber == orderNumber)
            continue;
        const bool sameName = firstBytes(use.recipient, recipient.namePrefix) ==
                              firstBytes(recipient.recipient, recipient.namePrefix);
        // A use without a mobile counts as the same mobile, which leaves the name to decide. Any
        // use that differs in name or mobile makes the waybill another recipient's.
        const bool sameMobile =
            use.mobile.empty() || (firstBytes(use.mobile, 3) == firstBytes(recipient.mobile, 3) &&
                                   lastBytes(use.mobile, 4) == lastBytes(recipient.mobile, 4));
        if (!sameName || !sameMobile)
            return true;
    }
    return false;
}

} // namespace dropship
