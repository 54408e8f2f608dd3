/*
 * Reads what a consign page shows by looking for fixed markers in its text. The markers are built
 * once. All but the captcha marker are GBK and are searched only where a GBK character starts; the
 * captcha marker is UTF-8 and is searched byte for byte. readConsignCheck and showsConsignForm
 * answer yes-or-no questions about a page, shipmentOnPage pulls the waybill and carrier shown
 * after the success marker, and endRunForCaptcha ends a run stopped by a code page.
 */
#include "shipping/consign_page.h"

#include "jobs/job_context.h"
#include "shipping/carrier_table.h"
#include "shipping/matching_scan.h"
#include "text/gbk.h"
#include "text/text_ops.h"
#include "web/answer_text.h"

namespace dropship {
namespace {

struct Markers {
    std::string ownCarrier = utf8ToGbk("自己联系物流");
    std::string waybillLabel = utf8ToGbk("运单号码");
    std::string captcha = "提交验证码后"; // the page says it in UTF-8
    std::string success = utf8ToGbk("物流编号");
    std::string closed = utf8ToGbk("交易已关闭");
    std::string closedShort = utf8ToGbk("交易关闭");
    std::string fullWidthColon = utf8ToGbk("：");
    std::string fullWidthOpen = utf8ToGbk("（");
    std::string captchaReminder = utf8ToGbk("出现验证码 请右键选手动过发货过一下验证后 再点批量发货");
};

const Markers& markers() {
    static const Markers instance;
    return instance;
}

// The 1-based position of the marker's first occurrence after the answer's first byte, or -1. The
// UTF-8 marker is looked for byte for byte; the GBK ones only where a GBK character starts.
int positionAfterFirstByte(std::string_view answer, std::string_view marker, bool gbk) {
    // UTF-8 case: std::string_view::find from index 1, turned into a 1-based position; a page of
    // one byte or less cannot hold the marker past its first byte.
    if (!gbk) {
        if (answer.size() <= 1)
            return -1;
        const std::size_t found = answer.find(marker, 1);
        return found == std::string_view::npos ? -1 : static_cast<int>(found) + 1;
    }
    // Positions here are 1-based, so a match at 1 sits on the first byte and the search repeats
    // from just past that match; the next occurrence, if any, is returned instead.
    int found = findText(answer, marker);
    if (found == 1)
        found = findText(answer, marker, 1 + static_cast<int>(marker.size()));
    return found > 1 ? found : -1;
}

bool occursAfterFirstByte(std::string_view answer, std::string_view marker, bool gbk) {
    return positionAfterFirstByte(answer, marker, gbk) > 0;
}

bool isWaybillCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// Past blanks, colons (ASCII and full-width), non-breaking spaces and tags, from position at.
std::size_t skipFiller(std::string_view page, std::size_t at) {
    while (at < page.size()) {
        const char c = page[at];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ':') {
            ++at;
        } else if (page.substr(at).starts_with(markers().fullWidthColon)) {
            at += markers().fullWidthColon.size();
        } else if (page.substr(at).starts_with("&nbsp;")) {
            at += 6;
        } else if (c == '<') {
            const std::size_t end = page.find('>', at);
            if (end == std::string_view::npos)
                return page.size();
            at = end + 1;
        } else {
            break;
        }
    }
    return at;
}

} // namespace

std::string consignPageAddress(const std::string& consignOrigin, const std::string& orderNumber) {
    return consignOrigin + "/user/consign.htm?trade_id=" + orderNumber;
}

ConsignCheck readConsignCheck(std::string_view answer) {
    const std::string_view page = answerText(answer);
    const Markers& m = markers();
    // Checked in this order: a page with both the code request and the success marker reads as
    // Captcha, and one with the success marker and a closed marker reads as Shipped.
    if (occursAfterFirstByte(page, m.captcha, false))
        return ConsignCheck::Captcha;
    if (occursAfterFirstByte(page, m.success, true))
        return ConsignCheck::Shipped;
    // 交易关闭 on its own is also taken, not only 交易已关闭.
    if (occursAfterFirstByte(page, m.closed, true) || occursAfterFirstByte(page, m.closedShort, true))
        return ConsignCheck::Closed;
    return ConsignCheck::Neither;
}

bool showsConsignForm(std::string_view answer) {
    const std::string_view page = answerText(answer);
    return occursAfterFirstByte(page, markers().ownCarrier, true) ||
           occursAfterFirstByte(page, markers().waybillLabel, true);
}

SeenShipment shipmentOnPage(std::string_view answer) {
    constexpr std::size_t kLongestWaybill = 40;
    const std::string_view page = answerText(answer);
    const int marker = positionAfterFirstByte(page, markers().success, true);
    if (marker < 0)
        return {};
    // marker is 1-based, so marker - 1 is the byte index; the filler after the marker is skipped
    // before the waybill starts.
    std::size_t at = skipFiller(page, static_cast<std::size_t>(marker - 1) + markers().success.size());
    const std::size_t start = at;
    // The waybill is the run of letters, digits and '-' that follows, at most 40 bytes:
    // "物流编号：YT123 (YTO)" gives waybill "YT123".
    while (at < page.size() && at - start < kLongestWaybill && isWaybillCharacter(page[at]))
        ++at;
    SeenShipment seen{std::string(page.substr(start, at - start)), {}};
    if (seen.waybill.empty())
        return seen;
    while (at < page.size() && (page[at] == ' ' || page[at] == '\t'))
        ++at;
    std::size_t codeStart = std::string_view::npos;
    // The code after the waybill, in ASCII or full-width parentheses, is read as capital letters;
    // in the example, "(YTO)" gives the built-in name for YTO. Only built-in rules can name it, so
    // an unknown code leaves the carrier empty.
    if (at < page.size() && page[at] == '(')
        codeStart = at + 1;
    else if (page.substr(at).starts_with(markers().fullWidthOpen))
        codeStart = at + markers().fullWidthOpen.size();
    if (codeStart != std::string_view::npos) {
        std::size_t codeEnd = codeStart;
        while (codeEnd < page.size() && page[codeEnd] >= 'A' && page[codeEnd] <= 'Z')
            ++codeEnd;
        seen.carrier = carrierNameOfCode(page.substr(codeStart, codeEnd - codeStart));
    }
    return seen;
}

ShipResult endRunForCaptcha(JobContext& job) {
    // Enables the start button, leaves the reminder for the owner and sets the outcome before the
    // job stops itself.
    job.enableStartButton();
    job.reminder(markers().captchaReminder);
    job.setOutcome(JobOutcome::Captcha);
    job.stopSelf();
    return ShipResult::JobEnded;
}

} // namespace dropship
