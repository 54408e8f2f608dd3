#pragma once
// 手动发货: opens the selected order's consign page in the login browser on the first tab and shows
// the waybill number and carrier of the first purchase to the same recipient, so that the user can
// ship by hand (after the verification-code notice, for instance). Writes nothing into the lists.
// When the page that opens is the log-in page, the user is told that the session has ended.

#include "model/order_list.h"

#include <string>

namespace dropship {

class CommandViews;

// What the user is told when the consign page opened is the log-in page (GBK).
const std::string& manualShippingLoginNotice();

// On the window's thread; views outlives the reads it is handed. salesRow 0 (no row selected) reads as empty
// cells.
void showManualShipping(CommandViews& views, const OrderList& sales, const OrderList& purchases,
                        RowId salesRow, const std::string& consignOrigin);

} // namespace dropship
