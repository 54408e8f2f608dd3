/*
 * Gathers the facts of a sales/purchase pair, judges them before submission, and wraps a shipper
 * so that this judgement runs before every submit. A check looks up the carrier, then looks for a
 * waybill hold, then whether the waybill is already used for another recipient, and looks for
 * risks only when nothing holds the pair. checkedShipper records a held pair in the journal before
 * it writes the sales row, and ends the run when the journal cannot be written. After a submit
 * that returns Shipped or Unconfirmed, the waybill is registered with m_recipients, so a later
 * pair giving the same waybill to another recipient is held.
 */
#include "shipping/submission_checks.h"

#include "jobs/job_context.h"
#include "model/order_columns.h"
#include "shipping/journal_check.h"
#include "shipping/order_matching.h"
#include "shipping/shipping_journal.h"
#include "text/date_time_text.h"
#include "text/gbk.h"

namespace dropship {

PairFacts readPairFacts(const SalesRecipient& recipient, const OrderList& purchases,
                        const ShippingPair& pair) {
    PairFacts facts;
    facts.waybill = pair.waybill;
    facts.carrier = pair.carrier;
    facts.salesOrder = pair.orderNumber;
    facts.salesMobile = recipient.mobile;
    facts.salesTime = recipient.orderTime;
    // The purchase fields are filled only inside this callback; if it does not run, they keep
    // their default values.
    purchases.visitRow(pair.purchase, [&facts](const PackedRow& cells) {
        facts.purchaseOrder = cells.cell(PurchaseColumn::OrderNumber);
        facts.purchaseMobile = cells.cell(PurchaseColumn::Mobile);
        // The purchase order time is parsed from its cell text, while the sales time is taken as
        // the recipient already holds it.
        facts.purchaseTime = textToDateTime(cells.cell(PurchaseColumn::OrderTime));
    });
    return facts;
}

PairFacts readPairFacts(const OrderList& sales, const OrderList& purchases, const ShippingPair& pair,
                        SalesRecipient& recipient) {
    // Overwrites the caller's recipient, which the checks and submitting() then use.
    recipient = SalesRecipient::read(sales, pair.sales);
    return readPairFacts(recipient, purchases, pair);
}

PairVerdict SubmissionChecks::check(const PairFacts& facts, const SalesRecipient& recipient) const {
    PairVerdict verdict;
    verdict.carrier = m_carriers.lookup(facts.carrier);
    // With an unknown carrier the check returns at once, and no hold or risk check runs.
    if (!verdict.carrier.found())
        return verdict;
    // A copy, so that the carrier code reaches waybillHold and waybillRisks without changing the
    // caller's facts.
    PairFacts coded = facts;
    coded.carrierCode = verdict.carrier.code;
    verdict.hold = waybillHold(coded);
    // Runs only when the waybill checks found no hold, so the first hold found is the one kept.
    if (verdict.hold == WaybillHold::None &&
        m_recipients.usedForOtherRecipient(facts.waybill, facts.salesOrder, recipient))
        verdict.hold = WaybillHold::OtherRecipient;
    if (verdict.hold == WaybillHold::None)
        verdict.risks = waybillRisks(coded);
    return verdict;
}

PairVerdict SubmissionChecks::check(const OrderList& sales, const OrderList& purchases,
                                    const ShippingPair& pair) const {
    SalesRecipient recipient;
    const PairFacts facts = readPairFacts(sales, purchases, pair, recipient);
    return check(facts, recipient);
}

void SubmissionChecks::submitting(const PairFacts& facts, const SalesRecipient& recipient) {
    // Registers the waybill for this sales order and recipient, which later usedForOtherRecipient
    // calls compare against.
    m_recipients.add(facts.waybill, facts.salesOrder, recipient.recipient, recipient.mobile);
}

void SubmissionChecks::submitting(const OrderList& sales, const OrderList& purchases,
                                  const ShippingPair& pair) {
    SalesRecipient recipient;
    submitting(readPairFacts(sales, purchases, pair, recipient), recipient);
}

namespace {

std::string pairText(const ShippingPair& pair) {
    return "订单 " + gbkToUtf8(pair.orderNumber) + "（快递单号“" + gbkToUtf8(pair.waybill) + "”，" +
           gbkToUtf8(pair.carrier) + "）";
}

} // namespace

PairShipper checkedShipper(JobContext& job, SubmissionChecks& checks, ShippingJournal* journal,
                           PairShipper ship) {
    // job and checks are captured by reference and must outlive the returned shipper; journal may
    // be null, and then holds are not recorded.
    return [&job, &checks, journal, ship = std::move(ship)](const ShippingPair& pair) {
        SalesRecipient recipient;
        const PairFacts facts = readPairFacts(job.sales().list(), job.purchases().list(), pair, recipient);
        const PairVerdict verdict = checks.check(facts, recipient);
        if (!verdict.carrier.found())
            return ship(pair); // not submitted: the attempt says why
        if (verdict.hold != WaybillHold::None) {
            const std::string reason = holdText(verdict.hold);
            // Recorded before the row, as every attempt is.
            if (journal &&
                !journal->recordHeld({pair.orderNumber, recipient.recipient, facts.purchaseOrder,
                                      pair.waybill, pair.carrier, verdict.carrier.code, recipient.mobile},
                                     reason))
                return endRunForJournal(job, journal->lastError());
            // A false from setCell means the job was stopped, so the job-ended result is returned.
            if (!job.sales().setCell(pair.sales, SalesColumn::ShippingResult, utf8ToGbk(reason)))
                return ShipResult::JobEnded;
            job.failure(pairText(pair) + " 被拦下，未提交：" + reason);
            return ShipResult::PairHeld;
        }
        // Risks are only logged; the pair is still submitted.
        if (verdict.risks != 0)
            job.activity(pairText(pair) + " 有风险，照常提交：" + riskText(verdict.risks));
        const ShipResult result = ship(pair);
        // Only these two results register the waybill, because the press was made; any other
        // result leaves the waybill free for another recipient.
        if (result == ShipResult::Shipped || result == ShipResult::Unconfirmed)
            checks.submitting(facts, recipient);
        return result;
    };
}

} // namespace dropship
