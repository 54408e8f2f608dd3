// The summary across shops over prepared folders: each shop's account, last unattended run and
// the day's figures from its journal and lists, read without writing anything and while another
// program holds the journal; the table and the JSON name the same figures.

#include "../model/list_file_fixture.h"
#include "model/list_file.h"
#include "model/order_columns.h"
#include "model/order_list.h"
#include "shipping/shipping_journal.h"
#include "shops/last_run.h"
#include "shops/shop_account.h"
#include "shops/shop_files.h"
#include "shops/summary_text.h"
#include "text/gbk.h"

#include <ctime>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace dropship::test {
namespace {

using testing_support::readBytes;
using testing_support::TempDir;

const DateTime kDay{2024, 5, 10, 0, 0, 0};

// The wall time of a local date-time on kDay (dayOffset days later or earlier).
Clock::WallTime at(int dayOffset, int hour) {
    std::tm parts{};
    parts.tm_year = kDay.year - 1900;
    parts.tm_mon = kDay.month - 1;
    parts.tm_mday = kDay.day + dayOffset;
    parts.tm_hour = hour;
    parts.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

// A clock that shows the time it is set to.
class SetClock : public Clock {
  public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    WallTime wallNow() const override { return m_wall; }
    bool sleepUntil(TimePoint, std::stop_token stop) override { return !stop.stop_requested(); }
    void set(WallTime wall) { m_wall = wall; }

  private:
    WallTime m_wall;
};

struct Attempt {
    std::string order;
    int dayOffset;
    AttemptOutcome outcome;
};

void writeJournal(const std::filesystem::path& folder, const std::vector<Attempt>& attempts) {
    SetClock clock;
    std::string error;
    const auto journal = ShippingJournal::open(folder / kShippingJournalFile, error, clock);
    ASSERT_TRUE(journal) << error;
    int hour = 8;
    for (const Attempt& attempt : attempts) {
        clock.set(at(attempt.dayOffset, hour++));
        const auto id = journal->begin(
            {attempt.order, "r", "P" + attempt.order, "YT" + attempt.order, utf8ToGbk("圆通速递"), "YTO"});
        ASSERT_TRUE(id);
        if (attempt.outcome != AttemptOutcome::Pending) {
            ASSERT_TRUE(journal->finish(*id, attempt.outcome));
        }
    }
}

RowId addRow(OrderList& list, std::initializer_list<std::pair<int, const char*>> cells) {
    const RowId row = list.appendRow().id;
    for (const auto& [column, utf8] : cells)
        list.setCell(row, column, utf8ToGbk(utf8));
    return row;
}

// Sales waiting to ship, one of each reason a batch run would not ship them, and some it would.
void writeLists(const std::filesystem::path& folder) {
    OrderList sales(SalesColumn::Count);
    OrderList purchases(PurchaseColumn::Count);
    using S = std::pair<int, const char*>;
    const auto sale = [&](const char* order, const char* time, const char* name, const char* mobile) {
        addRow(sales, {S{SalesColumn::OrderNumber, order}, S{SalesColumn::OrderTime, time},
                       S{SalesColumn::Recipient, name}, S{SalesColumn::Mobile, mobile}});
    };
    const auto purchase = [&](const char* time, const char* name, const char* mobile, const char* waybill,
                              const char* carrier) {
        addRow(purchases, {S{PurchaseColumn::OrderTime, time}, S{PurchaseColumn::Recipient, name},
                           S{PurchaseColumn::Mobile, mobile}, S{PurchaseColumn::WaybillNumber, waybill},
                           S{PurchaseColumn::Carrier, carrier}});
    };
    sale("9001", "2024-05-09 10:00:00", "张三", "13800001111"); // would ship
    sale("9002", "2024-05-09 10:00:00", "李四", "13800002222"); // no purchase to 李四
    sale("9003", "2024-05-09 10:00:00", "王五", "13800003333"); // the purchase has no waybill yet
    sale("9004", "2024-05-09", "赵六", "13800004444");          // no full order time
    sale("9005", "2024-05-09 10:00:00", "孙七", "13800005555"); // the purchase came before the sale
    sale("9006", "2024-05-09 10:00:00", "周八", "13800006666"); // a carrier the consign page lacks
    sale("9007", "2024-05-09 10:00:00", "", "");                // no recipient yet: not waiting
    addRow(sales, {S{SalesColumn::OrderNumber, "9008"}, S{SalesColumn::Recipient, "吴九"},
                   S{SalesColumn::Carrier, "圆通速递"}}); // shipped
    purchase("2024-05-09 12:00:00", "张*", "138****1111", "YT1", "圆通速递");
    purchase("2024-05-09 12:00:00", "王*", "138****3333", "", "");
    purchase("2024-05-09 12:00:00", "赵*", "138****4444", "YT4", "圆通速递");
    purchase("2024-05-08 12:00:00", "孙*", "138****5555", "YT5", "圆通速递");
    purchase("2024-05-09 12:00:00", "周*", "138****6666", "XX6", "无名快递");
    ASSERT_TRUE(saveList(sales, folder / kSalesListFile).ok);
    ASSERT_TRUE(saveList(purchases, folder / kPurchaseListFile).ok);
}

class ShopSummaryTest : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"甲店", "乙店", "丙店"}) {
            shops.push_back(dir / name);
            std::filesystem::create_directories(shops.back());
        }
        // 甲店: a day of shipping, a run that ended with failures, lists waiting.
        using O = AttemptOutcome;
        writeJournal(shops[0], {{"1001", 0, O::Shipped},
                                {"1002", 0, O::Shipped},
                                {"1003", 0, O::Unconfirmed},
                                {"1003", 0, O::ConfirmedLater}, // looked at again: shipped
                                {"1004", 0, O::FoundShipped},   // shipped, not by us
                                {"1005", 0, O::Refused},
                                {"1006", 0, O::NotPressed},
                                {"1007", 0, O::Unconfirmed},        // held
                                {"1008", 0, O::StoppedAfterSubmit}, // held
                                {"1009", -1, O::Shipped},           // yesterday
                                {"1010", -1, O::Captcha},
                                {"1011", -1, O::Pending},  // held since yesterday (killed)
                                {"1012", 1, O::Shipped}}); // tomorrow's, on a clock set wrong
        writeLists(shops[0]);
        const ShopFiles first(shops[0]);
        ASSERT_EQ(ensureOwnerOnlyFolder(first.stateFolder()), "");
        ASSERT_EQ(writeShopAccount(first.accountFile(), "甲店主"), "");
        ASSERT_EQ(writeLastRun(first.lastRunFile(), {"2024-05-10 09:00:00", "2024-05-10 09:04:10",
                                                     "--run-chain", 9, "自动运行已结束：有失败（批量发货）"}),
                  "");
        // 乙店: never logged in, never run: nothing but the folder.
        // 丙店: a run that never ended, and a journal of an older program without the later columns.
        const ShopFiles third(shops[2]);
        ASSERT_EQ(ensureOwnerOnlyFolder(third.stateFolder()), "");
        ASSERT_EQ(writeShopAccount(third.accountFile(), "bing"), "");
        ASSERT_EQ(
            writeLastRun(third.lastRunFile(), {"2024-05-10 11:00:00", "", "定时自动运行", std::nullopt, ""}),
            "");
        writeOlderJournal(shops[2]);
    }

    // The first table a journal had: no seen_* and no released_at columns.
    static void writeOlderJournal(const std::filesystem::path& folder) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder / kShippingJournalFile).c_str(), &db), SQLITE_OK);
        const std::string sql =
            "CREATE TABLE attempts(id INTEGER PRIMARY KEY AUTOINCREMENT, order_number BLOB NOT NULL,"
            "recipient BLOB NOT NULL, purchase_order BLOB NOT NULL, waybill BLOB NOT NULL, carrier BLOB NOT "
            "NULL,"
            "carrier_code BLOB NOT NULL, started_at TEXT NOT NULL, outcome INTEGER NOT NULL,"
            "ended_at TEXT NOT NULL DEFAULT '');"
            "INSERT INTO attempts(order_number, recipient, purchase_order, waybill, carrier, carrier_code,"
            "started_at, outcome, ended_at) VALUES"
            "('2001', 'r', 'P', 'W', 'C', 'YTO', '2024-05-10 10:00:00', 1, '2024-05-10 10:00:05'),"
            "('2002', 'r', 'P', 'W', 'C', 'YTO', '2024-05-10 10:01:00', 2, '2024-05-10 10:01:05'),"
            "('2003', 'r', 'P', 'W', 'C', 'YTO', '2024-05-10 10:02:00', 0, '');";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    std::vector<ShopSummary> summarize() const {
        std::vector<ShopSummary> all;
        for (const auto& folder : shops)
            all.push_back(summarizeShop(folder, kDay));
        return all;
    }

    TempDir dir;
    std::vector<std::filesystem::path> shops;
};

TEST_F(ShopSummaryTest, EachShopHasItsOwnFigures) {
    const std::vector<ShopSummary> all = summarize();
    const struct {
        const char* account;
        std::optional<int> exitStatus;
        bool ended;
        int shipped, failed, held, unmatched;
    } expected[] = {{"甲店主", 9, true, 3, 2, 3, 5},
                    {"", std::nullopt, false, 0, 0, 0, 0},
                    {"bing", std::nullopt, false, 1, 1, 1, 0}};
    ASSERT_EQ(all.size(), 3u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(shops[i].filename().string());
        const ShopSummary& shop = all[i];
        EXPECT_EQ(shop.folder, shops[i]);
        EXPECT_EQ(shop.error, "");
        EXPECT_EQ(shop.account, expected[i].account);
        EXPECT_EQ(shop.lastRun.has_value(), i != 1);
        if (shop.lastRun) {
            EXPECT_EQ(shop.lastRun->exitStatus, expected[i].exitStatus);
            EXPECT_EQ(!shop.lastRun->ended.empty(), expected[i].ended);
        }
        EXPECT_EQ(shop.shippedToday, expected[i].shipped);
        EXPECT_EQ(shop.failedToday, expected[i].failed);
        EXPECT_EQ(shop.held, expected[i].held);
        EXPECT_EQ(shop.unmatched, expected[i].unmatched);
    }
}

TEST_F(ShopSummaryTest, AFolderThatIsNotThereIsSaidSo) {
    const ShopSummary missing = summarizeShop(dir / "丁店", kDay);
    EXPECT_EQ(missing.error, "没有这个文件夹");
    const std::string table = summaryTable({missing});
    EXPECT_NE(table.find("没有这个文件夹"), std::string::npos) << table;
}

// Nothing is changed (not even the older journal's missing columns are added), and a program that
// holds the journal in the middle of a write does not keep the summary from reading it. SQLite may
// leave the shared-memory and log files of a journal in write-ahead mode that it read (a reader needs
// them; the journal's program uses them as they are), nothing else.
TEST_F(ShopSummaryTest, ReadingChangesNothingAndWaitsForNoWriter) {
    const auto files = [&] {
        std::map<std::string, std::string> bytes;
        for (const auto& folder : shops)
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
                if (entry.is_regular_file())
                    bytes[entry.path().string()] = readBytes(entry.path());
        return bytes;
    };
    const std::map<std::string, std::string> before = files();
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open((shops[0] / kShippingJournalFile).c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer,
                           "BEGIN IMMEDIATE; UPDATE attempts SET outcome = 1 WHERE order_number = '1005'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const auto started = std::chrono::steady_clock::now();
    const ShopSummary first = summarizeShop(shops[0], kDay);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)); // no wait for the writer
    EXPECT_EQ(first.error, "");
    EXPECT_EQ(first.failedToday, 2); // the writer's change is not committed
    ASSERT_EQ(sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
    summarize();
    const std::map<std::string, std::string> after = files();
    for (const auto& [file, bytes] : before) {
        const auto found = after.find(file);
        EXPECT_TRUE(found != after.end() && found->second == bytes) << file;
    }
    for (const auto& [file, bytes] : after)
        EXPECT_TRUE(before.contains(file) || file.ends_with(".db-wal") || file.ends_with(".db-shm")) << file;
}

TEST_F(ShopSummaryTest, TheTableAndTheJsonNameTheSameFigures) {
    const std::vector<ShopSummary> all = summarize();
    const std::string table = summaryTable(all);
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> split;
        std::size_t start = 0;
        for (std::size_t end; (end = table.find('\n', start)) != std::string::npos; start = end + 1)
            split.push_back(table.substr(start, end - start));
        return split;
    }();
    ASSERT_EQ(lines.size(), 4u) << table;
    EXPECT_TRUE(lines[0].starts_with("店铺")) << table;
    const auto words = [](const std::string& line) {
        std::vector<std::string> split;
        std::size_t start = 0;
        while ((start = line.find_first_not_of(' ', start)) != std::string::npos) {
            const std::size_t end = line.find(' ', start);
            split.push_back(line.substr(start, end - start));
            start = end;
        }
        return split;
    };
    // 店铺 账户 date time 退出码 今日发货 今日失败 待确认 未匹配 结果...
    const std::vector<std::string> first = words(lines[1]);
    ASSERT_GE(first.size(), 9u) << lines[1];
    EXPECT_EQ(
        std::vector<std::string>(first.begin(), first.begin() + 9),
        (std::vector<std::string>{"甲店", "甲店主", "2024-05-10", "09:04:10", "9", "3", "2", "3", "5"}));
    EXPECT_NE(lines[1].find("自动运行已结束：有失败（批量发货）"), std::string::npos);
    EXPECT_NE(lines[1].find(shops[0].string()), std::string::npos);
    EXPECT_TRUE(lines[2].starts_with("乙店  （未登录过）")) << lines[2];
    EXPECT_NE(lines[2].find("没有自动运行过"), std::string::npos);
    EXPECT_NE(lines[3].find("2024-05-10 11:00:00 起（未结束）"), std::string::npos) << lines[3];
    // The columns line up in a terminal, where a Chinese character takes two places.
    const auto columnOf = [](const std::string& line, const std::string& word) {
        std::size_t width = 0;
        for (std::size_t i = 0; i < line.find(word); ++i)
            width += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80
                         ? (static_cast<unsigned char>(line[i]) < 0x80 ? 1 : 2)
                         : 0;
        return width;
    };
    EXPECT_EQ(columnOf(lines[1], "甲店主"), columnOf(lines[0], "账户"));
    EXPECT_EQ(columnOf(lines[2], "（未登录过）"), columnOf(lines[0], "账户"));

    const nlohmann::json json = nlohmann::json::parse(summaryJson(all, kDay));
    EXPECT_EQ(json["date"], "2024-05-10");
    ASSERT_EQ(json["shops"].size(), 3u);
    const nlohmann::json& shop = json["shops"][0];
    EXPECT_EQ(shop["folder"], shops[0].string());
    EXPECT_EQ(shop["name"], "甲店");
    EXPECT_EQ(shop["account"], "甲店主");
    EXPECT_EQ(shop["lastRun"]["how"], "--run-chain");
    EXPECT_EQ(shop["lastRun"]["exitStatus"], 9);
    EXPECT_EQ(shop["lastRun"]["ended"], "2024-05-10 09:04:10");
    EXPECT_EQ(shop["shippedToday"], 3);
    EXPECT_EQ(shop["failedToday"], 2);
    EXPECT_EQ(shop["held"], 3);
    EXPECT_EQ(shop["unmatched"], 5);
    EXPECT_TRUE(json["shops"][1]["lastRun"].is_null());
    EXPECT_TRUE(json["shops"][2]["lastRun"]["exitStatus"].is_null());
    EXPECT_EQ(json["shops"][2]["lastRun"]["how"], "定时自动运行");
}

} // namespace
} // namespace dropship::test
