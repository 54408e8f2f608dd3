// The journal's storage: records and outcomes, what it says of an order, the file's permissions,
// a full disk, and a writer killed with SIGKILL in the middle of its records.

#include "../model/list_file_fixture.h"
#include "clock/manual_clock.h"
#include "full_disk_vfs.h"
#include "shipping/shipping_journal.h"
#include "text/date_time_text.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>
#include <latch>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace dropship::test {
namespace {

using testing_support::TempDir;

// Builds the attempt record an order is shipped under. The purchase order is "P" followed by the
// order number, so record("1001") carries "P1001". The waybill defaults to "YT1", and the
// recipient and carrier are GBK bytes.
AttemptRecord record(const std::string& order, const std::string& waybill = "YT1") {
    return {order, "\xd5\xc5\xc8\xfd", "P" + order, waybill, "\xd4\xb2\xcd\xa8", "YTO"}; // 张三, 圆通
}

// The open error only feeds a non-fatal expectation, so callers still ASSERT on the pointer, which
// is null when the open fails.
std::unique_ptr<ShippingJournal> openJournal(const std::filesystem::path& file) {
    std::string error;
    std::unique_ptr<ShippingJournal> journal = ShippingJournal::open(file, error);
    EXPECT_TRUE(journal) << error;
    return journal;
}

// The inner scope destroys the first journal before the second opening, so the entries checked
// below are read back from the file and not from a live handle.
TEST(ShippingJournal, RecordsAttemptsWithTheirOutcomesAcrossOpenings) {
    TempDir dir;
    {
        auto journal = openJournal(dir / kShippingJournalFile);
        ASSERT_TRUE(journal);
        const auto first = journal->begin(record("1001"));
        // This second attempt is never finished, which is why it reads back as Pending with an
        // empty endedAt after reopening.
        const auto second = journal->begin(record("1002", "ZT2"));
        ASSERT_TRUE(first && second);
        EXPECT_TRUE(journal->finish(*first, AttemptOutcome::Shipped));
        EXPECT_FALSE(journal->finish(*second + 100, AttemptOutcome::Shipped)); // no such attempt
    }
    auto journal = openJournal(dir / kShippingJournalFile);
    ASSERT_TRUE(journal);
    const auto entries = journal->entries();
    ASSERT_TRUE(entries);
    // Entries come back in the order the attempts were begun: order 1001 first, order 1002 second.
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].record.orderNumber, "1001");
    EXPECT_EQ((*entries)[0].record.recipient, "\xd5\xc5\xc8\xfd");
    EXPECT_EQ((*entries)[0].record.purchaseOrder, "P1001");
    EXPECT_EQ((*entries)[0].record.carrierCode, "YTO");
    EXPECT_EQ((*entries)[0].outcome, AttemptOutcome::Shipped);
    EXPECT_EQ((*entries)[0].startedAt.size(), 19u); // yyyy-MM-dd hh:mm:ss
    EXPECT_EQ((*entries)[0].endedAt.size(), 19u);
    EXPECT_EQ((*entries)[1].record.waybill, "ZT2");
    EXPECT_EQ((*entries)[1].outcome, AttemptOutcome::Pending);
    EXPECT_EQ((*entries)[1].endedAt, "");
}

TEST(ShippingJournal, StandingOfAnOrderFollowsItsAttempts) {
    using O = AttemptOutcome;
    const struct {
        const char* what;
        std::vector<AttemptOutcome> outcomes;
        OrderStanding standing;
    } cases[] = {
        {"never attempted", {}, OrderStanding::Clear},
        {"failed (an older file)", {O::Failed}, OrderStanding::Clear},
        {"no button to press", {O::NotPressed}, OrderStanding::Clear},
        {"stopped before the press", {O::StoppedBeforeSubmit}, OrderStanding::Clear},
        {"captcha before any press", {O::Captcha}, OrderStanding::Clear},
        {"captcha after the press", {O::CaptchaAfterSubmit}, OrderStanding::Unknown},
        {"pending (a crash)", {O::Pending}, OrderStanding::Unknown},
        {"stopped after the press", {O::StoppedAfterSubmit}, OrderStanding::Unknown},
        {"pressed, not confirmed", {O::Unconfirmed}, OrderStanding::Unknown},
        {"looked at again: refused", {O::Refused}, OrderStanding::Clear},
        {"failed, then shipped", {O::NotPressed, O::Shipped}, OrderStanding::Shipped},
        {"looked at again: confirmed late", {O::ConfirmedLater}, OrderStanding::Shipped},
        {"shipped without our press", {O::FoundShipped}, OrderStanding::Shipped},
        {"shipped, then a pending one", {O::Shipped, O::Pending}, OrderStanding::Shipped},
        {"closed", {O::Closed}, OrderStanding::Closed},
        {"closed, then unconfirmed", {O::Closed, O::Unconfirmed}, OrderStanding::Unknown},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        TempDir dir;
        auto journal = openJournal(dir / kShippingJournalFile);
        ASSERT_TRUE(journal);
        ASSERT_TRUE(journal->begin(record("9"))); // another order's attempt counts for nothing here
        for (const AttemptOutcome outcome : test.outcomes) {
            const auto id = journal->begin(record("1001"));
            ASSERT_TRUE(id);
            // Pending has no finish call of its own. An attempt is pending simply by being begun
            // and never finished, so finishing it with Pending is skipped.
            if (outcome != AttemptOutcome::Pending) {
                ASSERT_TRUE(journal->finish(*id, outcome));
            }
        }
        // The standing weighs every attempt of the order, not just the last one. In the table,
        // Shipped then Pending stays Shipped, while Closed then Unconfirmed becomes Unknown.
        EXPECT_EQ(journal->standing("1001"), test.standing);
    }
}

TEST(ShippingJournal, ACheckResolvesEveryUnknownAttemptOfTheOrderOnly) {
    TempDir dir;
    auto journal = openJournal(dir / kShippingJournalFile);
    ASSERT_TRUE(journal);
    const auto pending = journal->begin(record("1001"));
    const auto stopped = journal->begin(record("1001"));
    const auto failed = journal->begin(record("1001"));
    const auto other = journal->begin(record("1002"));
    ASSERT_TRUE(pending && stopped && failed && other);
    ASSERT_TRUE(journal->finish(*stopped, AttemptOutcome::StoppedAfterSubmit));
    ASSERT_TRUE(journal->finish(*failed, AttemptOutcome::Failed));
    // resolve rewrites only order 1001's attempts whose outcome is unknown, here the pending one
    // and the stopped-after-submit one. They become ConfirmedLater with the seen waybill; the
    // Failed attempt and order 1002 are left as they were.
    ASSERT_TRUE(journal->resolve("1001", AttemptOutcome::ConfirmedLater, {"YT1", ""}));
    const auto entries = journal->entries();
    ASSERT_TRUE(entries);
    std::vector<AttemptOutcome> outcomes;
    for (const JournalEntry& entry : *entries)
        outcomes.push_back(entry.outcome);
    // Entries 0 and 1 (pending, stopped after submit) are now ConfirmedLater, entry 2 keeps
    // Failed, and entry 3 (order 1002) keeps Pending.
    EXPECT_EQ(outcomes,
              (std::vector<AttemptOutcome>{AttemptOutcome::ConfirmedLater, AttemptOutcome::ConfirmedLater,
                                           AttemptOutcome::Failed, AttemptOutcome::Pending}));
    EXPECT_EQ((*entries)[0].seen.waybill, "YT1");
    // The seen shipment is written only into the attempts resolve changed, so the Failed one keeps
    // an empty seen waybill.
    EXPECT_EQ((*entries)[2].seen.waybill, "");
    EXPECT_EQ(journal->standing("1001"), OrderStanding::Shipped);
    // Order 1002's attempt was never resolved, so its pending attempt still leaves the order
    // Unknown.
    EXPECT_EQ(journal->standing("1002"), OrderStanding::Unknown);
}

// The look that resolves unknown attempts and the standing that asks for it name the same
// outcomes: an unknown one the look left alone would hold the order back for ever.
TEST(ShippingJournal, ACheckResolvesEveryOutcomeTheStandingCallsUnknown) {
    // This walks the outcomes by their integer values from 0 up to CaptchaAfterSubmit. An outcome
    // numbered after CaptchaAfterSubmit would not be covered by this loop.
    for (int number = 0; number <= static_cast<int>(AttemptOutcome::CaptchaAfterSubmit); ++number) {
        const auto outcome = static_cast<AttemptOutcome>(number);
        SCOPED_TRACE(outcomeText(outcome));
        TempDir dir;
        auto journal = openJournal(dir / kShippingJournalFile);
        ASSERT_TRUE(journal);
        const auto id = journal->begin(record("1001"));
        ASSERT_TRUE(id);
        if (outcome != AttemptOutcome::Pending) {
            ASSERT_TRUE(journal->finish(*id, outcome));
        }
        // resolve is called without a seen shipment, so only the outcome changes.
        ASSERT_TRUE(journal->resolve("1001", AttemptOutcome::Refused));
        const auto entries = journal->entries();
        ASSERT_TRUE(entries && entries->size() == 1);
        // An attempt is rewritten to Refused exactly when isUnresolved calls its outcome
        // unresolved; any other outcome must come back unchanged.
        EXPECT_EQ(entries->front().outcome, isUnresolved(outcome) ? AttemptOutcome::Refused : outcome);
    }
}

TEST(ShippingJournal, FilesAreOwnerOnlyAndAnExistingModeIsKept) {
    TempDir dir;
    const std::filesystem::path file = dir / kShippingJournalFile;
    // A mask of 0002 still lets group and others read. The expected 0600 below therefore shows the
    // journal sets the mode itself rather than leaving it to the umask.
    const mode_t oldMask = ::umask(0002); // what a desktop session often has
    {
        auto journal = openJournal(file);
        ASSERT_TRUE(journal);
        ASSERT_TRUE(journal->begin(record("1001")));
        // The write-ahead log and shared-memory files beside the database exist once a record is
        // written, and they carry the same records, so each must be owner-only too.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            SCOPED_TRACE(suffix);
            struct stat status {};
            ASSERT_EQ(::stat((file.string() + suffix).c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0600u);
        }
    }
    ::umask(oldMask);
    // The mask is restored first, so this 0640 set by hand is the only mode in play. Reopening
    // must keep it and not force it back to 0600.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    auto journal = openJournal(file);
    ASSERT_TRUE(journal);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(ShippingJournal, AFolderThatCannotHoldItIsReported) {
    TempDir dir;
    std::string error;
    // The missing folder is not created for the journal; the open fails, and the error text must
    // name the folder that was missing.
    EXPECT_FALSE(ShippingJournal::open(dir / "missing" / kShippingJournalFile, error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST(ShippingJournal, AFullDiskRefusesTheRecordAndKeepsWhatWasCommitted) {
    TempDir dir;
    auto journal = openJournal(dir / kShippingJournalFile);
    ASSERT_TRUE(journal);
    const auto kept = journal->begin(record("1001"));
    ASSERT_TRUE(kept);
    ASSERT_TRUE(journal->finish(*kept, AttemptOutcome::Shipped));
    journal->limitPagesForTest(1);           // no page more than it holds
    const std::string bulky(64 * 1024, 'x'); // needs pages the journal may not take
    // The begin fails as a whole. The later checks show that nothing for order 1003 was written
    // and the committed 1001 record is still there.
    EXPECT_FALSE(journal->begin(record("1003", bulky)));
    EXPECT_TRUE(journal->lastError().starts_with("磁盘已满")) << journal->lastError();
    EXPECT_EQ(journal->standing("1001"), OrderStanding::Shipped);
    // The refused begin left no attempt for 1003, so the order reads as never attempted.
    EXPECT_EQ(journal->standing("1003"), OrderStanding::Clear);
}

TEST(ShippingJournal, TheDecidingAttemptTellsTheShipmentTheMarketplaceHolds) {
    using O = AttemptOutcome;
    const struct {
        const char* what;
        AttemptOutcome outcome;
        SeenShipment seen;
        std::string waybill;
        std::string carrier;
    } cases[] = {
        {"our press, the page showed nothing more", O::Shipped, {}, "YT1", "\xd4\xb2\xcd\xa8"},
        {"our press, the page showed its waybill", O::ConfirmedLater, {"YT1", ""}, "YT1", "\xd4\xb2\xcd\xa8"},
        {"shipped elsewhere, carrier named",
         O::FoundShipped,
         {"SF9", "\xcb\xb3\xb7\xe1"},
         "SF9",
         "\xcb\xb3\xb7\xe1"},
        {"shipped elsewhere, carrier not named", O::FoundShipped, {"SF9", ""}, "SF9", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        TempDir dir;
        auto journal = openJournal(dir / kShippingJournalFile);
        ASSERT_TRUE(journal);
        const auto id = journal->begin(record("1001"));
        // finish takes the shipment the page showed as an optional third argument and stores it
        // with the outcome.
        ASSERT_TRUE(id && journal->finish(*id, test.outcome, test.seen));
        ASSERT_TRUE(journal->begin(record("1001", "YT2"))); // a later attempt, pending: shipped wins
        JournalEntry deciding;
        // Through the pointer, standing hands back the attempt that decided the Shipped standing:
        // the finished first attempt, not the later pending one.
        EXPECT_EQ(journal->standing("1001", &deciding), OrderStanding::Shipped);
        EXPECT_EQ(deciding.id, *id);
        // After our own press the recorded waybill and carrier are reported. After FoundShipped
        // the seen ones are reported, even an empty carrier, as the last case shows.
        EXPECT_EQ(deciding.shippedWaybill(), test.waybill);
        EXPECT_EQ(deciding.shippedCarrier(), test.carrier);
    }
}

TEST(ShippingJournal, AReleasedOrderMayBeShippedAgainAndItsRecordsStay) {
    TempDir dir;
    auto journal = openJournal(dir / kShippingJournalFile);
    ASSERT_TRUE(journal);
    const auto shipped = journal->begin(record("1001"));
    const auto closed = journal->begin(record("1002"));
    ASSERT_TRUE(shipped && closed);
    ASSERT_TRUE(journal->finish(*shipped, AttemptOutcome::Shipped));
    ASSERT_TRUE(journal->finish(*closed, AttemptOutcome::Closed));
    // releaseOrder stamps releasedAt on the order's attempts but keeps their outcomes. The
    // standing then leaves released attempts out, so order 1001 reads Clear while its Shipped
    // record stays.
    ASSERT_TRUE(journal->releaseOrder("1001"));
    EXPECT_EQ(journal->standing("1001"), OrderStanding::Clear);
    EXPECT_EQ(journal->standing("1002"), OrderStanding::Closed); // only the order asked for
    auto entries = journal->entries();
    ASSERT_TRUE(entries);
    EXPECT_EQ((*entries)[0].outcome, AttemptOutcome::Shipped);
    // Only order 1001's attempt gets a release stamp; order 1002's stays empty.
    EXPECT_EQ((*entries)[0].releasedAt.size(), 19u);
    EXPECT_EQ((*entries)[1].releasedAt, "");
    // The shipment made after the release holds the order again.
    const auto again = journal->begin(record("1001", "YT2"));
    ASSERT_TRUE(again && journal->finish(*again, AttemptOutcome::Shipped));
    JournalEntry deciding;
    EXPECT_EQ(journal->standing("1001", &deciding), OrderStanding::Shipped);
    EXPECT_EQ(deciding.shippedWaybill(), "YT2");
}

// Formats a wall time in local time in the journal's "yyyy-MM-dd hh:mm:ss" layout, so timestamps
// can be compared as strings. localtime_r uses the process's time zone, the same one the journal's
// text would be in.
std::string localText(Clock::WallTime time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

TEST(ShippingJournal, TimeStampsComeFromTheClock) {
    TempDir dir;
    ManualClock clock;
    // 400 days ahead, a timestamp taken from the machine's clock instead of this one could not
    // match by chance.
    clock.advance(std::chrono::hours(24 * 400)); // far from the machine's own time
    std::string error;
    // This overload takes the clock, so every stamp begin and finish write comes from it.
    auto journal = ShippingJournal::open(dir / kShippingJournalFile, error, clock);
    ASSERT_TRUE(journal) << error;
    // The manual clock moves only when advanced, so the time read here is the one begin will
    // stamp.
    const std::string started = localText(clock.wallNow());
    const auto id = journal->begin(record("1001"));
    ASSERT_TRUE(id);
    // 90 minutes later the end stamp must differ from the start stamp, which shows each is read
    // from the clock when written.
    clock.advance(std::chrono::minutes(90));
    ASSERT_TRUE(journal->finish(*id, AttemptOutcome::Unconfirmed));
    const auto entries = journal->entries();
    ASSERT_TRUE(entries && entries->size() == 1);
    EXPECT_EQ(entries->front().startedAt, started);
    EXPECT_EQ(entries->front().endedAt, localText(clock.wallNow()));
    // startedWallTime parses the stored text back into a time. Comparing through localText keeps
    // the check at whole seconds, the resolution the text holds.
    const std::optional<Clock::WallTime> read = entries->front().startedWallTime();
    ASSERT_TRUE(read);
    EXPECT_EQ(localText(*read), started);
}

// A journal file as the program wrote it before the outcomes told the press apart and before the
// page's waybill was kept: its table then, with its old outcome numbers (6: checked later, shipped;
// 7: checked later, not shipped; 2: failed).
void writeOlderJournal(const std::filesystem::path& file) {
    // Writes the file with SQLite directly, bypassing ShippingJournal, so it has only the older
    // columns: nothing for the seen shipment or the release.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const char* older =
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE attempts(id INTEGER PRIMARY KEY AUTOINCREMENT, order_number BLOB NOT NULL,"
        "recipient BLOB NOT NULL, purchase_order BLOB NOT NULL, waybill BLOB NOT NULL, carrier BLOB NOT "
        "NULL,"
        "carrier_code BLOB NOT NULL, started_at TEXT NOT NULL, outcome INTEGER NOT NULL,"
        "ended_at TEXT NOT NULL DEFAULT '');"
        "CREATE INDEX attempts_by_order ON attempts(order_number);"
        "INSERT INTO attempts(order_number, recipient, purchase_order, waybill, carrier, carrier_code, "
        "started_at,"
        " outcome, ended_at) VALUES"
        " (CAST('1001' AS BLOB), x'd5c5c8fd', CAST('P1' AS BLOB), CAST('YT1' AS BLOB), x'd4b2cda8',"
        "  CAST('YTO' AS BLOB), '2024-05-01 10:00:00', 6, '2024-05-01 10:00:09'),"
        " (CAST('1002' AS BLOB), x'd5c5c8fd', CAST('P2' AS BLOB), CAST('YT2' AS BLOB), x'd4b2cda8',"
        "  CAST('YTO' AS BLOB), '2024-05-01 10:01:00', 7, '2024-05-01 10:01:09'),"
        " (CAST('1003' AS BLOB), x'd5c5c8fd', CAST('P3' AS BLOB), CAST('YT3' AS BLOB), x'd4b2cda8',"
        "  CAST('YTO' AS BLOB), '2024-05-01 10:02:00', 2, '2024-05-01 10:02:09');";
    char* message = nullptr;
    // sqlite3_exec runs every statement in the string in turn and sets message on an error, which
    // is printed with the failure.
    ASSERT_EQ(sqlite3_exec(db, older, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_close(db);
}

TEST(ShippingJournal, AnOlderFileIsReadAsItWasMeantAndTakesNewRecords) {
    TempDir dir;
    const std::filesystem::path file = dir / kShippingJournalFile;
    writeOlderJournal(file);
    auto journal = openJournal(file);
    ASSERT_TRUE(journal);
    auto entries = journal->entries();
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    // Old numbers 6 and 7 must be mapped to today's outcomes on reading rather than taken as
    // today's values; 2 stays Failed.
    EXPECT_EQ((*entries)[0].outcome, AttemptOutcome::ConfirmedLater); // checked later: shipped
    EXPECT_EQ((*entries)[1].outcome, AttemptOutcome::Refused);        // checked later: not shipped
    EXPECT_EQ((*entries)[2].outcome, AttemptOutcome::Failed);
    EXPECT_EQ((*entries)[0].record.waybill, "YT1");
    // Columns the upgrade adds read back empty for the old rows.
    EXPECT_EQ((*entries)[0].seen.waybill, "");
    EXPECT_EQ((*entries)[0].releasedAt, "");
    EXPECT_EQ(journal->standing("1001"), OrderStanding::Shipped);
    // An old "checked later, not shipped" row reads as Refused, which leaves the order Clear.
    EXPECT_EQ(journal->standing("1002"), OrderStanding::Clear);
    const auto id = journal->begin(record("1002", "YT9"));
    ASSERT_TRUE(id);
    // This new record fills a column the older table lacked, so it shows the upgrade took place.
    ASSERT_TRUE(journal->finish(*id, AttemptOutcome::FoundShipped, {"SF1", ""}));
    ASSERT_TRUE(journal->releaseOrder("1001"));
    journal.reset();
    journal = openJournal(file); // upgraded once: opening again changes nothing
    ASSERT_TRUE(journal);
    entries = journal->entries();
    ASSERT_TRUE(entries && entries->size() == 4u);
    EXPECT_EQ(entries->back().seen.waybill, "SF1");
    // Both the release and the FoundShipped record made on the upgraded file survive another
    // opening.
    EXPECT_EQ(journal->standing("1001"), OrderStanding::Clear);
    EXPECT_EQ(journal->standing("1002"), OrderStanding::Shipped);
}

// A window and a batch run (or two programs) open an older file at the same moment: each opening
// brings the table up to date or finds it so, and none fails on the other's new columns.
TEST(ShippingJournal, OpenersAtTheSameTimeEachFindTheTableUpToDate) {
    TempDir dir;
    const std::filesystem::path file = dir / kShippingJournalFile;
    writeOlderJournal(file);
    constexpr int kOpeners = 8;
    // Each thread counts down the latch and waits until all eight have arrived, so the openings
    // start as close together as possible.
    std::latch start(kOpeners);
    // Each thread writes only its own slot, so no lock is needed. A slot ends empty on success and
    // holds the failure text otherwise.
    std::vector<std::string> errors(kOpeners);
    {
        // The jthreads join when this block ends, so every slot is final before the comparison
        // below.
        std::vector<std::jthread> openers;
        for (int i = 0; i < kOpeners; ++i)
            openers.emplace_back([&, i] {
                start.arrive_and_wait();
                if (!ShippingJournal::open(file, errors[i]))
                    errors[i] = "failed: " + errors[i];
                else
                    errors[i].clear();
            });
    }
    // Every opener must have succeeded, leaving all eight slots empty.
    EXPECT_EQ(errors, std::vector<std::string>(kOpeners));
}

// The space runs out at every point of the journal's set-up and first record: the journal either
// works or says that the disk is full, at once or at its first record; it never opens without its
// table (which then told the user "no such table: attempts").
TEST(ShippingJournal, ADiskThatFillsDuringItsSetUpIsNamedFull) {
    // While disk exists, setSpace bounds how many bytes may still be written, and -1 lifts the
    // bound.
    FullDiskVfs disk;
    int refusedAtOpen = 0;
    int refusedAtRecord = 0;
    // From 0 to 48 KiB in 1 KiB steps, each a fresh folder: 49 set-ups, each running out of space
    // at a different point.
    for (std::int64_t space = 0; space <= 48 * 1024; space += 1024) {
        SCOPED_TRACE(space);
        TempDir dir;
        disk.setSpace(space);
        std::string error;
        auto journal = ShippingJournal::open(dir / kShippingJournalFile, error);
        // An opening that fails must fail naming the full disk, not a missing table.
        if (!journal) {
            ++refusedAtOpen;
            EXPECT_NE(error.find("磁盘已满"), std::string::npos) << error;
            continue;
        }
        const auto id = journal->begin(record("1001"));
        if (!id) {
            ++refusedAtRecord;
            EXPECT_TRUE(journal->lastError().starts_with("磁盘已满")) << journal->lastError();
            continue;
        }
        // A begun and unfinished attempt must read Unknown. This also proves the table exists and
        // can be queried.
        EXPECT_EQ(journal->standing("1001"), OrderStanding::Unknown) << journal->lastError();
    }
    disk.setSpace(-1);
    // At least one set-up failed at open and the disk refused writes, so the range of sizes did
    // reach the set-up. Refusals at the first record are only reported as properties.
    EXPECT_GT(refusedAtOpen, 0);
    EXPECT_GT(disk.failedWrites(), 0);
    RecordProperty("refused_at_open", refusedAtOpen);
    RecordProperty("refused_at_record", refusedAtRecord);
}

TEST(ShippingJournal, ADiskThatFillsLaterRefusesTheRecordNamingTheFullDisk) {
    FullDiskVfs disk;
    TempDir dir;
    auto journal = openJournal(dir / kShippingJournalFile);
    ASSERT_TRUE(journal);
    const auto kept = journal->begin(record("1001"));
    ASSERT_TRUE(kept && journal->finish(*kept, AttemptOutcome::Shipped));
    // With no space left, every further write is refused.
    disk.setSpace(0);
    EXPECT_FALSE(journal->begin(record("1002")));
    EXPECT_TRUE(journal->lastError().starts_with("磁盘已满")) << journal->lastError();
    EXPECT_EQ(journal->standing("1001"), OrderStanding::Shipped); // reading still works
    disk.setSpace(-1);
    // Once space is back, the same open journal records again without being reopened.
    EXPECT_TRUE(journal->begin(record("1002"))); // space again: records again
}

// A child process records attempts and tells over a pipe which of its records have been committed;
// it is killed with SIGKILL in the middle. Every record it reported is in the journal afterwards, and
// none it never began.
TEST(ShippingJournal, AKilledWriterLosesNothingCommitted) {
    TempDir dir;
    const std::filesystem::path file = dir / kShippingJournalFile;
    int pipeEnds[2];
    // The child reports each order number over this pipe once its finish has returned true; the
    // parent reads the reports.
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string error;
        std::unique_ptr<ShippingJournal> journal = ShippingJournal::open(file, error);
        // Orders are numbered from 1 upward in a fresh folder, so entry i belongs to order i + 1.
        // The loop runs until an open, a record or a pipe write fails.
        for (int order = 1; journal; ++order) {
            const auto id = journal->begin(record(std::to_string(order)));
            if (!id || !journal->finish(*id, AttemptOutcome::Shipped))
                break;
            // The number is sent only after finish succeeded, so every reported order is already
            // committed.
            const std::string line = std::to_string(order) + "\n";
            if (::write(pipeEnds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                break;
        }
        ::_exit(1);
    }
    ::close(pipeEnds[1]);
    FILE* reports = ::fdopen(pipeEnds[0], "r");
    ASSERT_TRUE(reports);
    int reported = 0;
    char line[32];
    // Reads until order 40 has been reported, then kills the child. Each line overwrites reported,
    // so it holds the latest number.
    while (reported < 40 && std::fgets(line, sizeof line, reports))
        reported = std::atoi(line);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Drains reports already in the pipe, so reported ends up as the last committed order.
    while (std::fgets(line, sizeof line, reports)) // reported after the 40th, before the kill
        reported = std::atoi(line);
    std::fclose(reports);
    ASSERT_GE(reported, 40);

    auto journal = openJournal(file);
    ASSERT_TRUE(journal);
    const auto entries = journal->entries();
    ASSERT_TRUE(entries);
    ASSERT_GE(entries->size(), static_cast<std::size_t>(reported));
    for (int order = 1; order <= reported; ++order) {
        SCOPED_TRACE(order);
        // Each reported order must sit at its own index, finished as Shipped.
        EXPECT_EQ((*entries)[order - 1].record.orderNumber, std::to_string(order));
        EXPECT_EQ((*entries)[order - 1].outcome, AttemptOutcome::Shipped);
    }
    // At most the one attempt the kill interrupted follows, pending or shipped: never another order.
    ASSERT_LE(entries->size(), static_cast<std::size_t>(reported) + 1);
    // Any extra entry must be the next order, the one the kill cut short.
    if (entries->size() > static_cast<std::size_t>(reported)) {
        EXPECT_EQ(entries->back().record.orderNumber, std::to_string(reported + 1));
    }
}

} // namespace
} // namespace dropship::test
