#include "shipping/manual_shipping.h"

#include "jobs/command_views.h"
#include "model/order_columns.h"
#include "shipping/consign_shipping.h"
#include "shipping/matching_scan.h"
#include "text/gbk.h"
#include "text/login_page.h"

namespace dropship {

const std::string& manualShippingLoginNotice() {
    static const std::string text =
        utf8ToGbk("登录已失效：发货页打开的是登录页。请先在本页重新登录，再选手动发货。");
    return text;
}

void showManualShipping(CommandViews& views, const OrderList& sales, const OrderList& purchases,
                        RowId salesRow, const std::string& consignOrigin) {
    static const std::string order = utf8ToGbk("本订单");
    static const std::string found = utf8ToGbk("相应的快递信息\r\n快递单号：");
    static const std::string carrier = utf8ToGbk("快递公司：");
    static const std::string none = utf8ToGbk("没有相应的快递信息");
    views.setManualShippingText({});
    const std::string orderNumber = sales.cell(salesRow, SalesColumn::OrderNumber);
    views.openOnLoginTab(consignPageAddress(consignOrigin, orderNumber));
    // With the session ended the marketplace shows its log-in page instead of the order: the
    // user is told, rather than left to take it for a page that failed.
    views.readLoginTabWhenLoaded([&views](const std::string& page) {
        if (isLoginPage(page))
            views.showInformation(manualShippingLoginNotice());
    });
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
