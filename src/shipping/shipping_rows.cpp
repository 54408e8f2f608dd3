/*
 * Writes into the sales row, and for shipped or failed outcomes also the purchase row, the texts
 * that each shipping outcome leaves in the lists. All texts come from a single GBK copy of
 * ShippingTexts, built on first use. Each writer returns the && of its setCells/setCell calls. The
 * sales row is written first, so when that write fails the purchase row is not touched. A purchase
 * row of 0 means there is no purchase row to write, and the short-circuit skips it.
 */
#include "shipping/shipping_rows.h"

#include "jobs/job_list.h"
#include "model/order_columns.h"
#include "shipping/shipping_journal.h"
#include "text/gbk.h"

namespace dropship {

const ShippingTexts& shippingTexts() {
    // A function-local static, so the UTF-8 defaults are converted once and C++ serialises the
    // first initialisation.
    static const ShippingTexts texts = [] {
        ShippingTexts gbk;
        // Every field that is written to rows must be in this list; a field left out would keep
        // its UTF-8 bytes in GBK lists.
        for (std::string* text :
             {&gbk.salesShipped, &gbk.salesShippedResult, &gbk.purchaseShipped, &gbk.salesFailed,
              &gbk.salesFailedResult, &gbk.purchaseFailed, &gbk.salesUnconfirmed, &gbk.salesUnconfirmedResult,
              &gbk.salesFoundShipped, &gbk.salesFoundShippedResult, &gbk.salesClosed,
              &gbk.journalShippedPrefix, &gbk.invalidOrderTime})
            *text = utf8ToGbk(*text);
        return gbk;
    }();
    return texts;
}

bool writeShipped(JobList& sales, JobList& purchases, RowId salesRow, RowId purchaseRow,
                  const std::string& waybill, const std::string& carrier) {
    const ShippingTexts& t = shippingTexts();
    // setCells gets all four sales cells in one call; the purchase status follows only after that
    // call succeeds.
    return sales.setCells(salesRow, {{SalesColumn::WaybillNumber, waybill},
                                     {SalesColumn::Carrier, carrier},
                                     {SalesColumn::Status, t.salesShipped},
                                     {SalesColumn::ShippingResult, t.salesShippedResult}}) &&
           (purchaseRow == 0 || purchases.setCell(purchaseRow, PurchaseColumn::Status, t.purchaseShipped));
}

bool writeFailed(JobList& sales, JobList& purchases, RowId salesRow, RowId purchaseRow) {
    const ShippingTexts& t = shippingTexts();
    return sales.setCells(salesRow, {{SalesColumn::Status, t.salesFailed},
                                     {SalesColumn::ShippingResult, t.salesFailedResult}}) &&
           (purchaseRow == 0 || purchases.setCell(purchaseRow, PurchaseColumn::Status, t.purchaseFailed));
}

bool writeUnconfirmed(JobList& sales, RowId salesRow) {
    const ShippingTexts& t = shippingTexts();
    return sales.setCells(salesRow, {{SalesColumn::Status, t.salesUnconfirmed},
                                     {SalesColumn::ShippingResult, t.salesUnconfirmedResult}});
}

bool writeFoundShipped(JobList& sales, RowId salesRow, const SeenShipment& seen,
                       const std::string& pairWaybill, const std::string& pairCarrier) {
    const ShippingTexts& t = shippingTexts();
    // The cells are built up step by step, because the waybill and carrier cells go in only when
    // the page showed a waybill.
    std::vector<std::pair<int, std::string>> cells;
    if (!seen.waybill.empty()) {
        cells.emplace_back(SalesColumn::WaybillNumber, seen.waybill);
        // Uses the page's carrier first; without one, the pair's carrier only when the page showed
        // the pair's own waybill. Example: the page shows waybill "A" with no carrier; with
        // pairWaybill "A" the pair's carrier is written, with pairWaybill "B" the carrier cell
        // stays as it was.
        const std::string carrier = !seen.carrier.empty()         ? seen.carrier
                                    : seen.waybill == pairWaybill ? pairCarrier
                                                                  : std::string();
        if (!carrier.empty())
            cells.emplace_back(SalesColumn::Carrier, carrier);
    }
    // Status and result are written even when the page showed no waybill, so the row says it was
    // found shipped either way.
    cells.emplace_back(SalesColumn::Status, t.salesFoundShipped);
    cells.emplace_back(SalesColumn::ShippingResult, t.salesFoundShippedResult);
    return sales.setCells(salesRow, std::move(cells));
}

bool writeClosed(JobList& sales, RowId salesRow) {
    const ShippingTexts& t = shippingTexts();
    // Status and result both get the same closed text.
    return sales.setCells(
        salesRow, {{SalesColumn::Status, t.salesClosed}, {SalesColumn::ShippingResult, t.salesClosed}});
}

bool writeHeldByJournal(JobList& sales, RowId salesRow, const std::string& waybill) {
    // Only the result cell changes, to the prefix followed by the waybill; the status cell is left
    // as it was.
    return sales.setCell(salesRow, SalesColumn::ShippingResult,
                         shippingTexts().journalShippedPrefix + waybill);
}

} // namespace dropship
