#include "shipping/batch_shipping.h"

#include "jobs/job_context.h"
#include "model/order_columns.h"
#include "shipping/order_matching.h"
#include "shipping/purchase_index.h"
#include "text/gbk.h"

namespace dropship {

void batchShipJob(JobContext& job, const PairShipper& ship) {
    static const std::string scanned = utf8ToGbk("已扫描");
    JobList& sales = job.sales();
    const OrderList& purchases = job.purchases().list();
    PurchaseIndex index(purchases);
    bool pairFound = false;
    for (int position = 0; position < sales.rowCount(); ++position) {
        if (job.stopRequested())
            return;
        // By id: a row the user deletes before this one does not move the marks onto another row.
        const RowId row = sales.rowId(position);
        job.progress("扫描卖家订单：第 " + std::to_string(position + 1) + " 行（共 " +
                     std::to_string(sales.rowCount()) + " 行）");
        if (row == 0)
            continue;
        if (isShippingCandidate(sales.list(), row)) {
            const ScanResult scan = shipMatchingPurchases(sales.list(), purchases, row, index, ship);
            pairFound = pairFound || scan.pairFound;
            if (scan.jobEnded)
                return;
        }
        if (!sales.setCell(row, SalesColumn::Scanned, scanned))
            return;
    }
    if (!pairFound)
        job.information(utf8ToGbk("没有匹配订单"));
    job.enableStartButton();
    job.information(utf8ToGbk("发货完成"));
}

} // namespace dropship
