// The record of a shop's last unattended run and the account it was last logged in as: what is
// written is read back, a run that has not ended reads as such, and texts stay on one line.

#include "../model/list_file_fixture.h"
#include "shops/last_run.h"
#include "shops/shop_account.h"

#include <gtest/gtest.h>

namespace dropship::test {
namespace {

using testing_support::TempDir;

TEST(LastRun, WhatIsWrittenIsReadBack) {
    TempDir dir;
    const struct {
        const char* what;
        LastRun run;
    } cases[] = {
        {"ended",
         {"2024-05-10 09:00:00", "2024-05-10 09:03:12", "--run-chain", 9,
          "自动运行已结束：有失败（查询买家订单详情）"}},
        {"running", {"2024-05-10 09:00:00", "", "定时自动运行", std::nullopt, ""}},
        {"status 0 with an empty outcome",
         {"2024-05-10 09:00:00", "2024-05-10 09:00:01", "--run-chain", 0, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(writeLastRun(dir / "last-run.txt", c.run), "");
        EXPECT_EQ(readLastRun(dir / "last-run.txt"), c.run);
    }
    EXPECT_EQ(readLastRun(dir / "none.txt"), std::nullopt);
}

TEST(LastRun, AnOutcomeOfSeveralLinesIsKeptOnOne) {
    TempDir dir;
    ASSERT_EQ(writeLastRun(dir / "last-run.txt", {"a", "b", "--run-chain", 4, "第一行\n第二行\r\nstatus=0"}),
              "");
    const auto run = readLastRun(dir / "last-run.txt");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->outcome, "第一行 第二行  status=0");
    EXPECT_EQ(run->exitStatus, 4);
}

TEST(ShopAccount, TheLastAccountIsReadBackOnOneLine) {
    TempDir dir;
    EXPECT_EQ(readShopAccount(dir / "account.txt"), "");
    ASSERT_EQ(writeShopAccount(dir / "account.txt", "张三的店"), "");
    EXPECT_EQ(readShopAccount(dir / "account.txt"), "张三的店");
    ASSERT_EQ(writeShopAccount(dir / "account.txt", "two\nlines"), "");
    EXPECT_EQ(readShopAccount(dir / "account.txt"), "two lines");
}

} // namespace
} // namespace dropship::test
