// The order export reader on in-memory GBK reports.

#include "jobs/job_gate.h"
#include "jobs/job_list.h"
#include "model/order_columns.h"
#include "model/order_list.h"
#include "report_parsing.h"
#include "sales/sales_report_parser.h"
#include "text/gbk.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

using test::exportLine;
using test::order;
using test::Parsed;
using test::report;
using test::SalesReportParser;

TEST_F(SalesReportParser, FillsTheRowFromTheExportFields) {
    // Written out by hand, not by the helpers, so the column table is checked against a literal.
    const std::string line =
        "=\"1593000012345678\",\"buyer1\",\"a@b.com\",\"25.00\",\"0.00\",\"0\",\"25.00\",\"0\",\"25.00\","
        "\"0\","
        "\"买家已付款，等待卖家发货\",\"请尽快发货\",\"张三\",\"浙江省 杭州市 西湖区 文三路1号\",\"快递\","
        "\"'0571-88886666\",\"'13800001111\",\"2016-01-28 09:05:07\",\"2016-01-28 09:06:00\","
        "\"夏季纯棉T恤 白色 "
        "XL\",\"1\",\"\",\"\",\"\",\"1\",\"0\",\"店\",\"\",\"0\",\"0\",\"\",\"手机订单\",\"\","
        "\"\",\"否\",\"否\",\"否\"";
    const Parsed parsed = parse(report({line}));
    ASSERT_EQ(parsed.rows.size(), 1u);
    const std::vector<std::string> expected{"1",
                                            "2016-01-28 09:05:07",
                                            "1593000012345678",
                                            "夏季纯棉T恤 白色 XL",
                                            "张三",
                                            "13800001111",
                                            "浙江省 杭州市 西湖区 文三路1号",
                                            "",
                                            "",
                                            "",
                                            "",
                                            "",
                                            "请尽快发货"};
    EXPECT_EQ(parsed.rows[0], expected);
    EXPECT_EQ(parsed.reminders, std::vector<std::string>{"提取完成：新增 1 行，更新 0 行，未变 0 行"});
    EXPECT_EQ(parsed.outcome, JobOutcome::Done);
}

TEST_F(SalesReportParser, AppendsAfterExistingRowsNumberedByRowCount) {
    sales.appendRow();
    sales.appendRow();
    const Parsed parsed = parse(report(
        {exportLine(order("101", "甲")), exportLine(order("102", "乙")), exportLine(order("103", "丙"))}));
    ASSERT_EQ(parsed.rows.size(), 5u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(parsed.rows[2 + i][SalesColumn::No], std::to_string(3 + i));
        EXPECT_EQ(parsed.rows[2 + i][SalesColumn::OrderNumber], std::to_string(101 + i));
    }
    EXPECT_EQ(parsed.rows[2][SalesColumn::Recipient], "甲");
    EXPECT_EQ(parsed.rows[4][SalesColumn::Recipient], "丙");
    EXPECT_EQ(parsed.rows[0][SalesColumn::No], "");
}

// Mend: every fetch appended every order again, so a schedule every half hour left dozens of
// copies of each order waiting by the evening.
TEST_F(SalesReportParser, SameReportTwiceKeepsEveryOrderOnce) {
    const std::string text = report({exportLine(order("101", "甲")), exportLine(order("102", "乙"))});
    const Parsed first = parse(text);
    const Parsed parsed = parse(text);
    EXPECT_EQ(parsed.rows, first.rows);
    ASSERT_EQ(parsed.rows.size(), 2u);
    EXPECT_EQ(parsed.rows[1][SalesColumn::No], "2");
    EXPECT_EQ(parsed.reminders, std::vector<std::string>{"提取完成：新增 0 行，更新 0 行，未变 2 行"});
    EXPECT_TRUE(parsed.activity.empty()) << parsed.activity.front();
}

// One record whose fields are changed from the usual order, and the cell one column receives.
struct CleaningCase {
    const char* name;
    std::map<int, std::string> fields; // UTF-8, by field number
    int column;
    std::string expected;
};

class SalesReportCleaning : public SalesReportParser, public ::testing::WithParamInterface<CleaningCase> {};

TEST_P(SalesReportCleaning, CellReadsAsCleaned) {
    auto values = order("101", "甲");
    for (const auto& [field, value] : GetParam().fields)
        values[field] = value;
    const Parsed parsed = parse(report({exportLine(values)}));
    ASSERT_EQ(parsed.rows.size(), 1u);
    EXPECT_EQ(parsed.rows[0][GetParam().column], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, SalesReportCleaning,
    ::testing::Values(
        // The mobile number comes from field 16, or from field 15 when 16 is empty; both lose
        // their apostrophes.
        CleaningCase{"MobilePreferred",
                     {{15, "'0571-88886666"}, {16, "'13800001111"}},
                     SalesColumn::Mobile,
                     "13800001111"},
        CleaningCase{
            "PhoneWhenMobileEmpty", {{15, "'0571-88886666"}, {16, ""}}, SalesColumn::Mobile, "0571-88886666"},
        CleaningCase{"MobileOfOnlyApostrophesCountsAsEmpty",
                     {{15, "'0571-1"}, {16, "''"}},
                     SalesColumn::Mobile,
                     "0571-1"},
        CleaningCase{"ApostrophesInsideRemoved",
                     {{15, ""}, {16, "'138'0000'1111"}},
                     SalesColumn::Mobile,
                     "13800001111"},
        CleaningCase{"BothPhonesEmpty", {{15, ""}, {16, ""}}, SalesColumn::Mobile, ""},
        CleaningCase{"BlanksKept", {{15, ""}, {16, " '138 "}}, SalesColumn::Mobile, " 138 "},
        // Apostrophes stay in every other field; quotes go from all of them.
        CleaningCase{"ApostropheInRecipient", {{12, "O'Neil"}}, SalesColumn::Recipient, "O'Neil"},
        CleaningCase{"ApostropheInTitle", {{19, "Kid's shoes"}}, SalesColumn::ItemTitle, "Kid's shoes"},
        CleaningCase{"ApostropheInMessage", {{11, "it's a gift"}}, SalesColumn::Message, "it's a gift"},
        CleaningCase{
            "QuotesGoEqualsSignsStay", {{19, "=\"8\"寸 蛋糕 "}}, SalesColumn::ItemTitle, "=8寸 蛋糕 "},
        CleaningCase{"OrderNumberWithoutItsQuotes",
                     {{0, "1593000012345678"}},
                     SalesColumn::OrderNumber,
                     "1593000012345678"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SalesReportParser, CommaInTheMessageShiftsTheLaterFields) {
    auto values = order("101", "张三");
    values[11] = "周末送,谢谢";
    const Parsed parsed = parse(report({exportLine(values)}));
    ASSERT_EQ(parsed.rows.size(), 1u);
    EXPECT_EQ(parsed.rows[0][SalesColumn::Message], "周末送");
    EXPECT_EQ(parsed.rows[0][SalesColumn::Recipient], "谢谢");
    EXPECT_EQ(parsed.rows[0][SalesColumn::Address], "张三");
    EXPECT_EQ(parsed.rows[0][SalesColumn::Mobile], "0571-88886666"); // old field 15 now in 16
    // The mobile number moved into field 17, which keeps its apostrophe.
    EXPECT_EQ(parsed.rows[0][SalesColumn::OrderTime], "'13800001111");
    EXPECT_EQ(parsed.rows[0][SalesColumn::OrderNumber], "101");
}

struct NoRecordCase {
    const char* name;
    std::string text; // GBK
};

class SalesReportWithoutRecords : public SalesReportParser,
                                  public ::testing::WithParamInterface<NoRecordCase> {};

// Mend: a download that held no record (a broken download, an error page) ended in "提取完成",
// which reads as "no orders wait for shipping".
TEST_P(SalesReportWithoutRecords, AppendsNothingAndFailsTheRun) {
    const Parsed parsed = parse(GetParam().text);
    EXPECT_TRUE(parsed.rows.empty());
    EXPECT_EQ(parsed.reminders,
              std::vector<std::string>{"提取失败：下载的订单报表中没有订单记录，没有新增任何行"});
    EXPECT_EQ(parsed.outcome, JobOutcome::Failed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SalesReportWithoutRecords,
    ::testing::Values(NoRecordCase{"Empty", ""}, NoRecordCase{"HeaderOnly", report({})},
                      NoRecordCase{
                          "CrLfLines",
                          report({exportLine(order("101", "甲")), exportLine(order("102", "乙"))}, "\r\n")},
                      NoRecordCase{"LoginPage", utf8ToGbk("<html><body>请登录</body></html>")},
                      NoRecordCase{"SeparatorAtTheVeryEnd", utf8ToGbk(test::kReportHeader + "\n=\"")}),
    [](const auto& info) { return std::string(info.param.name); });

// Mend: a record that lacked fields became a row with an empty order time (or recipient), which
// the matching could pair with an older purchase. Such records are left out, counted and told;
// the whole records around them are appended.
struct ShortRecordCase {
    const char* name;
    std::vector<std::string> lines; // UTF-8 records after the header; each ends in a line feed but the last
    std::vector<std::string> appendedOrders;
    std::string reminder;
    JobOutcome outcome;
    int failures;
};

class SalesReportShortRecords : public SalesReportParser,
                                public ::testing::WithParamInterface<ShortRecordCase> {};

TEST_P(SalesReportShortRecords, AreLeftOutCountedAndTold) {
    const ShortRecordCase& c = GetParam();
    std::string text = test::kReportHeader;
    for (const std::string& line : c.lines)
        text += "\n" + line;
    const Parsed parsed = parse(utf8ToGbk(text));
    std::vector<std::string> orders;
    for (const auto& row : parsed.rows) {
        orders.push_back(row[SalesColumn::OrderNumber]);
        EXPECT_FALSE(row[SalesColumn::OrderTime].empty()) << row[SalesColumn::OrderNumber];
    }
    EXPECT_EQ(orders, c.appendedOrders);
    EXPECT_EQ(parsed.reminders, std::vector<std::string>{c.reminder});
    EXPECT_EQ(parsed.outcome, c.outcome);
    EXPECT_EQ(parsed.failures, c.failures);
}

const std::string kWhole101 = exportLine(order("101", "甲"));
const std::string kWhole103 = exportLine(order("103", "丙"));
// A download cut off inside the fourteenth field of its last record.
const std::string kCut102 =
    exportLine(order("102", "乙")).substr(0, exportLine(order("102", "乙")).find("文三路"));

INSTANTIATE_TEST_SUITE_P(
    Records, SalesReportShortRecords,
    ::testing::Values(
        ShortRecordCase{"CutOffLastRecord",
                        {kWhole101, kCut102},
                        {"101"},
                        "提取结束，有失败：新增 1 行，更新 0 行，未变 0 行；订单记录 1 "
                        "条没有加入：报表在最后一条记录中断开（回答不完整）",
                        JobOutcome::DoneWithFailures,
                        1},
        ShortRecordCase{"ShortRecordInTheMiddle",
                        {kWhole101, exportLine(order("102", "乙"), 20), kWhole103},
                        {"101", "103"},
                        "提取结束，有失败：新增 2 行，更新 0 行，未变 0 行；订单记录 1 条没有加入：1 "
                        "条记录缺少字段（应有 37 个字段）",
                        JobOutcome::DoneWithFailures,
                        1},
        ShortRecordCase{"BothKinds",
                        {kWhole101, exportLine(order("102", "乙"), 36), kWhole103, kCut102},
                        {"101", "103"},
                        "提取结束，有失败：新增 2 行，更新 0 行，未变 0 行；订单记录 2 条没有加入：1 "
                        "条记录缺少字段（应有 37 个字段），"
                        "报表在最后一条记录中断开（回答不完整）",
                        JobOutcome::DoneWithFailures,
                        2},
        ShortRecordCase{
            "OnlyARecordOfOneField",
            {"=\"7\""},
            {},
            "提取失败：没有新增任何行，订单记录 1 条没有加入：报表在最后一条记录中断开（回答不完整）",
            JobOutcome::Failed,
            1},
        // More fields than the export writes (a comma inside a title) shift the fields but miss
        // none: such a record is appended, as the export's reader always did.
        ShortRecordCase{"ExtraFieldsAreNoShortRecord",
                        {exportLine(order("101", "甲"), 38)},
                        {"101"},
                        "提取完成：新增 1 行，更新 0 行，未变 0 行",
                        JobOutcome::Done,
                        0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SalesReportParser, StoppedJobAppendsNothingAndShowsNothing) {
    gate.requestStop();
    const Parsed parsed = parse(report({exportLine(order("101", "甲"))}));
    EXPECT_TRUE(parsed.rows.empty());
    EXPECT_TRUE(notices.entries().empty());
}

TEST_F(SalesReportParser, BrokenCharacterBeforeTheSeparatorCostsNoRecord) {
    // A lone GBK lead byte at the end of a record's last field: a character-wise search would take
    // it together with the closing quote and miss the next record; the separator bytes can never be
    // part of a GBK character, so the reader searches bytes.
    std::string text = report({exportLine(order("101", "甲")), exportLine(order("102", "乙"))});
    const std::size_t secondRecord = text.find("\"\n=\"102");
    ASSERT_NE(secondRecord, std::string::npos);
    text.insert(secondRecord, "\x81");
    const Parsed parsed = parse(text);
    ASSERT_EQ(parsed.rows.size(), 2u);
    EXPECT_EQ(parsed.rows[1][SalesColumn::OrderNumber], "102");
}

} // namespace
} // namespace dropship
