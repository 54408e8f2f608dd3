/*
 * Reads a consign page and clears the two pages that can stand in its way: the verification-code
 * page and the log-in page. lookAtConsignPage loops on one answer, handing a code page to
 * waitForOwner and a log-in page to awaitNewLogIn. After either it reads the page again and checks
 * the new answer from the top, until the answer is the page itself or the run must end.
 * runEndOfLook turns the way a look ended into a ship result, and takeClosedTrade records a closed
 * trade.
 */
#include "shipping/consign_look.h"

#include "clock/clock.h"
#include "jobs/job_context.h"
#include "jobs/login_check.h"
#include "shipping/consign_page.h"
#include "shipping/consign_tools.h"
#include "shipping/shipping_rows.h"
#include "text/gbk.h"
#include "text/login_page.h"
#include "web/answer_text.h"

#include <algorithm>

namespace dropship {
namespace {

Bytes readPage(JobContext& job, const ConsignTools& tools, const std::string& address) {
    // Each read carries the job's stop token, so a stop can cut a read short.
    return tools.http.httpRequestTimed(address, HttpMethod::Get, {}, 60, job.stopToken());
}

std::string waitText(std::chrono::milliseconds wait) {
    if (wait == HandoffLimits::kUntilAnswered)
        return "直到店主处理";
    return "最多 " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) + " 秒";
}

// The page asks for a verification code: the owner gets it and the page is read again until it no
// longer asks. The first answer that does not (a failed read is no answer), or none.
std::optional<Bytes> waitForOwner(JobContext& job, const ConsignTools& tools, const std::string& orderNumber,
                                  const std::string& address, ConsignLook::End& end) {
    // Set first, so every return that does not say otherwise reports the code as not given.
    end = ConsignLook::End::Captcha;
    OwnerDesk* desk = job.inputs().ownerDesk.get();
    const HandoffLimits& limits = job.inputs().handoff;
    // With no owner desk or no wait limit there is nobody to hand the page to, so the look ends as
    // Captcha at once.
    if (!desk || !limits.captchaWait)
        return std::nullopt;
    Clock& clock = limits.clock ? *limits.clock : systemClock();
    const bool forever = *limits.captchaWait == HandoffLimits::kUntilAnswered;
    // Waiting until answered puts the deadline at the clock's maximum, so it is never reached.
    const Clock::TimePoint deadline = forever ? Clock::TimePoint::max() : clock.now() + *limits.captchaWait;
    const std::string order = "订单 " + gbkToUtf8(orderNumber);
    job.activity("出现验证码：" + order + " 的发货页已交给店主验证，等待（" + waitText(*limits.captchaWait) +
                 "），验证后自动继续发货");
    job.progress("出现验证码，等待店主验证：" + order);
    // Cleared before asking, so an answer left over from an earlier hand-over does not end this
    // wait.
    desk->answers().clear();
    desk->askForCaptcha(job.kind(), address, orderNumber);
    for (;;) {
        auto pause = limits.lookInterval;
        if (!forever) {
            const Clock::Duration left = deadline - clock.now();
            if (left <= Clock::Duration::zero()) {
                desk->handBack(job.kind());
                job.activity(
                    "验证码等待超过 " +
                    std::to_string(
                        std::chrono::duration_cast<std::chrono::seconds>(*limits.captchaWait).count()) +
                    " 秒，没有人处理");
                return std::nullopt;
            }
            // Each wait lasts at most the look interval and at most until just past the deadline.
            // The extra millisecond covers what the cast to milliseconds drops, so the next pass
            // finds no time left and hands the page back instead of waiting again.
            pause = std::min(pause, std::chrono::duration_cast<std::chrono::milliseconds>(left) +
                                        std::chrono::milliseconds(1));
        }
        const OwnerAnswers::Answer answer = desk->answers().wait(job.pacer(), pause, job.stopToken());
        if (job.stopRequested()) {
            desk->handBack(job.kind());
            end = ConsignLook::End::Stopped;
            return std::nullopt;
        }
        if (answer == OwnerAnswers::Answer::EndRun) {
            desk->handBack(job.kind());
            job.activity("店主结束了发货");
            return std::nullopt;
        }
        // Any answer other than ending the run, including a wait that ran out, leads to a fresh
        // read of the page.
        Bytes page = readPage(job, tools, address);
        if (job.stopRequested()) {
            desk->handBack(job.kind());
            end = ConsignLook::End::Stopped;
            return std::nullopt;
        }
        // An empty read counts as no answer and the loop waits again; only a page that no longer
        // asks for the code ends the wait.
        if (!page.empty() && readConsignCheck(page) != ConsignCheck::Captcha) {
            desk->handBack(job.kind());
            job.activity("验证已完成：" + order + " 的发货页不再要求验证码，继续发货");
            end = ConsignLook::End::None;
            return page;
        }
    }
}

} // namespace

ConsignLook lookAtConsignPage(JobContext& job, const ConsignTools& tools, const std::string& orderNumber,
                              Bytes answer) {
    const std::string address = consignPageAddress(tools.consignOrigin, orderNumber);
    ConsignLook look;
    for (;;) {
        if (job.stopRequested()) {
            look.end = ConsignLook::End::Stopped;
            return look;
        }
        // A page returned by waitForOwner is checked again from the top, so a log-in page behind
        // the code page is still handled.
        if (readConsignCheck(answer) == ConsignCheck::Captcha) {
            std::optional<Bytes> cleared = waitForOwner(job, tools, orderNumber, address, look.end);
            if (!cleared)
                return look;
            answer = std::move(*cleared);
            look.handedOver = true;
            continue;
        }
        if (isLoginPage(answerText(answer))) {
            if (!awaitNewLogIn(job)) {
                // A failed wait for log-in reports Stopped when the job was stopped during it, and
                // LoginPage otherwise.
                look.end = job.stopRequested() ? ConsignLook::End::Stopped : ConsignLook::End::LoginPage;
                return look;
            }
            look.handedOver = true;
            // handedOver marks that the answer now read may reflect what the owner did.
            answer = readPage(job, tools, address);
            continue;
        }
        look.answer = std::move(answer);
        return look;
    }
}

ConsignLook lookAtConsignPage(JobContext& job, const ConsignTools& tools, const std::string& orderNumber) {
    const std::string address = consignPageAddress(tools.consignOrigin, orderNumber);
    Bytes answer = readPage(job, tools, address);
    return lookAtConsignPage(job, tools, orderNumber, std::move(answer));
}

// End::None means the page was read, so nothing ends and the caller goes on with the answer.
std::optional<ShipResult> runEndOfLook(JobContext& job, ConsignLook::End end) {
    switch (end) {
    case ConsignLook::End::Stopped:
        return ShipResult::JobEnded;
    case ConsignLook::End::Captcha:
        return endRunForCaptcha(job);
    case ConsignLook::End::LoginPage:
        // Neither row is marked: the order was not refused, the session ended.
        endAtLoginPage(job);
        return ShipResult::JobEnded;
    case ConsignLook::End::None:
        break;
    }
    return std::nullopt;
}

ShipResult takeClosedTrade(JobContext& job, RowId salesRow, const std::string& orderText,
                           const std::function<bool()>& record) {
    // The sales row is written only after the journal record succeeded; if either fails, the job
    // ends without the log line.
    if (!record() || !writeClosed(job.sales(), salesRow))
        return ShipResult::JobEnded;
    job.activity(orderText + " 交易已关闭，不发货");
    return ShipResult::Closed;
}

} // namespace dropship
