#include "shipping/consign_shipping.h"

#include "jobs/job_context.h"
#include "jobs/login_check.h"
#include "jobs/page_driver.h"
#include "model/order_columns.h"
#include "shipping/carrier_table.h"
#include "shipping/consign_attempts.h"
#include "shipping/consign_look.h"
#include "shipping/journal_check.h"
#include "shipping/shipping_rows.h"
#include "text/gbk.h"
#include "web/http_client.h"

#include <chrono>

namespace dropship {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kPauseBeforeEleventh{10000};
constexpr milliseconds kSleepAfterOpening{2000};
constexpr milliseconds kPauseBeforeCheck{1500};
constexpr int kChecks = 5;
constexpr const char* kConfirmClass = "confirm logis:offlineConfirm small-btn";

struct Texts {
    std::string ownCarrier = utf8ToGbk("自己联系物流");
    std::string ownCarrierSpan = utf8ToGbk("innerText=自己联系物流");
    std::string olderLayoutLink = utf8ToGbk("innerText=切换到老版本");
    std::string waybillLabel = utf8ToGbk("运单号码");
};

const Texts& texts() {
    static const Texts instance;
    return instance;
}

// GCC 12 takes the reference count of the stop token, copied into each call below, for a pointer
// used after its release (a known false positive of -Wuse-after-free with std::stop_token).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"

// The browser steps. What they find is not looked at: the checks decide; the record learns whether
// the confirm button was pressed. False on a stop.
bool enterWaybill(JobContext& job, const ConsignTools& tools, const CarrierLookup& carrier,
                  const std::string& waybill, JournaledAttempt& record) {
    const std::stop_token stop = job.stopToken();
    PageDriver& page = tools.driver;
    const Texts& t = texts();
    page.attach(tools.view, stop);
    page.waitForText(t.ownCarrier, 8000, stop);
    page.clickSpan(t.ownCarrierSpan, stop);
    page.clickLink(t.olderLayoutLink, stop);
    page.attach(tools.view, stop);
    page.waitForText(t.waybillLabel, stop);
    page.setInputValue("Id=" + carrier.inputId, waybill, stop);
    if (job.stopRequested())
        return false;
    for (const ElementRef button : page.elementsByTag("button", stop)) {
        if (page.getProperty(button, "id", stop) != carrier.code)
            continue;
        if (page.getProperty(button, "className", stop) == kConfirmClass) {
            // The one step that cannot be taken back: not after a stop.
            if (job.stopRequested())
                return false;
            record.pressing();
            page.invokeMethod(button, "click", stop);
            break;
        }
    }
    return !job.stopRequested();
}

#pragma GCC diagnostic pop

std::string orderText(const ShippingPair& pair) {
    return "订单 " + gbkToUtf8(pair.orderNumber);
}

// A check that showed the order shipped: by our press when we pressed and the page shows the
// waybill pressed (or none it can read); otherwise shipped without us.
ShipResult takeShipped(JobContext& job, const ShippingPair& pair, JournaledAttempt& record,
                       const SeenShipment& seen) {
    if (record.pressed() && (seen.waybill.empty() || seen.waybill == pair.waybill)) {
        record.finish(AttemptOutcome::Shipped, seen);
        if (!writeShipped(job.sales(), job.purchases(), pair.sales, pair.purchase, pair.waybill,
                          pair.carrier))
            return ShipResult::JobEnded;
        job.activity(orderText(pair) + " 已发货：" + gbkToUtf8(pair.carrier) + " " + gbkToUtf8(pair.waybill));
        return ShipResult::Shipped;
    }
    record.finish(AttemptOutcome::FoundShipped, seen);
    if (!writeFoundShipped(job.sales(), pair.sales, seen, pair.waybill, pair.carrier))
        return ShipResult::JobEnded;
    job.activity(orderText(pair) + " 发货页显示已发货（不是这次提交的）：" +
                 (seen.waybill.empty() ? std::string("快递单号不明") : gbkToUtf8(seen.waybill)));
    return ShipResult::FoundShipped;
}

// The checks after the browser steps: what the attempt came to, or none when the page is to be
// submitted now: the owner cleared a verification code (or logged in again) before anything was
// pressed, and the page, read first, still offers the form.
std::optional<ShipResult> checkShipment(JobContext& job, const ConsignTools& tools, const ShippingPair& pair,
                                        JournaledAttempt& record, const std::string& address) {
    for (int check = 0; check < kChecks; ++check) {
        if (!job.wait(kPauseBeforeCheck))
            return ShipResult::JobEnded;
        Bytes answer = tools.http.httpRequestTimed(address, HttpMethod::Get, {}, 60, job.stopToken());
        if (job.stopRequested())
            return ShipResult::JobEnded;
        const ConsignLook look = lookAtConsignPage(job, tools, pair.orderNumber, std::move(answer));
        // A press the code came after may have been taken: the order is looked at before any
        // further submission. After the log-in page a press stays unknown in the journal and is
        // looked at first next time.
        if (look.end == ConsignLook::End::Captcha)
            record.finish(record.pressed() ? AttemptOutcome::CaptchaAfterSubmit : AttemptOutcome::Captcha);
        if (const std::optional<ShipResult> ended = runEndOfLook(job, look.end))
            return ended;
        switch (readConsignCheck(look.answer)) {
        case ConsignCheck::Shipped:
            return takeShipped(job, pair, record, shipmentOnPage(look.answer));
        case ConsignCheck::Closed:
            return takeClosedTrade(job, pair.sales, orderText(pair), [&] {
                record.finish(AttemptOutcome::Closed);
                return true;
            });
        case ConsignCheck::Captcha:
        case ConsignCheck::Neither:
            break;
        }
        if (look.handedOver) {
            if (!record.pressed() && showsConsignForm(look.answer))
                return std::nullopt;
            // A press before the owner's turn: its checks start over from what the page shows now.
            check = -1;
        }
    }
    if (record.pressed()) {
        // The marketplace may take a shipment and show it only later: not a failure, and no other
        // pair of the order is submitted before its page has been looked at again.
        record.finish(AttemptOutcome::Unconfirmed);
        if (!writeUnconfirmed(job.sales(), pair.sales))
            return ShipResult::JobEnded;
        job.activity(orderText(pair) + " 已提交，发货页还没有显示发货，稍后再查看");
        return ShipResult::Unconfirmed;
    }
    record.finish(AttemptOutcome::NotPressed);
    if (!writeFailed(job.sales(), job.purchases(), pair.sales, pair.purchase))
        return ShipResult::JobEnded;
    job.failure(orderText(pair) + " 发货失败：发货页上没有找到发货按钮，没有提交");
    return ShipResult::Failed;
}

} // namespace

ShipResult shipOnConsignPage(JobContext& job, const ConsignTools& tools, const ShippingPair& pair) {
    if (tools.journal) {
        if (const std::optional<ShipResult> held = journalHold(job, tools, pair))
            return *held;
    }
    if (tools.attempts.raise() % 11 == 0 && !job.wait(kPauseBeforeEleventh))
        return ShipResult::JobEnded;
    const CarrierLookup carrier = tools.carriers.lookup(pair.carrier);
    if (!carrier.found()) {
        job.failure(orderText(pair) + "：快递公司“" + gbkToUtf8(pair.carrier) + "”不在快递公司表中，未发货");
        return ShipResult::NotAttempted;
    }
    JournaledAttempt record(tools.journal);
    if (!record.begin({pair.orderNumber, job.sales().cell(pair.sales, SalesColumn::Recipient),
                       job.purchases().cell(pair.purchase, PurchaseColumn::OrderNumber), pair.waybill,
                       pair.carrier, carrier.code, job.sales().cell(pair.sales, SalesColumn::Mobile)}))
        return endRunForJournal(job, tools.journal->lastError());
    const std::string address = consignPageAddress(tools.consignOrigin, pair.orderNumber);
    for (;;) {
        job.progress("发货：" + orderText(pair));
        tools.view.load(address, job.stopToken());
        if (!job.wait(kSleepAfterOpening) || !enterWaybill(job, tools, carrier, pair.waybill, record))
            return ShipResult::JobEnded;
        if (const std::optional<ShipResult> result = checkShipment(job, tools, pair, record, address))
            return *result;
        job.activity(orderText(pair) + " 的发货页仍显示未发货，现在提交");
    }
}

} // namespace dropship
