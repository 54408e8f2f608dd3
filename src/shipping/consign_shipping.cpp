#include "shipping/consign_shipping.h"

#include "jobs/job_context.h"
#include "jobs/login_check.h"
#include "jobs/page_driver.h"
#include "model/order_columns.h"
#include "sales/answer_text.h"
#include "shipping/carrier_table.h"
#include "shipping/consign_attempts.h"
#include "shipping/journal_check.h"
#include "text/gbk.h"
#include "text/login_page.h"
#include "text/text_ops.h"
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
    std::string captchaMarker = "提交验证码后"; // the page says it in UTF-8
    std::string successMarker = utf8ToGbk("物流编号");
    std::string salesShipped = utf8ToGbk("已匹配发货发功");
    std::string salesShippedResult = utf8ToGbk("发功");
    std::string purchaseShipped = utf8ToGbk("已操作成功");
    std::string salesFailed = utf8ToGbk("已匹配发货失败");
    std::string salesFailedResult = utf8ToGbk("失败点右键手动发货");
    std::string purchaseFailed = utf8ToGbk("已操作失败");
    std::string captchaReminder = utf8ToGbk("出现验证码 请右键选手动过发货过一下验证后 再点批量发货");
};

const Texts& texts() {
    static const Texts instance;
    return instance;
}

// Whether the marker occurs somewhere after the answer's first byte. The UTF-8 marker is looked for
// byte for byte; the GBK one only where a GBK character starts.
bool occursAfterFirstByte(std::string_view answer, std::string_view marker, bool gbk) {
    if (!gbk)
        return answer.size() > 1 && answer.find(marker, 1) != std::string_view::npos;
    int found = findText(answer, marker);
    if (found == 1)
        found = findText(answer, marker, 1 + static_cast<int>(marker.size()));
    return found > 1;
}

// GCC 12 takes the reference count of the stop token, copied into each call below, for a pointer
// used after its release (a known false positive of -Wuse-after-free with std::stop_token).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"

// The browser steps. What they find is not looked at: the checks decide. False on a stop.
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
            record.submitting();
            page.invokeMethod(button, "click", stop);
            break;
        }
    }
    return !job.stopRequested();
}

#pragma GCC diagnostic pop

} // namespace

std::string consignPageAddress(const std::string& consignOrigin, const std::string& orderNumber) {
    return consignOrigin + "/user/consign.htm?trade_id=" + orderNumber;
}

ConsignCheck readConsignCheck(std::string_view answer) {
    const std::string_view page = answerText(answer);
    if (occursAfterFirstByte(page, texts().captchaMarker, false))
        return ConsignCheck::Captcha;
    if (occursAfterFirstByte(page, texts().successMarker, true))
        return ConsignCheck::Shipped;
    return ConsignCheck::Neither;
}

bool showsConsignForm(std::string_view answer) {
    const std::string_view page = answerText(answer);
    return occursAfterFirstByte(page, texts().ownCarrier, true) ||
           occursAfterFirstByte(page, texts().waybillLabel, true);
}

ShipResult endRunForCaptcha(JobContext& job) {
    job.enableStartButton();
    job.reminder(texts().captchaReminder);
    job.setOutcome(JobOutcome::Captcha);
    job.stopSelf();
    return ShipResult::JobEnded;
}

ShipResult shipOnConsignPage(JobContext& job, const ConsignTools& tools, const ShippingPair& pair) {
    const Texts& t = texts();
    if (tools.journal) {
        if (const std::optional<ShipResult> held = journalHold(job, tools, pair))
            return *held;
    }
    if (tools.attempts.raise() % 11 == 0 && !job.wait(kPauseBeforeEleventh))
        return ShipResult::JobEnded;
    const CarrierLookup carrier = lookupCarrier(pair.carrier);
    if (!carrier.found()) {
        job.failure("订单 " + gbkToUtf8(pair.orderNumber) + "：快递公司“" + gbkToUtf8(pair.carrier) +
                    "”不在快递公司表中，未发货");
        return ShipResult::NotAttempted;
    }
    JournaledAttempt record(tools.journal);
    if (!record.begin({pair.orderNumber, job.sales().cell(pair.sales, SalesColumn::Recipient),
                       job.purchases().cell(pair.purchase, PurchaseColumn::OrderNumber), pair.waybill,
                       pair.carrier, carrier.code}))
        return endRunForJournal(job, tools.journal->lastError());
    job.progress("发货：订单 " + gbkToUtf8(pair.orderNumber));
    const std::string address = consignPageAddress(tools.consignOrigin, pair.orderNumber);
    tools.view.load(address, job.stopToken());
    if (!job.wait(kSleepAfterOpening) || !enterWaybill(job, tools, carrier, pair.waybill, record))
        return ShipResult::JobEnded;

    for (int check = 0; check < kChecks; ++check) {
        if (!job.wait(kPauseBeforeCheck))
            return ShipResult::JobEnded;
        const Bytes answer = tools.http.httpRequestTimed(address, HttpMethod::Get, {}, 60, job.stopToken());
        if (job.stopRequested())
            return ShipResult::JobEnded;
        const ConsignCheck seen = readConsignCheck(answer);
        if (seen == ConsignCheck::Captcha) {
            record.finish(AttemptOutcome::Captcha);
            return endRunForCaptcha(job);
        }
        if (seen == ConsignCheck::Neither && isLoginPage(answerText(answer))) {
            // Neither row is marked failed: the order was not refused, the session ended.
            endAtLoginPage(job);
            return ShipResult::JobEnded;
        }
        if (seen == ConsignCheck::Shipped) {
            record.finish(AttemptOutcome::Shipped);
            if (!job.sales().setCells(pair.sales, {{SalesColumn::WaybillNumber, pair.waybill},
                                                   {SalesColumn::Carrier, pair.carrier},
                                                   {SalesColumn::Status, t.salesShipped},
                                                   {SalesColumn::ShippingResult, t.salesShippedResult}}) ||
                !job.purchases().setCell(pair.purchase, PurchaseColumn::Status, t.purchaseShipped))
                return ShipResult::JobEnded;
            job.activity("订单 " + gbkToUtf8(pair.orderNumber) + " 已发货：" + gbkToUtf8(pair.carrier) + " " +
                         gbkToUtf8(pair.waybill));
            return ShipResult::Shipped;
        }
    }
    record.finish(AttemptOutcome::Failed);
    if (!job.sales().setCells(pair.sales, {{SalesColumn::Status, t.salesFailed},
                                           {SalesColumn::ShippingResult, t.salesFailedResult}}) ||
        !job.purchases().setCell(pair.purchase, PurchaseColumn::Status, t.purchaseFailed))
        return ShipResult::JobEnded;
    job.failure("订单 " + gbkToUtf8(pair.orderNumber) + " 发货失败");
    return ShipResult::Failed;
}

} // namespace dropship
