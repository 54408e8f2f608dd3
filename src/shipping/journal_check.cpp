/*
 * Decides from the shipping journal whether an order may be submitted, and keeps the record of one
 * attempt. journalHold asks the journal for the order's standing. It answers at once for a shipped
 * or closed order, lets the attempt go on for a clear one, and hands an unknown one to lookAgain.
 * lookAgain waits out the grace time, reads the consign page and resolves the journal entry before
 * any row is written. JournaledAttempt opens an entry with begin, marks the press and closes the
 * entry once with finish. Every journal read or write that fails goes through endRunForJournal,
 * which ends the run.
 */
#include "shipping/journal_check.h"

#include "jobs/job_context.h"
#include "jobs/login_check.h"
#include "shipping/consign_look.h"
#include "shipping/consign_page.h"
#include "shipping/consign_tools.h"
#include "shipping/journal_rows.h"
#include "shipping/shipping_rows.h"
#include "text/gbk.h"
#include "web/http_client.h"

namespace dropship {

ShipResult endRunForJournal(JobContext& job, const std::string& reason) {
    job.enableStartButton();
    // A full disk is what the owner can do something about: it comes first.
    const std::string full = reason.find("磁盘已满") != std::string::npos ? "磁盘已满：" : "";
    // The notice is built in UTF-8 and converted to GBK as a whole. JobEnded is returned so that
    // callers can pass it straight on.
    job.information(utf8ToGbk(full + "发货记录无法读写（" + reason + "），为免重复发货，批量发货已停止"));
    job.setOutcome(JobOutcome::Failed);
    job.stopSelf();
    return ShipResult::JobEnded;
}

namespace {

// The rest of the grace time after the press; false on a stop.
bool waitOutGrace(JobContext& job, const ConsignTools& tools, const JournalEntry& attempt) {
    // An entry with no start time is looked at without waiting.
    const std::optional<Clock::WallTime> started = attempt.startedWallTime();
    if (!started)
        return true;
    const auto age = tools.clock.wallNow() - *started;
    if (age >= kConfirmationGrace)
        return true;
    // For example, a press 20 s ago waits 40 s, and one 70 s ago does not wait. The cast to
    // milliseconds drops any finer remainder.
    return job.wait(std::chrono::duration_cast<std::chrono::milliseconds>(kConfirmationGrace - age));
}

} // namespace

std::optional<ShipResult> lookAgain(JobContext& job, const ConsignTools& tools, RowId salesRow,
                                    const JournalEntry& attempt) {
    ShippingJournal& journal = *tools.journal;
    const AttemptRecord& pressed = attempt.record;
    const std::string order = "订单 " + gbkToUtf8(pressed.orderNumber);
    job.progress("查看发货页：" + order);
    // A stop during the wait returns before the page is read, so the entry stays unknown.
    if (!waitOutGrace(job, tools, attempt))
        return ShipResult::JobEnded;
    const ConsignLook look = lookAtConsignPage(job, tools, pressed.orderNumber);
    // A verification code or the log-in page ends the run here, before the journal is touched.
    if (const std::optional<ShipResult> ended = runEndOfLook(job, look.end))
        return ended;
    const Bytes& answer = look.answer;
    // What the page shows is recorded before the rows are written, as for the attempt itself.
    const auto recorded = [&](AttemptOutcome outcome, const SeenShipment& seen) {
        // Returning false makes every caller return JobEnded without writing rows.
        if (journal.resolve(pressed.orderNumber, outcome, seen))
            return true;
        endRunForJournal(job, journal.lastError());
        return false;
    };
    switch (readConsignCheck(answer)) {
    case ConsignCheck::Shipped: {
        const SeenShipment seen = shipmentOnPage(answer);
        // An empty waybill is taken as the pressed one, since the page shows no other.
        if (seen.waybill.empty() || seen.waybill == pressed.waybill) {
            if (!recorded(AttemptOutcome::ConfirmedLater, seen) ||
                !writeShipped(job.sales(), job.purchases(), salesRow,
                              purchaseRowOf(job.purchases().list(), pressed), pressed.waybill,
                              pressed.carrier))
                return ShipResult::JobEnded;
            job.activity(order + " 上次提交的结果当时不明，发货页现已显示发货：" +
                         gbkToUtf8(pressed.carrier) + " " + gbkToUtf8(pressed.waybill));
            return ShipResult::Shipped;
        }
        if (!recorded(AttemptOutcome::FoundShipped, seen) ||
            !writeFoundShipped(job.sales(), salesRow, seen, pressed.waybill, pressed.carrier))
            return ShipResult::JobEnded;
        job.activity(order + " 发货页显示已用另一个快递单号发货：" + gbkToUtf8(seen.waybill));
        return ShipResult::FoundShipped;
    }
    case ConsignCheck::Closed:
        return takeClosedTrade(job, salesRow, order, [&] { return recorded(AttemptOutcome::Closed, {}); });
    case ConsignCheck::Captcha:
    case ConsignCheck::Neither:
        break;
    }
    // Neither shipped, closed nor the form, as after a failed request: nothing is recorded, so the
    // order stays unknown and is looked at again next time.
    if (!showsConsignForm(answer)) {
        job.activity(order + " 上次提交的结果不明，发货页没有给出答案，本次不再提交");
        return ShipResult::Unconfirmed;
    }
    // Refused is recorded before none is returned, so the next attempt starts from a resolved
    // standing.
    if (!recorded(AttemptOutcome::Refused, {}))
        return ShipResult::JobEnded;
    job.activity(order + " 上次提交后发货页仍显示未发货，提交没有被接受");
    return std::nullopt;
}

std::optional<ShipResult> journalHold(JobContext& job, const ConsignTools& tools, const ShippingPair& pair) {
    ShippingJournal& journal = *tools.journal;
    JournalEntry deciding;
    // The journal fills deciding with the entry that decided the standing. None means the journal
    // could not be read.
    const std::optional<OrderStanding> standing = journal.standing(pair.orderNumber, &deciding);
    if (!standing)
        return endRunForJournal(job, journal.lastError());
    const std::string order = "订单 " + gbkToUtf8(pair.orderNumber);
    switch (*standing) {
    case OrderStanding::Clear:
        return std::nullopt;
    case OrderStanding::Shipped:
        if (!writeHeldByJournal(job.sales(), pair.sales, deciding.shippedWaybill()))
            return ShipResult::JobEnded;
        job.activity(order + " 在发货记录中已发货（" + gbkToUtf8(deciding.shippedWaybill()) + "），不再提交");
        return ShipResult::OrderHeld;
    case OrderStanding::Closed:
        if (!writeClosed(job.sales(), pair.sales))
            return ShipResult::JobEnded;
        job.activity(order + " 在发货记录中交易已关闭，不再提交");
        return ShipResult::Closed;
    case OrderStanding::Unknown:
        break;
    }
    // Unknown: the page of the deciding press is read before anything is submitted.
    return lookAgain(job, tools, pair.sales, deciding);
}

JournaledAttempt::~JournaledAttempt() {
    if (m_id)
        finish(m_pressed ? AttemptOutcome::StoppedAfterSubmit : AttemptOutcome::StoppedBeforeSubmit);
}

bool JournaledAttempt::begin(const AttemptRecord& record) {
    // Without a journal no id is kept, so every later finish returns at once.
    if (!m_journal)
        return true;
    m_id = m_journal->begin(record);
    return m_id.has_value();
}

void JournaledAttempt::finish(AttemptOutcome outcome, const SeenShipment& seen) {
    if (!m_id)
        return;
    // A failed write leaves the attempt pending: the next attempt looks at the page first.
    m_journal->finish(*m_id, outcome, seen);
    // The id is dropped even when the write failed, so the destructor does not finish the entry
    // again.
    m_id.reset();
}

} // namespace dropship
