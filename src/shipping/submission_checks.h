#pragma once
// The checks before every submission of a batch run, between the matching scan and the consign
// page: a pair whose waybill cannot be right is held (not submitted; the reason goes into the sales
// row's 发货成功否 and into the journal), a risky one is submitted and its risks logged. The match
// preview makes the same checks to show beforehand what the run will hold.

#include "shipping/carrier_table.h"
#include "shipping/matching_scan.h"
#include "shipping/waybill_checks.h"
#include "shipping/waybill_recipients.h"

#include <vector>

namespace dropship {

class JobContext;
class ShippingJournal;
struct JournalEntry;
struct SalesRecipient;

struct PairVerdict {
    CarrierLookup carrier; // not found: the run does not submit the pair anyway
    WaybillHold hold = WaybillHold::None;
    unsigned risks = 0; // WaybillRisk bits
};

class SubmissionChecks {
  public:
    explicit SubmissionChecks(const CarrierTable& carriers) : m_carriers(carriers) {}

    // The waybills the journal shows shipped, read once at the start of the run.
    void addShipped(const std::vector<JournalEntry>& entries) { m_recipients.addShipped(entries); }
    // The checks of one pair on the rows' present cells. A pair whose carrier the table does not
    // know is not checked (it is not submitted).
    PairVerdict check(const OrderList& sales, const OrderList& purchases, const ShippingPair& pair) const;
    // The same on cells already read.
    PairVerdict check(const PairFacts& facts, const SalesRecipient& recipient) const;
    // The pair goes to the consign page: from now on its waybill belongs to its recipient.
    void submitting(const PairFacts& facts, const SalesRecipient& recipient);
    void submitting(const OrderList& sales, const OrderList& purchases, const ShippingPair& pair);

  private:
    const CarrierTable& m_carriers;
    WaybillRecipients m_recipients;
};

// The cells of a pair that the checks read (the sales recipient's through recipient).
PairFacts readPairFacts(const OrderList& sales, const OrderList& purchases, const ShippingPair& pair,
                        SalesRecipient& recipient);
// The same with the sales recipient read already.
PairFacts readPairFacts(const SalesRecipient& recipient, const OrderList& purchases,
                        const ShippingPair& pair);

// The batch run's shipper with the checks in front of ship: a held pair is written as held (and
// recorded in the journal, when there is one) and gives PairHeld, so that the scan goes on to the
// order's next pair; a submitted pair's waybill is taken for its recipient.
PairShipper checkedShipper(JobContext& job, SubmissionChecks& checks, ShippingJournal* journal,
                           PairShipper ship);

} // namespace dropship
