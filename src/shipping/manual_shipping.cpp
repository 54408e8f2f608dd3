#include "shipping/manual_shipping.h"

#include "jobs/command_views.h"
#include "model/order_columns.h"
#include "shipping/consign_shipping.h"
#include "shipping/matching_scan.h"
#include "text/gbk.h"

namespace dropship {

void showManualShipping(CommandViews& views, const OrderList& sales, const OrderList& purchases,
                        RowId salesRow, const std::string& consignOrigin) {
    static const std::string order = utf8ToGbk("本订单");
    static const std::string found = utf8ToGbk("相应的快递信息\r\n快递单号：");
    static const std::string carrier = utf8ToGbk("快递公司：");
    static const std::string none = utf8ToGbk("没有相应的快递信息");
    views.setManualShippingText({});
    const std::string orderNumber = sales.cell(salesRow, SalesColumn::OrderNumber);
    views.openOnLoginTab(consignPageAddress(consignOrigin, orderNumber));
    // One read of the purchase row, so that the two cells shown belong together.
    const std::optional<int> hit = firstRecipientMatch(sales, purchases, salesRow);
    const std::vector<std::string> purchase = hit ? purchases.rowCells(*hit) : std::vector<std::string>();
    if (!purchase.empty()) {
        views.showManualShippingBox();
        views.setManualShippingText(order + orderNumber + found + purchase[PurchaseColumn::WaybillNumber] +
                                    carrier + purchase[PurchaseColumn::Carrier]);
    } else {
        views.setManualShippingText(order + orderNumber + none);
    }
}

} // namespace dropship
