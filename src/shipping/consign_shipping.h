#pragma once
// Ships one order on the marketplace's consign page: opens it in the hidden browser, chooses the
// carrier the seller contacted himself, types the waybill number into that carrier's field and
// presses its confirm button, then reads the page again over HTTP until it shows the shipment.

#include "shipping/matching_scan.h"

#include <string>
#include <string_view>

namespace dropship {

class BrowserView;
class ConsignAttemptCount;
class HttpClient;
class JobContext;
class PageDriver;
class ShippingJournal;

struct ConsignTools {
    PageDriver& driver;
    BrowserView& view; // the hidden browser
    HttpClient& http;
    std::string consignOrigin; // the consign host's origin, without a trailing slash
    ConsignAttemptCount& attempts;
    // Null: no journal is kept, and nothing holds an order back.
    ShippingJournal* journal;
};

// "<origin>/user/consign.htm?trade_id=" + the order number exactly as the list holds it.
std::string consignPageAddress(const std::string& consignOrigin, const std::string& orderNumber);

// What one check of the consign page tells: the verification-code marker ("提交验证码后" in
// UTF-8) is looked for first, then the success marker ("物流编号" in GBK); each counts only after
// the answer's first byte.
enum class ConsignCheck { Neither, Captcha, Shipped };
ConsignCheck readConsignCheck(std::string_view answer);
// Whether the page offers the consign form ("自己联系物流" or "运单号码", in GBK, after the first
// byte): the order is not shipped.
bool showsConsignForm(std::string_view answer);

// The verification-code case: the start button enabled, the reminder shown, the run ended.
ShipResult endRunForCaptcha(JobContext& job);

// One attempt, with its pauses taken from the job (10 s before every eleventh attempt of the
// process, 2 s after opening the page, 1.5 s before each of at most five checks). Writes the outcome
// into both rows; on a verification-code page it enables the start button, shows the reminder and
// ends the job without writing anything of the pair. A stop ends it at once, writing nothing more.
// With a journal, the journal is asked first (journalHold), and the attempt is recorded before the
// page is opened and finished with its outcome before the rows are written.
ShipResult shipOnConsignPage(JobContext& job, const ConsignTools& tools, const ShippingPair& pair);

} // namespace dropship
