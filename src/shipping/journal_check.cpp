#include "shipping/journal_check.h"

#include "jobs/job_context.h"
#include "sales/answer_text.h"
#include "shipping/consign_shipping.h"
#include "text/gbk.h"
#include "web/http_client.h"

namespace dropship {
ShipResult endRunForJournal(JobContext& job, const std::string& reason) {
    job.enableStartButton();
    job.information(utf8ToGbk("发货记录无法读写（" + reason + "），为免重复发货，批量发货已停止"));
    job.setOutcome(JobOutcome::Failed);
    job.stopSelf();
    return ShipResult::JobEnded;
}

std::optional<ShipResult> journalHold(JobContext& job, const ConsignTools& tools, const ShippingPair& pair) {
    ShippingJournal& journal = *tools.journal;
    const std::string order = gbkToUtf8(pair.orderNumber);
    const std::optional<OrderStanding> standing = journal.standing(pair.orderNumber);
    if (!standing)
        return endRunForJournal(job, journal.lastError());
    if (*standing == OrderStanding::Clear)
        return std::nullopt;
    if (*standing == OrderStanding::Shipped) {
        job.activity("订单 " + order + " 在发货记录中已发货，不再提交");
        return ShipResult::OrderHeld;
    }
    const std::string address = consignPageAddress(tools.consignOrigin, pair.orderNumber);
    const Bytes answer = tools.http.httpRequestTimed(address, HttpMethod::Get, {}, 60, job.stopToken());
    if (job.stopRequested())
        return ShipResult::JobEnded;
    switch (readConsignCheck(answer)) {
    case ConsignCheck::Captcha:
        return endRunForCaptcha(job);
    case ConsignCheck::Shipped:
        journal.resolve(pair.orderNumber, AttemptOutcome::FoundShipped);
        job.activity("订单 " + order + " 上次发货结果不明，发货页显示已发货，不再提交");
        return ShipResult::OrderHeld;
    case ConsignCheck::Neither:
        break;
    }
    if (!showsConsignForm(answer)) {
        job.activity("订单 " + order + " 上次发货结果不明，发货页没有给出答案，本次不提交");
        return ShipResult::OrderHeld;
    }
    if (!journal.resolve(pair.orderNumber, AttemptOutcome::FoundUnshipped))
        return endRunForJournal(job, journal.lastError());
    return std::nullopt;
}

JournaledAttempt::~JournaledAttempt() {
    if (m_id)
        finish(m_submitted ? AttemptOutcome::StoppedAfterSubmit : AttemptOutcome::StoppedBeforeSubmit);
}

bool JournaledAttempt::begin(const AttemptRecord& record) {
    if (!m_journal)
        return true;
    m_id = m_journal->begin(record);
    return m_id.has_value();
}

void JournaledAttempt::finish(AttemptOutcome outcome) {
    if (!m_id)
        return;
    // A failed write leaves the attempt pending: the next attempt checks the page first.
    m_journal->finish(*m_id, outcome);
    m_id.reset();
}

} // namespace dropship
