// The journal's storage: records and outcomes, what it says of an order, the file's permissions,
// a full disk, and a writer killed with SIGKILL in the middle of its records.

#include "../model/list_file_fixture.h"
#include "shipping/shipping_journal.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dropship::test {
namespace {

using testing_support::TempDir;

AttemptRecord record(const std::string& order, const std::string& waybill = "YT1") {
    return {order, "\xd5\xc5\xc8\xfd", "P" + order, waybill, "\xd4\xb2\xcd\xa8", "YTO"}; // 张三, 圆通
}

std::unique_ptr<ShippingJournal> openJournal(const std::filesystem::path& file) {
    std::string error;
    std::unique_ptr<ShippingJournal> journal = ShippingJournal::open(file, error);
    EXPECT_TRUE(journal) << error;
    return journal;
}

TEST(ShippingJournal, RecordsAttemptsWithTheirOutcomesAcrossOpenings) {
    TempDir dir;
    {
        auto journal = openJournal(dir / kShippingJournalFile);
        ASSERT_TRUE(journal);
        const auto first = journal->begin(record("1001"));
        const auto second = journal->begin(record("1002", "ZT2"));
        ASSERT_TRUE(first && second);
        EXPECT_TRUE(journal->finish(*first, AttemptOutcome::Shipped));
        EXPECT_FALSE(journal->finish(*second + 100, AttemptOutcome::Shipped)); // no such attempt
    }
    auto journal = openJournal(dir / kShippingJournalFile);
    ASSERT_TRUE(journal);
    const auto entries = journal->entries();
    ASSERT_TRUE(entries);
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
    const struct {
        const char* what;
        std::vector<AttemptOutcome> outcomes;
        OrderStanding standing;
    } cases[] = {
        {"never attempted", {}, OrderStanding::Clear},
        {"failed", {AttemptOutcome::Failed}, OrderStanding::Clear},
        {"stopped before the press", {AttemptOutcome::StoppedBeforeSubmit}, OrderStanding::Clear},
        {"captcha", {AttemptOutcome::Captcha}, OrderStanding::Clear},
        {"pending (a crash)", {AttemptOutcome::Pending}, OrderStanding::Unknown},
        {"stopped after the press", {AttemptOutcome::StoppedAfterSubmit}, OrderStanding::Unknown},
        {"checked: not shipped", {AttemptOutcome::FoundUnshipped}, OrderStanding::Clear},
        {"failed, then shipped", {AttemptOutcome::Failed, AttemptOutcome::Shipped}, OrderStanding::Shipped},
        {"checked: shipped", {AttemptOutcome::FoundShipped}, OrderStanding::Shipped},
        {"shipped, then a pending one",
         {AttemptOutcome::Shipped, AttemptOutcome::Pending},
         OrderStanding::Shipped},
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
            if (outcome != AttemptOutcome::Pending) {
                ASSERT_TRUE(journal->finish(*id, outcome));
            }
        }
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
    ASSERT_TRUE(journal->resolve("1001", AttemptOutcome::FoundShipped));
    const auto entries = journal->entries();
    ASSERT_TRUE(entries);
    std::vector<AttemptOutcome> outcomes;
    for (const JournalEntry& entry : *entries)
        outcomes.push_back(entry.outcome);
    EXPECT_EQ(outcomes,
              (std::vector<AttemptOutcome>{AttemptOutcome::FoundShipped, AttemptOutcome::FoundShipped,
                                           AttemptOutcome::Failed, AttemptOutcome::Pending}));
    EXPECT_EQ(journal->standing("1001"), OrderStanding::Shipped);
    EXPECT_EQ(journal->standing("1002"), OrderStanding::Unknown);
}

TEST(ShippingJournal, FilesAreOwnerOnlyAndAnExistingModeIsKept) {
    TempDir dir;
    const std::filesystem::path file = dir / kShippingJournalFile;
    const mode_t oldMask = ::umask(0002); // what a desktop session often has
    {
        auto journal = openJournal(file);
        ASSERT_TRUE(journal);
        ASSERT_TRUE(journal->begin(record("1001")));
        for (const char* suffix : {"", "-wal", "-shm"}) {
            SCOPED_TRACE(suffix);
            struct stat status {};
            ASSERT_EQ(::stat((file.string() + suffix).c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0600u);
        }
    }
    ::umask(oldMask);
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
    EXPECT_FALSE(journal->begin(record("1003", bulky)));
    EXPECT_FALSE(journal->lastError().empty());
    EXPECT_EQ(journal->standing("1001"), OrderStanding::Shipped);
    EXPECT_EQ(journal->standing("1003"), OrderStanding::Clear);
}

// A child process records attempts and tells over a pipe which of its records have been committed;
// it is killed with SIGKILL in the middle. Every record it reported is in the journal afterwards, and
// none it never began.
TEST(ShippingJournal, AKilledWriterLosesNothingCommitted) {
    TempDir dir;
    const std::filesystem::path file = dir / kShippingJournalFile;
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string error;
        std::unique_ptr<ShippingJournal> journal = ShippingJournal::open(file, error);
        for (int order = 1; journal; ++order) {
            const auto id = journal->begin(record(std::to_string(order)));
            if (!id || !journal->finish(*id, AttemptOutcome::Shipped))
                break;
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
    while (reported < 40 && std::fgets(line, sizeof line, reports))
        reported = std::atoi(line);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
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
        EXPECT_EQ((*entries)[order - 1].record.orderNumber, std::to_string(order));
        EXPECT_EQ((*entries)[order - 1].outcome, AttemptOutcome::Shipped);
    }
    // At most the one attempt the kill interrupted follows, pending or shipped: never another order.
    ASSERT_LE(entries->size(), static_cast<std::size_t>(reported) + 1);
    if (entries->size() > static_cast<std::size_t>(reported)) {
        EXPECT_EQ(entries->back().record.orderNumber, std::to_string(reported + 1));
    }
}

} // namespace
} // namespace dropship::test
