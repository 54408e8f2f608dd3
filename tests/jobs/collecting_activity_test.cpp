// The activity sink's storage: every line comes back whole, in order, with its kind and time, from
// any position, and while a job thread goes on telling.

#include "jobs/job_activity.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace dropship {
namespace {

std::vector<std::string> texts(const std::vector<CollectingActivity::Line>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines)
        out.push_back(line.text);
    return out;
}

// Lines of many lengths: empty ones, short ones, long ones, and many of them.
std::vector<std::string> manyLines() {
    std::vector<std::string> lines{"", "订单 1：已添加", std::string(300 * 1024, 'x') + "尾", ""};
    for (int i = 0; i < 30'000; ++i)
        lines.push_back("订单 " + std::to_string(3'000'000'000'000LL + i) + "：已添加" +
                        std::string(i % 50, '.'));
    lines.push_back(std::string(1024 * 1024, 'y'));
    lines.push_back("最后一行");
    return lines;
}

TEST(CollectingActivity, KeepsEveryLineWholeInOrderWithItsKindAndTime) {
    CollectingActivity sink;
    const std::vector<std::string> told = manyLines();
    const auto before = std::chrono::system_clock::now();
    for (std::size_t i = 0; i < told.size(); ++i)
        sink.activity(i % 2 ? JobKind::AddressQuery : JobKind::PurchaseFetch, told[i]);
    const auto after = std::chrono::system_clock::now();

    const auto lines = sink.activityLines();
    EXPECT_EQ(texts(lines), told);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].kind, i % 2 ? JobKind::AddressQuery : JobKind::PurchaseFetch) << i;
        // The line's clock may lag the precise one by its resolution, a few milliseconds.
        EXPECT_GE(lines[i].time, before - std::chrono::milliseconds(50)) << i;
        EXPECT_LE(lines[i].time, after) << i;
    }
}

TEST(CollectingActivity, ReadsFromAnyPositionForwardOrBack) {
    CollectingActivity sink;
    const std::vector<std::string> told = manyLines();
    for (const std::string& line : told)
        sink.activity(JobKind::SalesFetch, line);
    const std::size_t count = told.size();
    // A reader that keeps its place, then readers that start behind it or past the end.
    for (const std::size_t first : {std::size_t(0), std::size_t(2), std::size_t(5), std::size_t(20'000),
                                    count - 1, std::size_t(3), std::size_t(0), count, count + 7}) {
        SCOPED_TRACE(first);
        const std::vector<std::string> expected =
            first < count
                ? std::vector<std::string>(told.begin() + static_cast<std::ptrdiff_t>(first), told.end())
                : std::vector<std::string>{};
        EXPECT_EQ(texts(sink.activityLinesFrom(first)), expected);
    }
}

TEST(CollectingActivity, AReaderKeepingItsPlaceGetsEachLineOnceWhileAJobTells) {
    CollectingActivity sink;
    constexpr int kLines = 50'000;
    std::jthread job([&sink] {
        for (int i = 0; i < kLines; ++i) {
            sink.progress(JobKind::PurchaseDetails, "第 " + std::to_string(i + 1) + " 行");
            sink.activity(JobKind::PurchaseDetails, std::to_string(i));
        }
    });
    std::vector<std::string> read;
    while (read.size() < static_cast<std::size_t>(kLines)) {
        for (const auto& line : sink.activityLinesFrom(read.size()))
            read.push_back(line.text);
        const std::string progress = sink.lastProgress(JobKind::PurchaseDetails);
        ASSERT_TRUE(progress.empty() || (progress.starts_with("第 ") && progress.ends_with(" 行")))
            << progress;
    }
    job.join();
    ASSERT_EQ(read.size(), static_cast<std::size_t>(kLines));
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(read[static_cast<std::size_t>(i)], std::to_string(i));
    EXPECT_EQ(sink.lastProgress(JobKind::PurchaseDetails), "第 50000 行");
    EXPECT_EQ(sink.lastProgress(JobKind::SalesFetch), "");
}

// A count stays with the texts that follow it until a new run's empty text; a text told with the
// count is marked as telling the same.
TEST(CollectingActivityTest, CountStaysUntilTheNextRun) {
    CollectingActivity sink;
    sink.progress(JobKind::BatchShipping, "扫描：第 3 行", 3, 40);
    CollectingActivity::Progress told = sink.lastProgressWithCount(JobKind::BatchShipping);
    EXPECT_EQ(told.text, "扫描：第 3 行");
    EXPECT_EQ(told.done, 3);
    EXPECT_EQ(told.total, 40);
    EXPECT_TRUE(told.textWithCount);
    sink.progress(JobKind::BatchShipping, "发货：订单 7");
    told = sink.lastProgressWithCount(JobKind::BatchShipping);
    EXPECT_EQ(told.text, "发货：订单 7");
    EXPECT_EQ(told.done, 3);
    EXPECT_FALSE(told.textWithCount);
    sink.progress(JobKind::BatchShipping, "");
    told = sink.lastProgressWithCount(JobKind::BatchShipping);
    EXPECT_EQ(told.total, 0);
    EXPECT_EQ(sink.lastProgressWithCount(JobKind::SalesFetch).total, 0);
}

} // namespace
} // namespace dropship
