// The consign page asks for a verification code, or the session ends, in the middle of a shipment:
// the page goes to the owner, the job waits (looking again by itself, at once when the owner says
// so) and then carries on at the same order, reading its page first, so that nothing the owner did
// meanwhile and no press that may have been taken is submitted a second time. Without the owner,
// or when nobody comes, the run ends as it always did. The simulator's consign page over real
// sockets, the journal in a folder of its own, the waits on a manual clock.

#include "../jobs/scripted_owner_desk.h"
#include "../model/list_file_fixture.h"
#include "consign_fixture.h"
#include "shipping/batch_shipping.h"
#include "shipping/consign_page.h"
#include "shipping/shipping_journal.h"
#include "web/cookie_ops.h"

namespace dropship::test {
namespace {

using namespace std::chrono_literals;
using Shipment = sim::ConsignSimState::Shipment;
using Request = ScriptedOwnerDesk::Request;
using testing_support::TempDir;
using O = AttemptOutcome;

class CaptchaHandoffTest : public ConsignSimTest {
  protected:
    void SetUp() override {
        ConsignSimTest::SetUp();
        std::string error;
        journal = ShippingJournal::open(dir / kShippingJournalFile, error, clock);
        ASSERT_TRUE(journal) << error;
        desk->readSession = [this] {
            const std::string cookies = readCookies(store, endpoints.cookieDomain);
            const bool account = cookies.find("_nk_=") != std::string::npos;
            return SessionCookies{account ? "seller" : "", cookies};
        };
    }

    // An attended run: a code waits until the owner answers.
    JobInputs attended() {
        JobInputs inputs;
        inputs.ownerDesk = desk;
        inputs.handoff = {HandoffLimits::kUntilAnswered, std::nullopt, 5000ms, &clock};
        return inputs;
    }
    // A chain's run: both wait within limits.
    JobInputs unattended(std::chrono::milliseconds captchaWait, std::chrono::milliseconds loginWait = 300s) {
        JobInputs inputs;
        inputs.ownerDesk = desk;
        inputs.noticesToActivity = true;
        inputs.handoff = {captchaWait, loginWait, 5000ms, &clock};
        return inputs;
    }
    // One attempt as a run of its own, with a gate of its own.
    ShipResult ship(RowId sale, RowId purchase, JobInputs inputs) {
        runGate = std::make_unique<JobGate>();
        JobContext job(*runGate, notices, pacer, purchases, sales, std::move(inputs),
                       [this] { noticesBeforeStartEnabled.push_back(notices.entries().size()); });
        const ShipResult result = shipOnConsignPage(job, tools(journal.get()), pairOf(sale, purchase));
        outcome = job.outcome();
        return result;
    }
    // The owner gives the code once the job has waited `after` on the clock since it asked.
    void ownerClearsAfter(const std::string& order, Clock::Duration after,
                          std::function<void()> alsoDoes = nullptr) {
        desk->onCaptcha = [this](const std::string&) { askedAt = clock.elapsed(); };
        pacer.beforeWait = [this, order, after, alsoDoes](int) {
            if (askedAt && !cleared && clock.elapsed() - *askedAt >= after) {
                cleared = true;
                if (alsoDoes)
                    alsoDoes();
                consign.clearCaptcha(order);
            }
        };
    }
    std::vector<std::pair<std::string, O>> attemptsRecorded() {
        std::vector<std::pair<std::string, O>> recorded;
        for (const JournalEntry& entry : journal->entries().value_or(std::vector<JournalEntry>{}))
            recorded.emplace_back(entry.record.orderNumber, entry.outcome);
        return recorded;
    }
    std::vector<Request> captchaHandedOverAndBack(const std::string& order) const {
        return {{Request::Kind::Captcha, consignPageAddress(endpoints.consign, order), order},
                {Request::Kind::HandBack, {}, {}}};
    }

    TempDir dir;
    std::unique_ptr<ShippingJournal> journal;
    std::shared_ptr<ScriptedOwnerDesk> desk = std::make_shared<ScriptedOwnerDesk>();
    std::unique_ptr<JobGate> runGate = std::make_unique<JobGate>(); // of the run in progress
    std::optional<Clock::Duration> askedAt; // on the clock, when the job handed the page over
    bool cleared = false;
    JobOutcome outcome = JobOutcome::Failed;
};

TEST_F(CaptchaHandoffTest, ACodeGivenAfterHalfAMinuteShipsTheOrderOnce) {
    consign.requireCaptcha("4001");
    const auto [sale, purchase] = addPair("4001", "YT1000000000001");
    ownerClearsAfter("4001", 30s);
    EXPECT_EQ(ship(sale, purchase, attended()), ShipResult::Shipped);
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"4001", "YTO", "YT1000000000001", true}}));
    EXPECT_EQ(desk->requests(), captchaHandedOverAndBack("4001"));
    // The page was looked at every 5 s until the code was given: about half a minute.
    EXPECT_GE(clock.elapsed() - *askedAt, 30s);
    EXPECT_LT(clock.elapsed() - *askedAt, 45s);
    EXPECT_EQ(salesText(sale, SalesColumn::ShippingResult), "发功");
    EXPECT_EQ(purchaseText(purchase, PurchaseColumn::Status), "已操作成功");
    EXPECT_TRUE(notices.entries().empty());
    EXPECT_EQ(outcome, JobOutcome::Done);
    EXPECT_EQ(attemptsRecorded(), (std::vector<std::pair<std::string, O>>{{"4001", O::Shipped}}));
}

TEST_F(CaptchaHandoffTest, DoneLooksAtOnce) {
    consign.requireCaptcha("4002");
    const auto [sale, purchase] = addPair("4002", "YT1000000000002");
    JobInputs inputs = attended();
    inputs.handoff.lookInterval = 3600s; // only the owner's word makes the job look
    desk->onCaptcha = [this](const std::string& order) {
        askedAt = clock.elapsed();
        consign.clearCaptcha(order);
        desk->answers().answer(OwnerAnswers::Answer::LookNow);
    };
    EXPECT_EQ(ship(sale, purchase, std::move(inputs)), ShipResult::Shipped);
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"4002", "YTO", "YT1000000000002", true}}));
    EXPECT_LT(clock.elapsed() - *askedAt, 60s); // the next checks' waits, not an hour
}

// The owner shipped the order by hand while the page was theirs (the old notice told them to): the
// page read first shows it, and nothing is submitted.
TEST_F(CaptchaHandoffTest, AnOrderTheOwnerShippedMeanwhileIsNotSubmitted) {
    consign.requireCaptcha("4003");
    const auto [sale, purchase] = addPair("4003", "YT1000000000003");
    ownerClearsAfter("4003", 10s, [this] { consign.markShipped("4003", "YTO", "YT1000000000003"); });
    EXPECT_EQ(ship(sale, purchase, attended()), ShipResult::FoundShipped);
    EXPECT_TRUE(consign.shipments().empty()); // no submission received
    EXPECT_EQ(salesText(sale, SalesColumn::WaybillNumber), "YT1000000000003");
    EXPECT_EQ(attemptsRecorded(), (std::vector<std::pair<std::string, O>>{{"4003", O::FoundShipped}}));
}

// The code came after our press, which the marketplace took: once it is given, the page shows the
// shipment and the order is not submitted again.
TEST_F(CaptchaHandoffTest, APressTheCodeCameAfterIsNotSubmittedAgain) {
    consign.requireCaptchaAfterSubmission("4004", true);
    const auto [sale, purchase] = addPair("4004", "YT1000000000004");
    ownerClearsAfter("4004", 20s);
    EXPECT_EQ(ship(sale, purchase, attended()), ShipResult::Shipped);
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"4004", "YTO", "YT1000000000004", true}}));
    EXPECT_EQ(attemptsRecorded(), (std::vector<std::pair<std::string, O>>{{"4004", O::Shipped}}));
}

// The press the code came after was not taken: the page offers the form again, but a press may be
// shown late, so the order waits to be looked at again instead of a second submission now.
TEST_F(CaptchaHandoffTest, APressNotTakenWaitsToBeLookedAtAgain) {
    consign.requireCaptchaAfterSubmission("4005", false);
    const auto [sale, purchase] = addPair("4005", "YT1000000000005");
    ownerClearsAfter("4005", 20s);
    EXPECT_EQ(ship(sale, purchase, attended()), ShipResult::Unconfirmed);
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"4005", "YTO", "YT1000000000005", false}}));
    EXPECT_EQ(attemptsRecorded(), (std::vector<std::pair<std::string, O>>{{"4005", O::Unconfirmed}}));
}

// Every way the wait ends without the code: as the run ended before there was an owner to ask
// (the reminder, the start button, the outcome), or, after a stop, with nothing more at all.
TEST_F(CaptchaHandoffTest, AWaitThatEndsWithoutTheCode) {
    enum class Owner { EndsTheRun, Away, Missing, StopsTheJob };
    struct Case {
        const char* name;
        Owner owner;
        std::chrono::milliseconds wait;
    };
    const Case cases[] = {
        {"the owner ends the run", Owner::EndsTheRun, HandoffLimits::kUntilAnswered},
        {"nobody within the wait", Owner::Away, 60s},
        {"no owner to ask", Owner::Missing, 60s},
        {"a stop during the wait", Owner::StopsTheJob, HandoffLimits::kUntilAnswered},
    };
    int order = 4010;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string number = std::to_string(++order);
        consign.requireCaptcha(number);
        const auto [sale, purchase] = addPair(number, "YT" + number);
        const auto before = sales.rowCells(sales.rowIndex(sale));
        desk = std::make_shared<ScriptedOwnerDesk>();
        desk->onCaptcha = [this, owner = c.owner](const std::string&) {
            if (owner == Owner::EndsTheRun)
                desk->answers().answer(OwnerAnswers::Answer::EndRun);
            else if (owner == Owner::StopsTheJob)
                runGate->requestStop();
        };
        noticesBeforeStartEnabled.clear();
        const std::size_t remindersBefore = notices.reminders().size();
        JobInputs inputs = attended();
        inputs.handoff.captchaWait = c.wait;
        if (c.owner == Owner::Missing)
            inputs.ownerDesk = nullptr;
        EXPECT_EQ(ship(sale, purchase, std::move(inputs)), ShipResult::JobEnded);
        EXPECT_TRUE(consign.shipments().empty());
        EXPECT_EQ(sales.rowCells(sales.rowIndex(sale)), before);
        EXPECT_EQ(purchaseText(purchase, PurchaseColumn::Status), "");
        EXPECT_EQ(desk->requests(),
                  c.owner == Owner::Missing ? std::vector<Request>{} : captchaHandedOverAndBack(number));
        if (c.owner == Owner::StopsTheJob) {
            EXPECT_EQ(notices.reminders().size(), remindersBefore);
            EXPECT_TRUE(noticesBeforeStartEnabled.empty());
            EXPECT_EQ(outcome, JobOutcome::Stopped);
            continue;
        }
        EXPECT_EQ(notices.reminders().size(), remindersBefore + 1);
        EXPECT_EQ(notices.reminders().back(), "出现验证码 请右键选手动过发货过一下验证后 再点批量发货");
        EXPECT_EQ(noticesBeforeStartEnabled, (std::vector<std::size_t>{notices.entries().size() - 1}));
        EXPECT_EQ(outcome, JobOutcome::Captcha);
        EXPECT_EQ(attemptsRecorded().back(), std::make_pair(number, O::Captcha));
    }
}

// Mend: a code after our press was recorded like one before any press, as an attempt that shipped
// nothing, so the next run went at the order as if nothing had been pressed: it opened the page to
// submit again (a press the marketplace shows late would then be submitted twice), and took the
// shipment it found for one made elsewhere. Now its outcome is unknown, and the next run reads the
// page first.
TEST_F(CaptchaHandoffTest, ACodeNobodyGaveAfterAPressLeavesTheOrderToBeLookedAt) {
    consign.requireCaptchaAfterSubmission("4021", true);
    const auto [sale, purchase] = addPair("4021", "YT1000000000021");
    EXPECT_EQ(ship(sale, purchase, unattended(60s)), ShipResult::JobEnded);
    EXPECT_EQ(outcome, JobOutcome::Captcha);
    EXPECT_EQ(attemptsRecorded(), (std::vector<std::pair<std::string, O>>{{"4021", O::CaptchaAfterSubmit}}));
    EXPECT_EQ(journal->standing("4021"), OrderStanding::Unknown);

    // The next run, the code cleared meanwhile: the page shows the press taken.
    consign.clearCaptcha("4021");
    clock.advance(2min);
    EXPECT_EQ(ship(sale, purchase, unattended(60s)), ShipResult::Shipped);
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"4021", "YTO", "YT1000000000021", true}}));
    EXPECT_EQ(journal->standing("4021"), OrderStanding::Shipped);
}

// The session ends right after the press: in a chain's run the owner logs in again and the checks
// go on with the new session, finding the press taken.
TEST_F(CaptchaHandoffTest, ALogInDuringTheChecksCarriesOn) {
    consign.endSessionAfterSubmission("4031");
    const auto [sale, purchase] = addPair("4031", "YT1000000000031");
    desk->onLogIn = [this] {
        http.httpRequest(server.origin("seller") + "/login", HttpMethod::Post, "user=seller&password=secret");
    };
    EXPECT_EQ(ship(sale, purchase, unattended(60s)), ShipResult::Shipped);
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"4031", "YTO", "YT1000000000031", true}}));
    EXPECT_EQ(desk->requests(),
              (std::vector<Request>{{Request::Kind::LogIn, {}, {}}, {Request::Kind::HandBack, {}, {}}}));
    EXPECT_EQ(outcome, JobOutcome::Done);
    EXPECT_TRUE(notices.entries().empty());
}

// A batch run with a code at the 7th of 20 orders, given half a minute later: all 20 shipped once,
// and the rows after the 7th as if nothing had happened.
TEST_F(CaptchaHandoffTest, ABatchRunCarriesOnAfterTheCode) {
    std::vector<std::pair<RowId, RowId>> pairs;
    for (int n = 1; n <= 20; ++n)
        pairs.push_back(addPair(std::to_string(5000 + n), "YT" + std::to_string(1000000000000LL + n),
                                "圆通速递", ("收件人" + std::to_string(n)).c_str(),
                                ("1380000" + std::to_string(1000 + n)).c_str()));
    consign.requireCaptcha("5007");
    ownerClearsAfter("5007", 30s);
    JobContext job = context(attended());
    batchShipOnConsignPages(job, tools(journal.get()));
    std::vector<Shipment> expected;
    for (int n = 1; n <= 20; ++n)
        expected.push_back(
            {std::to_string(5000 + n), "YTO", "YT" + std::to_string(1000000000000LL + n), true});
    EXPECT_EQ(consign.shipments(), expected);
    for (const auto& [sale, purchase] : pairs)
        EXPECT_EQ(salesText(sale, SalesColumn::ShippingResult), "发功");
    EXPECT_EQ(desk->count(Request::Kind::Captcha), 1);
    EXPECT_EQ(job.outcome(), JobOutcome::Done);
}

} // namespace
} // namespace dropship::test
