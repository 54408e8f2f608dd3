/*
 * Runs a batch shipping job over the sales list. First it writes back the journal. Then it scans
 * each sales row that is a shipping candidate against the purchases with shipMatchingPurchases.
 * Next it looks again at orders whose submission went unconfirmed, and last it reports a summary.
 * BatchRun holds the counts, the purchase index built when the run is made, and the unconfirmed
 * orders set aside for that second pass. A stop request, a failed cell write or a scan that ended
 * the job returns early, without the summary.
 */
#include "shipping/batch_shipping.h"

#include "clock/clock.h"
#include "jobs/job_context.h"
#include "model/order_columns.h"
#include "shipping/consign_shipping.h"
#include "shipping/journal_check.h"
#include "shipping/journal_rows.h"
#include "shipping/order_matching.h"
#include "shipping/purchase_index.h"
#include "shipping/shipping_rows.h"
#include "shipping/submission_checks.h"
#include "text/gbk.h"

#include <vector>

namespace dropship {
namespace {

// After a shipment the lists are saved at most once per interval.
constexpr std::chrono::seconds kSaveInterval{10};

// What the run did, one count per sales row by what its order came to.
struct Counts {
    int shipped = 0;
    int failed = 0;
    int unconfirmed = 0;
    // Also gains the rows the journal write-back marked before the scan.
    int heldByJournal = 0;
    // Counted outside count(): rows with an invalid order time and rows whose scan matched no
    // pair.
    int withoutPair = 0;
    int foundShipped = 0;
    int closed = 0;
    int held = 0;

    // NotAttempted counts as a failure; JobEnded is counted nowhere.
    void count(ShipResult result) {
        switch (result) {
        case ShipResult::Shipped:
            ++shipped;
            break;
        case ShipResult::NotAttempted:
        case ShipResult::Failed:
            ++failed;
            break;
        case ShipResult::Unconfirmed:
            ++unconfirmed;
            break;
        case ShipResult::OrderHeld:
            ++heldByJournal;
            break;
        case ShipResult::FoundShipped:
            ++foundShipped;
            break;
        case ShipResult::Closed:
            ++closed;
            break;
        case ShipResult::PairHeld:
            ++held;
            break;
        case ShipResult::JobEnded:
            break;
        }
    }
    std::string text() const {
        const auto n = [](int count) { return std::to_string(count) + " 个"; };
        // The held-by-checks count is appended only when it is above zero.
        return "发货完成\n发货成功 " + n(shipped) + "，失败 " + n(failed) + "，待确认 " + n(unconfirmed) +
               "，发货记录中已发货 " + n(heldByJournal) + "，没有匹配 " + n(withoutPair) + "，已在别处发货 " +
               n(foundShipped) + "，交易已关闭 " + n(closed) + (held > 0 ? "，被拦下 " + n(held) : "");
    }
};

class BatchRun {
  public:
    // Falls back to the system clock when the batch names none. The purchase index is built once,
    // from the purchase list as it is when the run is made.
    BatchRun(JobContext& job, const BatchShipping& batch)
        : m_job(job), m_batch(batch), m_clock(batch.clock ? *batch.clock : systemClock()),
          m_index(job.purchases().list()) {}

    void run();
    ShippingTally tally() const {
        // Carries only shipped, failed, unconfirmed, without-pair and held; the other counts
        // appear only in the summary text.
        return {m_counts.shipped, m_counts.failed, m_counts.unconfirmed, m_counts.withoutPair, m_counts.held};
    }

  private:
    struct Unconfirmed {
        RowId sales;
        RowId purchase; // of the pair pressed
    };
    // Ships one sales row; false when the run ended.
    bool shipRow(RowId row);
    // Looks again at the unconfirmed orders; false when the run ended.
    bool lookAgainAtUnconfirmed();
    // Counts what the row's scan came to and saves the lists after a shipment.
    void tally(RowId row, const ScanResult& scan);
    void saveAfterShipment();
    void finish();

    JobContext& m_job;
    const BatchShipping& m_batch;
    Clock& m_clock;
    PurchaseIndex m_index;
    Counts m_counts;
    bool m_pairFound = false;
    std::vector<Unconfirmed> m_unconfirmed;
    std::optional<Clock::TimePoint> m_lastSave;
};

void BatchRun::run() {
    // Cells hold GBK text, as the gbkToUtf8 calls when reading show, so the mark is converted once
    // and reused.
    static const std::string scanned = utf8ToGbk("已扫描");
    JobList& sales = m_job.sales();
    if (m_batch.writeBack) {
        // When write-back fails the run ends with no scan and no summary; otherwise the rows it
        // marked count as held by the journal.
        const std::optional<int> written = m_batch.writeBack();
        if (!written)
            return;
        m_counts.heldByJournal += *written;
    }
    // rowCount is read on every pass, so rows deleted during the run shorten the loop.
    for (int position = 0; position < sales.rowCount(); ++position) {
        if (m_job.stopRequested())
            return;
        // By id: a row the user deletes before this one does not move the marks onto another row.
        const RowId row = sales.rowId(position);
        m_job.progress("扫描卖家订单：第 " + std::to_string(position + 1) + " 行（共 " +
                           std::to_string(sales.rowCount()) + " 行）",
                       position + 1, sales.rowCount());
        // A zero id is skipped without a mark.
        if (row == 0)
            continue;
        // A row that is not a candidate is still marked scanned. When shipRow ends the run, the
        // row is left unmarked.
        if (isShippingCandidate(sales.list(), row) && !shipRow(row))
            return;
        if (!sales.setCell(row, SalesColumn::Scanned, scanned))
            return;
    }
    if (!lookAgainAtUnconfirmed())
        return;
    finish();
}

bool BatchRun::shipRow(RowId row) {
    JobList& sales = m_job.sales();
    // A row without a full date-time is never paired: it counts as without a pair and gets the
    // invalid-order-time text.
    if (!isFullDateTime(sales.cell(row, SalesColumn::OrderTime))) {
        ++m_counts.withoutPair;
        m_job.activity("订单 " + gbkToUtf8(sales.cell(row, SalesColumn::OrderNumber)) + " 下单时间无效（“" +
                       gbkToUtf8(sales.cell(row, SalesColumn::OrderTime)) + "”），不配对");
        return sales.setCell(row, SalesColumn::ShippingResult, shippingTexts().invalidOrderTime);
    }
    const ScanResult scan =
        shipMatchingPurchases(sales.list(), m_job.purchases().list(), row, m_index, m_batch.ship);
    if (scan.jobEnded)
        return false;
    // With lookAgain set, an unconfirmed order is counted only in the second pass. It still counts
    // as a pair found, because a pair was pressed.
    if (scan.last == ShipResult::Unconfirmed && m_batch.lookAgain) {
        m_pairFound = true;
        m_unconfirmed.push_back({row, scan.lastPurchase});
        return true;
    }
    tally(row, scan);
    return true;
}

void BatchRun::tally(RowId row, const ScanResult& scan) {
    m_pairFound = m_pairFound || scan.pairFound;
    // No last result means no pair matched the row.
    if (!scan.last) {
        ++m_counts.withoutPair;
        return;
    }
    m_counts.count(*scan.last);
    // An unconfirmed result reaches this point only when there is no lookAgain or when looking
    // again still saw it unconfirmed.
    if (*scan.last == ShipResult::Unconfirmed)
        m_job.failure("订单 " + gbkToUtf8(m_job.sales().cell(row, SalesColumn::OrderNumber)) +
                      " 已提交，发货页一直没有显示发货：请在发货页查看，下次批量发货会先查看它");
    // FoundShipped also saves, because the row's state changed just as with a shipment.
    if (*scan.last == ShipResult::Shipped || *scan.last == ShipResult::FoundShipped)
        saveAfterShipment();
}

bool BatchRun::lookAgainAtUnconfirmed() {
    JobList& sales = m_job.sales();
    for (const Unconfirmed& pending : m_unconfirmed) {
        if (m_job.stopRequested())
            return false;
        const std::string order = sales.cell(pending.sales, SalesColumn::OrderNumber);
        // The outcome seen on the page, JobEnded to stop, or nothing when the press was refused.
        const std::optional<ShipResult> seen = m_batch.lookAgain(pending.sales, order);
        if (seen == ShipResult::JobEnded)
            return false;
        if (seen) {
            // What the second look saw becomes the order's final result for the pair pressed.
            tally(pending.sales, ScanResult{true, false, *seen, pending.purchase});
            continue;
        }
        // The press was refused: a failure of that pair, and the order's scan goes on after it.
        if (!writeFailed(sales, m_job.purchases(), pending.sales, pending.purchase))
            return false;
        m_job.failure("订单 " + gbkToUtf8(order) + " 发货失败：提交后发货页仍显示未发货");
        // The extra argument resumes the scan after the refused purchase, so that pair is not
        // pressed again.
        ScanResult scan = shipMatchingPurchases(sales.list(), m_job.purchases().list(), pending.sales,
                                                m_index, m_batch.ship, pending.purchase);
        if (scan.jobEnded)
            return false;
        // When no later pair gives a result, the order counts as failed for the refused pair.
        if (!scan.last)
            scan = ScanResult{true, false, ShipResult::Failed, pending.purchase};
        tally(pending.sales, scan);
    }
    return true;
}

void BatchRun::saveAfterShipment() {
    if (!m_batch.saveLists)
        return;
    const Clock::TimePoint now = m_clock.now();
    // The first shipment always saves, because m_lastSave is still empty. With shipments at 0 s, 4
    // s and 12 s, the lists are saved at 0 s and 12 s.
    if (m_lastSave && now - *m_lastSave < kSaveInterval)
        return;
    m_lastSave = now;
    m_batch.saveLists();
}

void BatchRun::finish() {
    // The job is marked failed only when nothing shipped and at least one order failed or stayed
    // unconfirmed; one success keeps it from failing.
    const bool failures = m_counts.failed + m_counts.unconfirmed > 0;
    if (failures && m_counts.shipped == 0)
        m_job.setOutcome(JobOutcome::Failed);
    if (!m_pairFound)
        m_job.information(utf8ToGbk("没有匹配订单"));
    m_job.enableStartButton();
    m_job.information(utf8ToGbk(m_counts.text()));
}

} // namespace

// The tally is reported even when the run ended early.
void batchShipJob(JobContext& job, const BatchShipping& batch) {
    BatchRun run(job, batch);
    run.run();
    job.shippingTally(run.tally());
}

void batchShipJob(JobContext& job, const PairShipper& ship) {
    // Everything but the shipper is left empty: there is no look-again, no journal write-back and
    // no saving, and the system clock is used.
    batchShipJob(job, BatchShipping{ship, {}, {}, {}, nullptr});
}

void batchShipOnConsignPages(JobContext& job, const ConsignTools& tools, std::function<void()> saveLists) {
    BatchShipping batch;
    // checks and batch live in this frame and the lambdas capture them by reference. They stay
    // valid because batchShipJob returns only after the run is over.
    SubmissionChecks checks(tools.carriers);
    batch.ship = checkedShipper(job, checks, tools.journal, [&job, &tools](const ShippingPair& pair) {
        return shipOnConsignPage(job, tools, pair);
    });
    batch.saveLists = std::move(saveLists);
    batch.clock = &tools.clock;
    if (ShippingJournal* journal = tools.journal) {
        // Looking again asks journalHold about a pair that holds only the sales row and the order
        // number.
        batch.lookAgain = [&job, &tools](RowId salesRow, const std::string& orderNumber) {
            return journalHold(job, tools, ShippingPair{salesRow, 0, orderNumber, {}, {}});
        };
        // Reads the journal, adds its shipped entries to checks so the shipper sees them, writes
        // the matching sales cells and purchase statuses, and returns how many sales rows it
        // wrote. A journal that cannot be read, or any failed write, returns nothing, which ends
        // the run.
        batch.writeBack = [&job, journal, &checks]() -> std::optional<int> {
            const std::optional<std::vector<JournalEntry>> entries = journal->entries();
            if (!entries) {
                endRunForJournal(job, journal->lastError());
                return std::nullopt;
            }
            checks.addShipped(*entries);
            const JournalWriteBack writeBack =
                journalWriteBack(*entries, job.sales().list(), job.purchases().list());
            for (const auto& [row, cells] : writeBack.sales)
                if (!job.sales().setCells(row, cells))
                    return std::nullopt;
            for (const RowId row : writeBack.purchases)
                if (!job.purchases().setCell(row, PurchaseColumn::Status, shippingTexts().purchaseShipped))
                    return std::nullopt;
            if (!writeBack.sales.empty())
                job.activity("发货记录中已发货的 " + std::to_string(writeBack.sales.size()) +
                             " 行订单写回卖家订单");
            return static_cast<int>(writeBack.sales.size());
        };
    }
    batchShipJob(job, batch);
}

} // namespace dropship
