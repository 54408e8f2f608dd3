/*
 * Runs the batch run's pairing scan over every sales row with a shipper that only records. Each
 * row gets its pairs, the checks' verdict on each pair, and a status saying what the run would do.
 * A Preview carries state across rows: the purchase index, the journal's standing of each order
 * (read once), and the submission checks, which are told in row order of each waybill the run
 * would submit. previewMatches then counts how many orders each purchase and each waybill pairs
 * with, to set the sharing flags. previewCounts, confirmationText and previewTable turn the rows
 * into the confirmation text and the table's lines.
 */
#include "shipping/match_preview.h"

#include "model/order_columns.h"
#include "shipping/matching_scan.h"
#include "shipping/order_matching.h"
#include "shipping/purchase_index.h"
#include "shipping/shipping_journal.h"
#include "shipping/submission_checks.h"
#include "text/gbk.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace dropship {
namespace {

// What the journal says of every order, read once.
struct JournalWord {
    // Keyed by sales order number; an order with no journal entries has no key.
    std::unordered_map<std::string, OrderStanding> standings;

    OrderStanding of(const std::string& order) const {
        const auto found = standings.find(order);
        // An order the journal does not hold reads as Clear, so without a journal no status
        // changes.
        return found == standings.end() ? OrderStanding::Clear : found->second;
    }
};

// With no journal, or entries that cannot be read, the word stays empty and every order reads as
// Clear. Entries are grouped by order number first, so each order's standing comes from all of its
// attempts together.
JournalWord readJournal(ShippingJournal* journal, SubmissionChecks& checks) {
    JournalWord word;
    if (!journal)
        return word;
    const std::optional<std::vector<JournalEntry>> entries = journal->entries();
    if (!entries)
        return word; // shown without the journal's word, as when there is none
    // The checks get the journal's entries before any row is previewed.
    checks.addShipped(*entries);
    std::map<std::string, std::vector<JournalEntry>> byOrder;
    for (const JournalEntry& entry : *entries)
        byOrder[entry.record.orderNumber].push_back(entry);
    for (const auto& [order, attempts] : byOrder)
        word.standings.emplace(order, standingOf(attempts));
    return word;
}

// Why a candidate with no pair has none, from the purchases to its recipient.
PreviewStatus reasonWithoutPair(const SalesRecipient& recipient, const PurchaseIndex& index) {
    // Only purchases in the recipient's index group that toRecipient accepts are counted. Two such
    // purchases, one of them with a waybill, give PurchaseNotLater: a waybill existed, yet the
    // scan found no pair. If none has a waybill, the result is NoWaybill; if there are none,
    // NoPurchase.
    bool withWaybill = false;
    int toRecipient = 0;
    for (const PurchaseIndex::Entry& entry : index.group(recipient)) {
        if (!entry.toRecipient(recipient))
            continue;
        ++toRecipient;
        withWaybill = withWaybill || entry.hasWaybill;
    }
    if (toRecipient == 0)
        return PreviewStatus::NoPurchase;
    return withWaybill ? PreviewStatus::PurchaseNotLater : PreviewStatus::NoWaybill;
}

// Counts every purchase to the recipient, whether or not it has a waybill. The result tells
// whether a masked name could fit more than one purchase.
int purchasesToRecipient(const SalesRecipient& recipient, const PurchaseIndex& index) {
    int count = 0;
    for (const PurchaseIndex::Entry& entry : index.group(recipient))
        count += entry.toRecipient(recipient);
    return count;
}

// State shared by all rows of one preview. checks keeps what earlier rows would submit, so rows
// are previewed in list order.
struct Preview {
    const OrderList& sales;
    const OrderList& purchases;
    PurchaseIndex index;
    SubmissionChecks checks;
    JournalWord journal;

    PreviewRow row(RowId salesRow);
};

// The status comes from the first test that fails, in this order: no recipient, not a candidate,
// order time not a full date-time, no pair, no carrier code, held, then the journal's standing.
PreviewRow Preview::row(RowId salesRow) {
    PreviewRow preview;
    preview.sales = salesRow;
    preview.orderNumber = sales.cell(salesRow, SalesColumn::OrderNumber);
    preview.recipient = sales.cell(salesRow, SalesColumn::Recipient);
    if (preview.recipient.empty()) {
        preview.status = PreviewStatus::NoRecipient;
        return preview;
    }
    if (!isShippingCandidate(sales, salesRow)) {
        preview.status = PreviewStatus::HasCarrier;
        return preview;
    }
    if (!isFullDateTime(sales.cell(salesRow, SalesColumn::OrderTime))) {
        preview.status = PreviewStatus::InvalidOrderTime;
        return preview;
    }
    const SalesRecipient recipient = SalesRecipient::read(sales, salesRow);
    // The batch run's scan, each pair answered as one that was not attempted, so that it goes on to
    // every pair the run could try; each pair checked as the run checks it before submission.
    std::vector<PairFacts> facts;
    bool masked = false;
    // The recorder returns NotAttempted, which shipAndGoOn takes as a reason to go on, so every
    // pair the scan can find is recorded.
    shipMatchingPurchases(sales, purchases, salesRow, index, [&](const ShippingPair& pair) {
        PreviewPair& found = preview.pairs.emplace_back();
        found.purchase = pair.purchase;
        found.waybill = pair.waybill;
        found.carrier = pair.carrier;
        // facts grows alongside preview.pairs, so facts[submitted] below belongs to the chosen
        // pair.
        PairFacts& pairFacts = facts.emplace_back(readPairFacts(recipient, purchases, pair));
        found.purchaseOrder = pairFacts.purchaseOrder;
        const PairVerdict verdict = checks.check(pairFacts, recipient);
        found.carrierCode = verdict.carrier.code;
        found.hold = verdict.hold;
        found.risks = verdict.risks;
        // Set once any paired purchase's recipient cell holds '*', and stays set.
        masked =
            masked || purchases.cell(pair.purchase, PurchaseColumn::Recipient).find('*') != std::string::npos;
        return ShipResult::NotAttempted;
    });
    // With no pair, the reason is read from the purchases to the recipient instead.
    if (preview.pairs.empty()) {
        preview.status = reasonWithoutPair(recipient, index);
        return preview;
    }
    preview.severalPurchases = preview.pairs.size() > 1;
    preview.maskedNameFitsSeveral = masked && purchasesToRecipient(recipient, index) > 1;
    // This status stays unless some pair has a carrier code.
    preview.status = PreviewStatus::CarrierNotInTable;
    // Starts past the end; it is read only after WouldShip, and the step that sets WouldShip also
    // sets it.
    std::size_t submitted = preview.pairs.size();
    // A held pair with a code sets Held and the loop goes on; the first unheld pair with a code
    // wins. For pairs A (no code), B (code, held) and C (code, not held), the status is WouldShip
    // and C is submitted first. Without C, the status stays Held.
    for (std::size_t at = 0; at < preview.pairs.size(); ++at) {
        const PreviewPair& pair = preview.pairs[at];
        if (pair.carrierCode.empty())
            continue;
        if (pair.hold != WaybillHold::None) {
            preview.status = PreviewStatus::Held;
            continue;
        }
        submitted = at;
        preview.status = PreviewStatus::WouldShip;
        break;
    }
    if (preview.status != PreviewStatus::WouldShip)
        return preview;
    // Only a row that would ship reaches the journal. Its standing can still turn the row away,
    // and then no pair is marked first submitted.
    switch (journal.of(preview.orderNumber)) {
    case OrderStanding::Shipped:
        preview.status = PreviewStatus::InJournal;
        return preview;
    case OrderStanding::Unknown:
        preview.status = PreviewStatus::OutcomeUnknown;
        return preview;
    case OrderStanding::Closed:
        preview.status = PreviewStatus::Closed;
        return preview;
    case OrderStanding::Clear:
        break;
    }
    // Only a row still at WouldShip marks a pair and updates the checks; held rows and rows the
    // journal stops leave the checks unchanged.
    preview.pairs[submitted].firstSubmitted = true;
    // From here on the run holds this waybill for this recipient, as it will.
    checks.submitting(facts[submitted], recipient);
    return preview;
}

// Upper-cases ASCII letters only, so waybills differing in letter case count as one. Every other
// byte, GBK included, is kept.
std::string waybillKey(std::string waybill) {
    for (char& c : waybill)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return waybill;
}

} // namespace

// The pair marked firstSubmitted decides by its risk bits. A row with no such pair is risky only
// through its row flags.
bool PreviewRow::risky() const {
    if (purchaseSharedWithOtherOrders || waybillSharedWithOtherOrders || severalPurchases ||
        maskedNameFitsSeveral)
        return true;
    for (const PreviewPair& pair : pairs)
        if (pair.firstSubmitted)
            return pair.risks != 0;
    return false;
}

// The final return is reached only for a value outside the enumeration.
const char* previewStatusText(PreviewStatus status) {
    switch (status) {
    case PreviewStatus::WouldShip:
        return "将发货";
    case PreviewStatus::NoRecipient:
        return "没有收件人";
    case PreviewStatus::InvalidOrderTime:
        return "下单时间无效";
    case PreviewStatus::HasCarrier:
        return "已有快递公司";
    case PreviewStatus::NoPurchase:
        return "没有同一收件人的采购单";
    case PreviewStatus::NoWaybill:
        return "采购单没有快递单号";
    case PreviewStatus::PurchaseNotLater:
        return "采购单不晚于销售单";
    case PreviewStatus::CarrierNotInTable:
        return "快递公司不在表中";
    case PreviewStatus::InJournal:
        return "发货记录中已发货";
    case PreviewStatus::OutcomeUnknown:
        return "上次结果不明，先查发货页";
    case PreviewStatus::Closed:
        return "交易已关闭";
    case PreviewStatus::Held:
        return "被拦下";
    }
    return "";
}

// The hold is appended only for Held. A row with another status shows the plain text even if one
// of its pairs is held.
std::string previewReasonText(PreviewStatus status, WaybillHold hold) {
    std::string text = previewStatusText(status);
    if (status == PreviewStatus::Held && hold != WaybillHold::None)
        text += std::string("：") + holdText(hold);
    return text;
}

// Pairs are in scan order, so this is the earliest held pair's hold.
WaybillHold PreviewRow::firstHold() const {
    for (const PreviewPair& pair : pairs)
        if (pair.hold != WaybillHold::None)
            return pair.hold;
    return WaybillHold::None;
}

const char* carrierNotInTablePrefix() {
    return "快递公司不在表中：";
}

std::vector<PreviewRow> previewMatches(const OrderList& sales, const OrderList& purchases,
                                       ShippingJournal* journal, const CarrierTable& carriers,
                                       const PreviewProgress& progress) {
    // The purchase index is built once, and the journal is read once, before any row.
    Preview preview{sales, purchases, PurchaseIndex(purchases), SubmissionChecks(carriers), {}};
    preview.journal = readJournal(journal, preview.checks);
    std::vector<PreviewRow> rows;
    std::unordered_map<RowId, int> ordersOfPurchase;
    std::unordered_map<std::string, int> ordersOfWaybill;
    for (int position = 0; position < sales.rowCount(); ++position) {
        // Progress is asked before each row. On false, the rows so far are returned without
        // sharing flags, which are set only after the loop.
        if (progress && !progress(position, sales.rowCount()))
            return rows;
        const RowId row = sales.rowId(position);
        // A position whose row id is 0 gets no preview row.
        if (row == 0)
            continue;
        rows.push_back(preview.row(row));
        std::vector<std::string> waybills;
        for (const PreviewPair& pair : rows.back().pairs) {
            // Counts, over all rows, the pairs each purchase appears in.
            ++ordersOfPurchase[pair.purchase];
            waybills.push_back(waybillKey(pair.waybill));
        }
        // One count per order, however many of its pairs carry the waybill.
        std::sort(waybills.begin(), waybills.end());
        waybills.erase(std::unique(waybills.begin(), waybills.end()), waybills.end());
        for (const std::string& waybill : waybills)
            ++ordersOfWaybill[waybill];
    }
    // The flags need every row's counts, so they are set in a second pass. If purchase 7 pairs
    // with two orders, its count is 2, and both rows are flagged.
    for (PreviewRow& row : rows)
        for (const PreviewPair& pair : row.pairs) {
            row.purchaseSharedWithOtherOrders =
                row.purchaseSharedWithOtherOrders || ordersOfPurchase[pair.purchase] > 1;
            row.waybillSharedWithOtherOrders =
                row.waybillSharedWithOtherOrders || ordersOfWaybill[waybillKey(pair.waybill)] > 1;
        }
    return rows;
}

// Held and WouldShip rows both count as orders the run takes up; risk is counted only for
// WouldShip rows.
PreviewCounts previewCounts(const std::vector<PreviewRow>& rows) {
    PreviewCounts counts;
    for (const PreviewRow& row : rows) {
        if (row.status == PreviewStatus::Held) {
            ++counts.orders;
            ++counts.held;
        } else if (row.status == PreviewStatus::WouldShip) {
            ++counts.orders;
            counts.risky += row.risky();
        }
    }
    return counts;
}

// For 5 orders, 2 of them risky and 1 held: "将提交 5 单（其中 2 单有风险，1 单被拦下）".
std::string confirmationText(const PreviewCounts& counts) {
    return "将提交 " + std::to_string(counts.orders) + " 单（其中 " + std::to_string(counts.risky) +
           " 单有风险，" + std::to_string(counts.held) + " 单被拦下）";
}

const std::vector<std::string>& previewColumnCaptions() {
    static const std::vector<std::string> captions{"订单号",   "收件人",   "结果",     "采购订单号",
                                                   "快递单号", "快递公司", "快递代码", "先提交",
                                                   "风险",     "拦下原因"};
    return captions;
}

std::vector<std::vector<std::string>> previewTable(const std::vector<PreviewRow>& rows) {
    // UTF-8 texts are converted to GBK cell by cell, because the rows' order numbers, names and
    // pair fields are already GBK.
    static const std::string yes = utf8ToGbk("是");
    std::vector<std::vector<std::string>> lines;
    for (const PreviewRow& row : rows) {
        std::string rowRisks;
        // Row risks are joined in this fixed order with a full-width semicolon. Each pair's own
        // risk text follows them on its line.
        for (const auto& [flagged, text] :
             {std::pair{row.purchaseSharedWithOtherOrders, "一个采购单配多个订单"},
              std::pair{row.waybillSharedWithOtherOrders, "一个快递单号配多个订单"},
              std::pair{row.severalPurchases, "一个订单配多个采购单"},
              std::pair{row.maskedNameFitsSeveral, "打码的名字配上多个采购单"}})
            if (flagged)
                rowRisks += (rowRisks.empty() ? "" : "；") + std::string(text);
        const std::string status = previewReasonText(row.status, row.firstHold());
        // A row without pairs gets one line holding only its order number, recipient, status and
        // row risks.
        if (row.pairs.empty())
            lines.push_back({row.orderNumber, row.recipient, utf8ToGbk(status), "", "", "", "", "",
                             utf8ToGbk(rowRisks), ""});
        for (const PreviewPair& pair : row.pairs) {
            std::string risks = rowRisks;
            if (const std::string pairRisks = riskText(pair.risks); !pairRisks.empty())
                risks += (risks.empty() ? "" : "；") + pairRisks;
            // Each line names the carrier the table lacks, so that it can be added from the line.
            const std::string result = row.status == PreviewStatus::CarrierNotInTable
                                           ? utf8ToGbk(carrierNotInTablePrefix()) + pair.carrier
                                           : utf8ToGbk(status);
            // The hold column shows each pair's own hold, so on a Held row an unheld pair's cell
            // stays empty.
            lines.push_back({row.orderNumber, row.recipient, result, pair.purchaseOrder, pair.waybill,
                             pair.carrier, pair.carrierCode, pair.firstSubmitted ? yes : "", utf8ToGbk(risks),
                             utf8ToGbk(holdText(pair.hold))});
        }
    }
    return lines;
}

} // namespace dropship
