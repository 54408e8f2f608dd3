#pragma once
// What the outcome of a shipping attempt writes into the sales row and the purchase row it used:
// the lists name what the marketplace holds, or say that we do not know yet. Each write goes
// through the job's gate; false once the job was stopped (then nothing was written).

#include "model/order_list.h"

#include <string>

namespace dropship {

class JobList;
struct SeenShipment;

// The texts (GBK) the rows get, for the tests and the write-back from the journal.
struct ShippingTexts {
    std::string salesShipped = "已匹配发货发功";
    std::string salesShippedResult = "发功";
    std::string purchaseShipped = "已操作成功";
    std::string salesFailed = "已匹配发货失败";
    std::string salesFailedResult = "失败点右键手动发货";
    std::string purchaseFailed = "已操作失败";
    std::string salesUnconfirmed = "已匹配发货待确认";
    std::string salesUnconfirmedResult = "待确认";
    std::string salesFoundShipped = "已发货";
    std::string salesFoundShippedResult = "查得已在别处发货";
    std::string salesClosed = "交易已关闭";
    std::string journalShippedPrefix = "发货记录：已发货 "; // followed by the waybill number
    std::string invalidOrderTime = "下单时间无效";
};
// In GBK.
const ShippingTexts& shippingTexts();

// Our press, confirmed: the waybill and carrier pressed, the success texts, the purchase done.
bool writeShipped(JobList& sales, JobList& purchases, RowId salesRow, RowId purchaseRow,
                  const std::string& waybill, const std::string& carrier);
// Not shipped: the failure texts in both rows; the waybill and carrier stay as they were.
bool writeFailed(JobList& sales, JobList& purchases, RowId salesRow, RowId purchaseRow);
// Pressed, the shipment not seen: only the sales row says so; the purchase row stays as it was.
bool writeUnconfirmed(JobList& sales, RowId salesRow);
// Shipped without our press: the waybill (and carrier) the page showed, when it showed one; the
// purchase row stays as it was. pairWaybill and pairCarrier name the carrier when the page showed
// the pair's own waybill without a carrier.
bool writeFoundShipped(JobList& sales, RowId salesRow, const SeenShipment& seen,
                       const std::string& pairWaybill, const std::string& pairCarrier);
bool writeClosed(JobList& sales, RowId salesRow);
// Why a row is not submitted: the journal holds its order shipped with this waybill.
bool writeHeldByJournal(JobList& sales, RowId salesRow, const std::string& waybill);

} // namespace dropship
