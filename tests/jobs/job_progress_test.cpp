// What a job tells of itself: the wait after its progress text, the summary of its run, and the
// log file of the day.

#include "jobs/activity_log_file.h"
#include "jobs/job_context.h"
#include "jobs/scaled_pacer.h"
#include "model/order_list.h"

#include <array>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace dropship {
namespace {

// Tests three things a job tells about itself: the wait shown after its progress text, the summary
// and outcome of its run, and the appended log file of the day. The notices here drop every
// message, so the Job fixture's context reports only to its CollectingActivity, which the tests
// read back. A pacer scaled by 0.0 lets the context's waits return without taking time, while the
// wait text is still produced. The summary counts only writes the gate accepted and failures told
// before the stop. The log file test makes its own temporary folder and removes it afterwards.
struct SilentNotices : Notices {
    void information(const std::string&, std::stop_token) override {}
    void reminder(const std::string&, std::stop_token) override {}
    void setClipboardText(const std::string&, std::stop_token) override {}
};

// The members are built in the order they are declared, so the context comes last: every reference
// it takes already points at a built member.
struct Job {
    JobGate gate;
    SilentNotices notices;
    ScaledPacer pacer{0.0};
    OrderList purchases{3};
    OrderList sales{3};
    CollectingActivity activity;
    JobContext context{
        gate, notices, pacer, purchases, sales, JobInputs{}, {}, &activity, JobKind::AddressQuery};
};

TEST(JobProgress, AWaitOfASecondOrMoreIsShownAfterTheProgressText) {
    Job job;
    job.context.progress("第 1 行");
    // Half a second is under the threshold, so the progress text stays as it was told.
    job.context.wait(std::chrono::milliseconds(500));
    EXPECT_EQ(job.activity.lastProgress(JobKind::AddressQuery), "第 1 行");
    job.context.wait(std::chrono::milliseconds(2000));
    EXPECT_EQ(job.activity.lastProgress(JobKind::AddressQuery), "第 1 行，等待 2 秒");
    job.context.wait(std::chrono::milliseconds(1500));
    // A second wait replaces the first one's suffix rather than adding to it, and a fraction of a
    // second is shown as "1.5".
    EXPECT_EQ(job.activity.lastProgress(JobKind::AddressQuery), "第 1 行，等待 1.5 秒");
    job.context.progress("第 2 行");
    EXPECT_EQ(job.activity.lastProgress(JobKind::AddressQuery), "第 2 行");
    job.context.stopSelf();
    job.context.progress("第 3 行"); // after a stop nothing more is told
    EXPECT_EQ(job.activity.lastProgress(JobKind::AddressQuery), "第 2 行");
}

// One sales row plus two purchase rows make "新增 3 行". One setCells on that row makes "填写 1 行". The
// single failure makes "失败 1 个".
TEST(JobProgress, TheSummaryCountsRowsAddedFilledAndFailures) {
    Job job;
    const std::array<std::string_view, 3> cells{"1", "a", "b"};
    ASSERT_TRUE(job.context.sales().appendRow(cells));
    ASSERT_TRUE(job.context.purchases().appendRows({{"1", "", ""}, {"2", "", ""}}));
    const RowId row = job.sales.rowId(0);
    ASSERT_TRUE(job.context.sales().setCells(row, {{1, "x"}, {2, "y"}}));
    ASSERT_TRUE(job.context.sales().setCell(row, 1, "mark")); // a mark, not a record
    EXPECT_EQ(job.context.outcome(), JobOutcome::Done);
    // A failure is counted for the summary, is also written as an activity line, and turns the
    // outcome from Done into DoneWithFailures.
    job.context.failure("订单 1：未找到");
    EXPECT_EQ(job.context.outcome(), JobOutcome::DoneWithFailures); // a failure counted is not "done"
    EXPECT_EQ(job.context.summary(job.context.outcome()),
              "结束（完成，有失败）：新增 3 行，填写 1 行，失败 1 个");
    job.context.setOutcome(JobOutcome::Failed); // the job says its run failed as a whole
    EXPECT_EQ(job.context.outcome(), JobOutcome::Failed);
    // Setting Done again before the stop shows that Stopped comes from the stop itself and not
    // from the outcome set last.
    job.context.setOutcome(JobOutcome::Done);
    job.context.stopSelf();
    EXPECT_FALSE(job.context.sales().setCells(row, {{1, "z"}})); // refused after the stop: not counted
    EXPECT_EQ(job.context.outcome(), JobOutcome::Stopped);       // a stop outweighs the failures
    EXPECT_EQ(job.context.summary(JobOutcome::Stopped), "结束（已停止）：新增 3 行，填写 1 行，失败 1 个");
    // Appends and fills add no activity lines, so the failure text is the only line.
    const auto lines = job.activity.activityLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "订单 1：未找到");
    EXPECT_EQ(job.activity.activityLinesFrom(1).size(), 0u);
    EXPECT_EQ(job.activity.activityLinesFrom(0).size(), 1u);
}

TEST(ActivityLogFile, AppendsToTheFileOfTheDayReadableByItsOwnerOnly) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "activity_log_test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto now = std::chrono::system_clock::now();
    // The file is named after the folder and the given time, so both appends below land in the
    // same file.
    const std::filesystem::path file = activityLogPath(folder, now);
    EXPECT_EQ(file.parent_path(), folder);
    EXPECT_EQ(file.filename().string().rfind("活动记录-", 0), 0u);
    // A file left with wider permissions is narrowed at the next append.
    { std::ofstream(file) << "earlier\n"; }
    // Opening all permissions first lets the 0600 check below prove that appending narrows a file
    // that already exists.
    std::filesystem::permissions(file, std::filesystem::perms::all);
    ASSERT_TRUE(appendActivityLog(folder, now, "10:00:00 [查询地址] 开始\n"));
    ASSERT_TRUE(appendActivityLog(folder, now, "10:00:01 [查询地址] 结束\n"));
    std::stringstream content;
    content << std::ifstream(file).rdbuf();
    EXPECT_EQ(content.str(), "earlier\n10:00:00 [查询地址] 开始\n10:00:01 [查询地址] 结束\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Appending into a folder that does not exist fails and reports false.
    EXPECT_FALSE(appendActivityLog(folder / "missing", now, "x\n"));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace dropship
