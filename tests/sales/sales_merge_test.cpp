// Fetching orders that are in the sales list already: merged by order number, never appended again;
// the report's changes reach the row and the activity log, a changed address of a paired or
// shipped sale is flagged, and what the program wrote into the row stays.

#include "jobs/job_gate.h"
#include "jobs/job_list.h"
#include "model/list_file.h"
#include "report_parsing.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace dropship {
namespace {

using test::exportLine;
using test::order;
using test::Parsed;
using test::report;
using test::SalesReportParser;

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string line(std::map<int, std::string> fields, const std::map<int, std::string>& changes = {}) {
    for (const auto& [field, value] : changes)
        fields[field] = value;
    return exportLine(fields);
}

// The usual order 101 to 张三 (13800001111, ordered 2016-01-28 09:05:07), fetched once, then the
// program and the owner work on its row, then the next fetch brings it again.
struct SecondFetchCase {
    const char* name;
    std::map<int, std::string> firstFields;  // changes to the usual fields in the first report
    std::map<int, std::string> secondFields; // changes to them in the second report
    std::vector<std::pair<int, std::string>> writtenBetween; // cells written between the fetches
    const char* purchaseTime;                                // a purchase to 张三 138****1111, if any
    std::vector<std::pair<int, std::string>> expectedCells;  // the row after the second fetch
    std::vector<std::string> activity;
    std::string reminder;
};

class SecondFetch : public SalesReportParser, public ::testing::WithParamInterface<SecondFetchCase> {};

TEST_P(SecondFetch, MergesIntoTheKnownRow) {
    const SecondFetchCase& c = GetParam();
    parse(report({line(order("101", "张三"), c.firstFields)}));
    ASSERT_EQ(sales.rowCount(), 1);
    for (const auto& [column, text] : c.writtenBetween)
        sales.setCell(0, column, utf8ToGbk(text));
    if (c.purchaseTime) {
        const std::vector<std::string> purchase{"1", c.purchaseTime,   utf8ToGbk("淘宝"), "9001",
                                                "",  utf8ToGbk("张*"), "138****1111"};
        purchases.appendRows({purchase});
    }

    const Parsed parsed = parse(report({line(order("101", "张三"), c.secondFields)}));
    ASSERT_EQ(parsed.rows.size(), 1u);
    for (const auto& [column, text] : c.expectedCells)
        EXPECT_EQ(parsed.rows[0][static_cast<std::size_t>(column)], text) << "column " << column;
    EXPECT_EQ(parsed.rows[0][SalesColumn::No], "1");
    EXPECT_EQ(parsed.activity, c.activity);
    EXPECT_EQ(parsed.reminders, std::vector<std::string>{c.reminder});
}

const char* const kUpdated = "提取完成：新增 0 行，更新 1 行，未变 0 行";
const char* const kUnchanged = "提取完成：新增 0 行，更新 0 行，未变 1 行";
const std::string kAddressLine = "订单 101 的收货地址已变更";
const std::string kFlagLine =
    "订单 101 已与采购单配对或有发货记录：状态列已标记“收货地址已变更”，发货前请核对采购单的收货地址";

INSTANTIATE_TEST_SUITE_P(
    Cases, SecondFetch,
    ::testing::Values(
        SecondFetchCase{
            "SameRecord", {}, {}, {}, nullptr, {{SalesColumn::Recipient, "张三"}}, {}, kUnchanged},
        SecondFetchCase{"AddressChangedBeforePairing",
                        {},
                        {{13, "上海市 浦东新区 世纪大道2号"}},
                        {},
                        nullptr,
                        {{SalesColumn::Address, "上海市 浦东新区 世纪大道2号"}, {SalesColumn::Status, ""}},
                        {kAddressLine},
                        kUpdated},
        // The purchase went to the old address: the owner must look before this order ships.
        SecondFetchCase{"RecipientChangedWhileAnAttemptIsUnconfirmed",
                        {},
                        {{12, "李四"}},
                        {{SalesColumn::Status, "已匹配发货待确认"}, {SalesColumn::ShippingResult, "待确认"}},
                        nullptr,
                        {{SalesColumn::Recipient, "李四"},
                         {SalesColumn::Status, "收货地址已变更；已匹配发货待确认"},
                         {SalesColumn::ShippingResult, "待确认"}},
                        {kAddressLine, kFlagLine},
                        kUpdated},
        SecondFetchCase{"MobileChangedWhilePaired",
                        {},
                        {{16, "'13900002222"}},
                        {},
                        "2016-01-28 12:00:00",
                        {{SalesColumn::Mobile, "13900002222"}, {SalesColumn::Status, "收货地址已变更"}},
                        {kAddressLine, kFlagLine},
                        kUpdated},
        // A repeat buyer: the purchase to the same recipient is older than the sale, for another order.
        SecondFetchCase{"PurchaseOlderThanTheSaleIsNoPairing",
                        {},
                        {{13, "上海市 浦东新区 世纪大道2号"}},
                        {},
                        "2016-01-20 12:00:00",
                        {{SalesColumn::Status, ""}},
                        {kAddressLine},
                        kUpdated},
        SecondFetchCase{"AddressChangedAfterShipping",
                        {},
                        {{13, "上海市 浦东新区 世纪大道2号"}},
                        {{SalesColumn::WaybillNumber, "YT100"},
                         {SalesColumn::Carrier, "圆通速递"},
                         {SalesColumn::Status, "已匹配发货发功"},
                         {SalesColumn::ShippingResult, "发功"}},
                        nullptr,
                        {{SalesColumn::WaybillNumber, "YT100"},
                         {SalesColumn::Carrier, "圆通速递"},
                         {SalesColumn::Status, "收货地址已变更；已匹配发货发功"},
                         {SalesColumn::ShippingResult, "发功"}},
                        {kAddressLine, kFlagLine},
                        kUpdated},
        SecondFetchCase{"FlaggedOnceWhateverTheChanges",
                        {},
                        {{13, "上海市 浦东新区 世纪大道2号"}},
                        {{SalesColumn::Status, "收货地址已变更"}},
                        "2016-01-28 12:00:00",
                        {{SalesColumn::Status, "收货地址已变更"}},
                        {kAddressLine, kFlagLine},
                        kUpdated},
        // Cells the report leaves empty never blank the row: not the ones the address query filled,
        // nor the shipping texts and marks.
        SecondFetchCase{
            "EmptyReportCellsBlankNothing",
            {},
            {{11, ""}, {12, ""}, {13, ""}, {15, ""}, {16, ""}, {19, ""}},
            {{SalesColumn::Scanned, "已扫描"}, {SalesColumn::ShippingResult, "失败点右键手动发货"}},
            nullptr,
            {{SalesColumn::Recipient, "张三"},
             {SalesColumn::Mobile, "13800001111"},
             {SalesColumn::Address, "浙江省 杭州市 西湖区 文三路1号"},
             {SalesColumn::Message, "请尽快发货"},
             {SalesColumn::ItemTitle, "夏季纯棉T恤 白色 XL"},
             {SalesColumn::Scanned, "已扫描"},
             {SalesColumn::ShippingResult, "失败点右键手动发货"}},
            {},
            kUnchanged},
        // The address query wrote the address with its postcode: the report's form is the same one.
        SecondFetchCase{
            "TheQuerysAddressWithItsPostcodeIsNoChange",
            {},
            {},
            {{SalesColumn::Address, "浙江省 杭州市 西湖区 文三路1号310000"}},
            "2016-01-28 12:00:00",
            {{SalesColumn::Address, "浙江省 杭州市 西湖区 文三路1号310000"}, {SalesColumn::Status, ""}},
            {},
            kUnchanged},
        SecondFetchCase{"DigitsThatAreNoPostcodeAreAChange",
                        {},
                        {},
                        {{SalesColumn::Address, "浙江省 杭州市 西湖区 文三路1号12"}},
                        nullptr,
                        {{SalesColumn::Address, "浙江省 杭州市 西湖区 文三路1号"}},
                        {kAddressLine},
                        kUpdated},
        SecondFetchCase{
            "AnotherAddressThanTheQuerysIsAChange",
            {},
            {{13, "上海市 浦东新区 世纪大道2号"}},
            {{SalesColumn::Address, "浙江省 杭州市 西湖区 文三路1号310000"}},
            "2016-01-28 12:00:00",
            {{SalesColumn::Address, "上海市 浦东新区 世纪大道2号"}, {SalesColumn::Status, "收货地址已变更"}},
            {kAddressLine, kFlagLine},
            kUpdated},
        SecondFetchCase{"AnEmptyMobileFilledIsNoChangedAddress",
                        {{15, ""}, {16, ""}},
                        {},
                        {},
                        "2016-01-28 12:00:00",
                        {{SalesColumn::Mobile, "13800001111"}, {SalesColumn::Status, ""}},
                        {"订单 101 已更新：手机号"},
                        kUpdated},
        SecondFetchCase{"OtherReportCellsUpdatedWithoutAddressWords",
                        {},
                        {{11, "周末送"}, {19, "夏季纯棉T恤 黑色 XL"}},
                        {},
                        nullptr,
                        {{SalesColumn::Message, "周末送"}, {SalesColumn::ItemTitle, "夏季纯棉T恤 黑色 XL"}},
                        {"订单 101 已更新：商品标题、留言"},
                        kUpdated}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SalesReportParser, NewOrdersAreAppendedInTheReportsOrderAfterTheKnownOnes) {
    parse(report({exportLine(order("101", "甲")), exportLine(order("102", "乙"))}));
    const Parsed parsed = parse(report(
        {exportLine(order("103", "丙")), exportLine(order("101", "甲")), exportLine(order("104", "丁"))}));
    std::vector<std::string> numbers;
    std::vector<std::string> ordinals;
    for (const auto& row : parsed.rows) {
        numbers.push_back(row[SalesColumn::OrderNumber]);
        ordinals.push_back(row[SalesColumn::No]);
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"101", "102", "103", "104"}));
    EXPECT_EQ(ordinals, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(parsed.reminders, std::vector<std::string>{"提取完成：新增 2 行，更新 0 行，未变 1 行"});
}

TEST_F(SalesReportParser, AnOrderTwiceInOneReportIsOneRow) {
    auto changed = order("101", "甲");
    changed[13] = "上海市 浦东新区 世纪大道2号";
    const Parsed parsed = parse(report({exportLine(order("101", "甲")), exportLine(changed)}));
    ASSERT_EQ(parsed.rows.size(), 1u);
    EXPECT_EQ(parsed.rows[0][SalesColumn::Address], "上海市 浦东新区 世纪大道2号");
    EXPECT_EQ(parsed.reminders, std::vector<std::string>{"提取完成：新增 1 行，更新 1 行，未变 0 行"});
}

// A record without an order number names no order: it is appended as the report gives it.
TEST_F(SalesReportParser, RecordsWithoutAnOrderNumberAreNeverMerged) {
    const std::string text = report({exportLine(order("", "甲")), exportLine(order("", "甲"))});
    parse(text);
    const Parsed parsed = parse(text);
    EXPECT_EQ(parsed.rows.size(), 4u);
    EXPECT_EQ(parsed.reminders, std::vector<std::string>{"提取完成：新增 2 行，更新 0 行，未变 0 行"});
}

// A list saved before merging existed holds copies of an order: none is added, each is updated.
TEST_F(SalesReportParser, CopiesOfAnOrderFromAnOlderListAreAllUpdated) {
    parse(report({exportLine(order("101", "甲")), exportLine(order("102", "乙"))}));
    sales.appendRows({sales.rowCells(0)});
    auto changed = order("101", "甲");
    changed[12] = "甲乙";
    const Parsed parsed = parse(report({exportLine(changed), exportLine(order("102", "乙"))}));
    ASSERT_EQ(parsed.rows.size(), 3u);
    EXPECT_EQ(parsed.rows[0][SalesColumn::Recipient], "甲乙");
    EXPECT_EQ(parsed.rows[2][SalesColumn::Recipient], "甲乙");
    EXPECT_EQ(parsed.rows[2][SalesColumn::OrderNumber], "101");
    EXPECT_EQ(parsed.activity, std::vector<std::string>{"订单 101 的收货地址已变更"});
    EXPECT_EQ(parsed.reminders, std::vector<std::string>{"提取完成：新增 0 行，更新 1 行，未变 1 行"});
}

// The program's merge keeps its index for as long as it lives: rows the owner deleted, cleared or
// put back, and order numbers written meanwhile, are what the next fetch finds.
TEST_F(SalesReportParser, TheProgramsMergeFollowsTheListBetweenFetches) {
    merge = std::make_unique<SalesMerge>(sales, purchases);
    const std::string text = report({exportLine(order("101", "甲")), exportLine(order("102", "乙"))});
    parse(text);
    ASSERT_EQ(sales.rowCount(), 2);

    TakenRows deleted = sales.takeRow(sales.rowId(0)); // 101
    EXPECT_EQ(parse(text).reminders, std::vector<std::string>{"提取完成：新增 1 行，更新 0 行，未变 1 行"});
    EXPECT_EQ(sales.cell(1, SalesColumn::OrderNumber), "101");
    sales.removeRow(1);
    sales.restoreRows(std::move(deleted)); // undo: 101 is back in its place
    EXPECT_EQ(parse(text).reminders, std::vector<std::string>{"提取完成：新增 0 行，更新 0 行，未变 2 行"});

    sales.setCell(0, SalesColumn::OrderNumber, "109"); // the owner mended a number
    EXPECT_EQ(parse(text).reminders, std::vector<std::string>{"提取完成：新增 1 行，更新 0 行，未变 1 行"});
    sales.clear();
    EXPECT_EQ(parse(text).reminders, std::vector<std::string>{"提取完成：新增 2 行，更新 0 行，未变 0 行"});
    EXPECT_EQ(sales.rowCount(), 2);
}

// A list saved by an earlier version, with copies of an order and rows the program worked on, loads
// and fetches again into a file byte for byte the same: the merge adds no row and no text of its
// own where the report brought nothing new.
TEST_F(SalesReportParser, AFetchOfKnownOrdersLeavesTheSavedFileAsItWas) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("sales_merge_" + std::to_string(::getpid()) + ".txt");
    const std::string text = report({exportLine(order("101", "甲")), exportLine(order("102", "乙"))});
    parse(text);
    parse(report({exportLine(order("101", "甲"))})); // an older list: 101 twice
    sales.appendRows({sales.rowCells(0)});
    sales.setCell(1, SalesColumn::Scanned, utf8ToGbk("已扫描"));
    sales.setCell(1, SalesColumn::ShippingResult, utf8ToGbk("失败点右键手动发货"));
    ASSERT_TRUE(saveList(sales, file).ok);
    const std::string before = fileBytes(file);

    OrderList loaded(SalesColumn::Count);
    ASSERT_EQ(loadList(loaded, file), 3);
    const OrderList none(PurchaseColumn::Count);
    SalesMerge fresh(loaded, none);
    JobGate stopGate;
    JobList list(loaded, stopGate);
    const SalesReportRead read = mergeSalesReportRows(text, list, fresh);
    EXPECT_EQ(read.merged.text(), "新增 0 行，更新 0 行，未变 2 行");
    ASSERT_TRUE(saveList(loaded, file).ok);
    EXPECT_EQ(fileBytes(file), before);
    std::filesystem::remove(file);
}

// The flag is the 状态 cell's text: a flagged row is saved and loaded like any other, and the lines
// of the rows it did not touch stay byte for byte.
TEST_F(SalesReportParser, AFlaggedRowIsSavedAndLoadedWithItsFlag) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("sales_flag_" + std::to_string(::getpid()) + ".txt");
    parse(report({exportLine(order("101", "甲")), exportLine(order("102", "乙"))}));
    sales.setCell(0, SalesColumn::Status, utf8ToGbk("已匹配发货待确认"));
    sales.setCell(0, SalesColumn::ShippingResult, utf8ToGbk("待确认"));
    ASSERT_TRUE(saveList(sales, file).ok);
    const std::string before = fileBytes(file);

    auto moved = order("101", "甲");
    moved[13] = "上海市 浦东新区 世纪大道2号";
    parse(report({exportLine(moved), exportLine(order("102", "乙"))}));
    ASSERT_TRUE(saveList(sales, file).ok);
    const std::string after = fileBytes(file);
    OrderList loaded(SalesColumn::Count);
    ASSERT_EQ(loadList(loaded, file), 2);
    std::filesystem::remove(file);

    EXPECT_EQ(gbkToUtf8(loaded.cell(0, SalesColumn::Status)), "收货地址已变更；已匹配发货待确认");
    EXPECT_EQ(gbkToUtf8(loaded.cell(0, SalesColumn::Address)), "上海市 浦东新区 世纪大道2号");
    EXPECT_EQ(loaded.rowCells(1), sales.rowCells(1));
    const auto secondLine = [](const std::string& bytes) { return bytes.substr(bytes.find("\r\n") + 2); };
    EXPECT_EQ(secondLine(after), secondLine(before));
}

// A stop between two records leaves the records before it merged whole and nothing after it.
TEST_F(SalesReportParser, AStopEndsTheMergeBetweenRecords) {
    const OrderList none(PurchaseColumn::Count);
    SalesMerge own(sales, none);
    JobGate stopGate;
    JobList list(sales, stopGate);
    int told = 0;
    auto changed = order("101", "甲");
    changed[12] = "甲乙";
    mergeSalesReportRows(report({exportLine(order("101", "甲"))}), list, own);
    const SalesReportRead read = mergeSalesReportRows(
        report({exportLine(changed), exportLine(order("102", "乙"))}), list, own, [&](const std::string&) {
            if (++told == 1)
                stopGate.requestStop();
        });
    EXPECT_EQ(read.merged.updated, 1);
    EXPECT_EQ(read.merged.appended, 0);
    EXPECT_EQ(sales.rowCount(), 1);
    EXPECT_EQ(gbkToUtf8(sales.cell(0, SalesColumn::Recipient)), "甲乙");
}

} // namespace
} // namespace dropship
