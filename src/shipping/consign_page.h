#pragma once
// What the consign page of an order says when it is read over HTTP: its address, the markers that
// tell a shipment, a verification code, a closed trade or the form of an unshipped order, and the
// shipment's waybill number. Shared by the attempt itself and the journal's looks before one.

#include "shipping/matching_scan.h"
#include "shipping/shipping_journal.h"

#include <string>
#include <string_view>

namespace dropship {

class JobContext;

// "<origin>/user/consign.htm?trade_id=" + the order number exactly as the list holds it.
std::string consignPageAddress(const std::string& consignOrigin, const std::string& orderNumber);

// What one check of the consign page tells: the verification-code marker ("提交验证码后" in
// UTF-8) is looked for first, then the success marker ("物流编号" in GBK), then the closed trade
// ("交易已关闭" or "交易关闭", GBK); each counts only after the answer's first byte.
enum class ConsignCheck { Neither, Captcha, Shipped, Closed };
ConsignCheck readConsignCheck(std::string_view answer);
// Whether the page offers the consign form ("自己联系物流" or "运单号码", in GBK, after the first
// byte): the order is not shipped.
bool showsConsignForm(std::string_view answer);
// The shipment a shipped order's page shows: the waybill number after the success marker (past
// blanks, colons and markup), and the carrier when a code in brackets follows it and the carrier
// table knows the code. Empty texts for what the page does not show.
SeenShipment shipmentOnPage(std::string_view answer);

// The verification-code case: the start button enabled, the reminder shown, the run ended.
ShipResult endRunForCaptcha(JobContext& job);

} // namespace dropship
