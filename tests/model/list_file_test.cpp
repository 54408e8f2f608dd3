// Loading saved lists, and lists that go through a save and a load unchanged.
#include "list_file_fixture.h"
#include "model/list_file.h"
#include "model/order_columns.h"
#include "text/gbk.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace dropship {
namespace {

using namespace testing_support;

struct LoadCase {
    const char* name;
    std::string file;
    int columns;
    Rows expected;
};

class LoadList : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadList, SplitsLinesAndCellsOnCharacterBoundaries) {
    const LoadCase& c = GetParam();
    TempDir dir;
    writeBytes(dir / "list.txt", c.file);
    OrderList list(c.columns);
    EXPECT_EQ(loadList(list, dir / "list.txt"), static_cast<int>(c.expected.size()));
    EXPECT_EQ(list.snapshot(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadList,
    testing::Values(
        LoadCase{"EmptyFile", "", 3, {}},
        LoadCase{"OneFullLine", "1" + S + "x" + S + "y" + S + "\r\n", 3, {{"1", "x", "y"}}},
        LoadCase{
            "LastLineWithoutLineEnd", "a" + S + "\r\nb" + S + "c" + S, 3, {{"a", "", ""}, {"b", "c", ""}}},
        LoadCase{"NoSeparatorAfterLastText", "a" + S + "b\r\n", 3, {{"a", "b", ""}}},
        LoadCase{"EmptyLineGivesEmptyRow",
                 "a" + S + "\r\n\r\nb" + S + "\r\n",
                 2,
                 {{"a", ""}, {"", ""}, {"b", ""}}},
        LoadCase{"OnlyALineEnd", "\r\n", 2, {{"", ""}}},
        LoadCase{"ExtraCellsDropped", "1" + S + "2" + S + "3" + S + "4" + S + "\r\n", 2, {{"1", "2"}}},
        LoadCase{"LoneLineFeedIsNoLineEnd", "a\nb" + S + "\r\n", 2, {{"a\nb", ""}}},
        // A NUL byte is read as a blank, and the rows after it are read too.
        LoadCase{"NulReadsAsABlank",
                 "a" + S + "\r\nb" + S + std::string(1, '\0') + "c" + S + "\r\nd" + S + "\r\n",
                 2,
                 {{"a", ""}, {"b", " c"}, {"d", ""}}},
        LoadCase{"NulAtStart", std::string(1, '\0') + "a" + S + "\r\n", 2, {{" a", ""}}},
        // "\xB0\xA1" "\xFB\xA1" "\xFA\xA1": the separator's bytes inside three characters.
        LoadCase{"SeparatorBytesInsideCharacters",
                 std::string("\xB0\xA1\xFB\xA1\xFA\xA1") + S + "x" + S + "\r\n",
                 2,
                 {{"\xB0\xA1\xFB\xA1\xFA\xA1", "x"}}},
        // No GBK character ends in CR: a lead byte before a CR LF is a cut character, and the CR LF
        // still ends its line instead of joining two rows.
        LoadCase{"LineEndAfterALoneLeadByte",
                 "a\xB0\r\nb" + S + "\r\nc" + S + "\xFA\r\n",
                 2,
                 {{"a\xB0", ""}, {"b", ""}, {"c", "\xFA"}}},
        LoadCase{"LeadByteBeforeALoneCr", "a\xB0\r" + S + "b" + S + "\r\n", 2, {{"a\xB0\r", "b"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadListFile, MissingFileLoadsNothing) {
    TempDir dir;
    OrderList list(2);
    list.appendRows({{"kept"}});
    EXPECT_EQ(loadList(list, dir / "absent.txt"), 0);
    EXPECT_EQ(list.snapshot(), (Rows{{"kept", ""}}));
}

TEST(LoadListFile, AFolderInPlaceOfTheFileLoadsNothing) {
    TempDir dir;
    OrderList list(2);
    EXPECT_EQ(loadList(list, dir.path()), 0);
    EXPECT_EQ(list.rowCount(), 0);
}

struct MendCase {
    const char* name;
    std::string file;
    int lines;
    std::size_t nulBytes;
    int linesWithLostCells;
    int cutCharacters;
};

class LoadListMending : public testing::TestWithParam<MendCase> {};

// What the load had to mend is told, so that the owner can learn of it; a file the save wrote
// needs nothing.
TEST_P(LoadListMending, TellsWhatItMended) {
    const MendCase& c = GetParam();
    TempDir dir;
    writeBytes(dir / "list.txt", c.file);
    OrderList list(2);
    const ListLoad load = loadListFile(list, dir / "list.txt");
    EXPECT_EQ(load.lines, c.lines);
    EXPECT_EQ(list.rowCount(), c.lines);
    EXPECT_EQ(load.blankedNulBytes, c.nulBytes);
    EXPECT_EQ(load.linesWithCellsPastTheLastColumn, c.linesWithLostCells);
    EXPECT_EQ(load.charactersCutByALineEnd, c.cutCharacters);
    EXPECT_EQ(load.needsRepair(), c.nulBytes + c.linesWithLostCells + c.cutCharacters > 0);
}

const std::string kChinese = "\xD5\xC5\xC8\xFD"; // two whole characters

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadListMending,
    testing::Values(
        MendCase{"SavedFileNeedsNothing", "1" + S + kChinese + S + "\r\n2" + S + S + "\r\n", 2, 0, 0, 0},
        MendCase{"NulInRowTwoOfFive",
                 "1" + S + S + "\r\n2" + S + std::string("x\0y", 3) + S + "\r\n3" + S + S + "\r\n4" + S + S +
                     "\r\n5" + S + S + "\r\n",
                 5, 1, 0, 0},
        MendCase{"TextPastTheLastColumn", "1" + S + "2" + S + "3" + S + "\r\n", 1, 0, 1, 0},
        MendCase{"RestPastTheLastColumn", "1" + S + "2" + S + "3\r\n", 1, 0, 1, 0},
        MendCase{"EmptyCellPastTheLastColumnLosesNothing", "1" + S + "2" + S + S + "\r\n", 1, 0, 0, 0},
        MendCase{"LoneLeadByteBeforeTheLineEnd", "1" + S + "x\xB0\r\n2" + S + S + "\r\n", 2, 0, 0, 1},
        // The separator's last byte and a whole character before a line end are no cut characters.
        MendCase{"WholeCharacterBeforeTheLineEnd", "1" + S + kChinese + "\r\n", 1, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadListFile, ReportsOneAppendForTheWholeFile) {
    TempDir dir;
    writeBytes(dir / "list.txt", "a" + S + "\r\nb" + S + "\r\nc" + S + "\r\n");
    OrderList list(2);
    std::vector<ListChange> changes;
    list.setObserver([&changes](const ListChange& change) { changes.push_back(change); });
    loadList(list, dir / "list.txt");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, ListChange::Kind::Appended);
    EXPECT_EQ(changes[0].count, 3);
}

// What the plain rule gives for a file: NUL bytes become blanks, the text is split at every CR LF,
// then each line at every separator on a character boundary (gbkSplit walks every character and
// serves as the reference).
Rows plainRuleRows(const std::string& file, std::size_t columns) {
    std::string read = file;
    std::replace(read.begin(), read.end(), '\0', ' ');
    Rows expected;
    for (std::size_t start = 0; start < read.size();) {
        const std::size_t end = std::min(read.find("\r\n", start), read.size());
        const std::string_view line = std::string_view(read).substr(start, end - start);
        std::vector<std::string>& row = expected.emplace_back(columns);
        const std::vector<std::string_view> pieces = gbkSplit(line, S);
        for (std::size_t n = 0; n < pieces.size() && n < row.size(); ++n)
            row[n] = pieces[n];
        start = end == read.size() ? end : end + 2;
    }
    return expected;
}

// Random files made of the bytes that matter (separator bytes, CR, LF, other lead bytes, ASCII,
// NUL) load exactly as the plain rule says. Lengths up to 80 bytes cover the byte-wise scan.
TEST(LoadListFile, RandomFilesLoadAsThePlainSplitRuleSays) {
    const std::string alphabet = "a\r\n\r\n\xA1\xFB\xA1\xFA\xB0\x81\xFE\xFF\x80";
    std::mt19937 random(4242);
    TempDir dir;
    for (int round = 0; round < 3000; ++round) {
        std::string file;
        const std::size_t length = random() % 80;
        while (file.size() < length) {
            if (random() % 4 == 0)
                file += random() % 2 ? S : std::string("\r\n");
            else
                file += alphabet[random() % alphabet.size()];
        }
        if (random() % 8 == 0) // now and then a NUL byte
            file.insert(random() % (file.size() + 1), 1, '\0');
        const Rows expected = plainRuleRows(file, 3);
        writeBytes(dir / "list.txt", file);
        OrderList list(3);
        ASSERT_EQ(loadList(list, dir / "list.txt"), static_cast<int>(expected.size())) << "round " << round;
        ASSERT_EQ(list.snapshot(), expected) << "round " << round;
    }
}

// Longer files of rows shaped like real ones (randomListFile), for the scan that looks at 16 or 32
// positions at once.
TEST(LoadListFile, LongRandomFilesLoadAsThePlainSplitRuleSays) {
    std::mt19937 random(2626);
    TempDir dir;
    for (int round = 0; round < 400; ++round) {
        const std::size_t columns = round % 2 == 0 ? 3 : 14;
        const std::string file = randomListFile(random, columns);
        const Rows expected = plainRuleRows(file, columns);
        writeBytes(dir / "list.txt", file);
        OrderList list(static_cast<int>(columns));
        ASSERT_EQ(loadList(list, dir / "list.txt"), static_cast<int>(expected.size())) << "round " << round;
        ASSERT_EQ(list.snapshot(), expected) << "round " << round;
    }
}

std::vector<std::string> purchaseRowWithTraceAddress() {
    std::vector<std::string> row(PurchaseColumn::Count);
    row[PurchaseColumn::No] = "7";
    row[PurchaseColumn::OrderTime] = "2024-05-12 13:45:10";
    row[PurchaseColumn::Source] = utf8ToGbk("淘宝");
    row[PurchaseColumn::OrderNumber] = "3912345678901234567";
    row[PurchaseColumn::ItemTitle] = utf8ToGbk("夏季纯棉T恤 男款");
    row[PurchaseColumn::Recipient] = utf8ToGbk("张三");
    row[PurchaseColumn::Mobile] = "13812345678";
    row[PurchaseColumn::Address] = utf8ToGbk("浙江省 杭州市 西湖区 文三路12号");
    row[PurchaseColumn::WaybillNumber] = "YT1234567890123";
    row[PurchaseColumn::Carrier] = utf8ToGbk("圆通速递");
    row[PurchaseColumn::TraceAddress] =
        "https://trace.example/trace/trace_detail.htm?tId=3912345678901234567&userId=99";
    row[PurchaseColumn::AccountName] = utf8ToGbk("小店铺");
    return row; // Status and the caption-less column 11 stay empty
}

TEST(ListFileRoundTrip, PurchaseRowKeepsItsCaptionlessCells) {
    TempDir dir;
    OrderList saved(PurchaseColumn::Count);
    saved.appendRows({purchaseRowWithTraceAddress(), {}});
    ASSERT_TRUE(saveList(saved, dir / kPurchaseListFile).ok);

    OrderList loaded(PurchaseColumn::Count);
    EXPECT_EQ(loadList(loaded, dir / kPurchaseListFile), 2);
    EXPECT_EQ(loaded.snapshot(), saved.snapshot());
    EXPECT_EQ(loaded.cell(0, PurchaseColumn::Unused), "");
    EXPECT_EQ(loaded.cell(0, PurchaseColumn::TraceAddress),
              purchaseRowWithTraceAddress()[PurchaseColumn::TraceAddress]);
}

TEST(ListFileRoundTrip, SavingTwiceGivesTheSameBytesAndLoadingRestoresThem) {
    TempDir dir;
    OrderList list(PurchaseColumn::Count);
    list.appendRows({purchaseRowWithTraceAddress(), {"8"}, purchaseRowWithTraceAddress()});
    ASSERT_TRUE(saveList(list, dir / "first.txt").ok);
    const std::string first = readBytes(dir / "first.txt");
    ASSERT_TRUE(saveList(list, dir / "first.txt").ok);
    EXPECT_EQ(readBytes(dir / "first.txt"), first);

    // The next start loads the file and closes again without changes: the same bytes once more.
    OrderList reloaded(PurchaseColumn::Count);
    loadList(reloaded, dir / "first.txt");
    ASSERT_TRUE(saveList(reloaded, dir / "second.txt").ok);
    EXPECT_EQ(readBytes(dir / "second.txt"), first);
}

} // namespace
} // namespace dropship
