/*
 * Table tests of the pairing rules: whether a purchase's recipient matches a sale, and whether the
 * pair may ship. Shipping also needs a waybill and a purchase time strictly later than a readable,
 * full sale time. Cases are written in UTF-8 and converted to GBK first, so the byte counts in the
 * rules are GBK counts, two bytes per Chinese character. Further tables cover which date-time
 * texts count as full, how many name bytes are compared, and which sales rows are shipping
 * candidates.
 */
#include "model/order_columns.h"
#include "shipping/order_matching.h"
#include "text/gbk.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

// One table row: the two texts of each side plus the expected answer of each of the two checks.
struct PairCase {
    const char* what;
    const char* salesName; // UTF-8
    const char* salesMobile;
    const char* salesTime;
    const char* purchaseName;
    const char* purchaseMobile;
    const char* purchaseWaybill;
    const char* purchaseTime;
    bool recipient; // recipientMatches
    bool shippable; // isShippablePair
};

// Builds the sales side through a real list row, so SalesRecipient::read derives its fields
// exactly as for a sales list.
SalesRecipient salesOf(const PairCase& test) {
    SalesRecipient sales;
    sales.recipient = utf8ToGbk(test.salesName);
    sales.mobile = test.salesMobile;
    OrderList list(SalesColumn::Count);
    // Cells are given by position, so this relies on the sales columns putting order time second
    // and recipient and mobile fifth and sixth.
    const std::string cells[] = {"", test.salesTime, "", "", sales.recipient, sales.mobile};
    const std::string_view views[] = {cells[0], cells[1], cells[2], cells[3], cells[4], cells[5]};
    return SalesRecipient::read(list, list.appendRow(views).id);
}

TEST(OrderMatching, PairingRules) {
    // t1 is one second after t0, the smallest gap that still lets a pair ship.
    const char* t0 = "2024-05-01 10:00:00";
    const char* t1 = "2024-05-01 10:00:01";
    // A two-character name is four GBK bytes, so only two bytes, its first character, are
    // compared; three or four characters (six or eight bytes) compare four, the first two. Mobiles
    // compare the first three and last four digits, so a masked middle passes. Shorter texts are
    // compared whole, and one side empty fails unless both are.
    const PairCase cases[] = {
        {"two characters: the first one", "张三", "13800001111", t0, "张**", "138****1111", "YT1", t1, true,
         true},
        {"two characters: another first one", "张三", "13800001111", t0, "章三", "138****1111", "YT1", t1,
         false, false},
        {"four characters: the first two", "欧阳小明", "13800001111", t0, "欧阳**", "13800001111", "YT1", t1,
         true, true},
        {"four characters: the second differs", "欧阳小明", "13800001111", t0, "欧*小明", "13800001111",
         "YT1", t1, false, false},
        {"three characters: the first two", "王小明", "13800001111", t0, "王小*", "13800001111", "YT1", t1,
         true, true},
        {"three characters: one is not enough", "王小明", "13800001111", t0, "王*明", "13800001111", "YT1",
         t1, false, false},
        {"one character", "张", "13800001111", t0, "张", "13800001111", "YT1", t1, true, true},
        {"one character: a longer purchase name", "张", "13800001111", t0, "张三", "13800001111", "YT1", t1,
         true, true},
        {"one byte: compared whole", "A", "13800001111", t0, "AB", "13800001111", "YT1", t1, false, false},
        {"latin, 4 bytes: 2 compared", "Anna", "13800001111", t0, "An**", "13800001111", "YT1", t1, true,
         true},
        {"latin, 5 bytes: 4 compared", "Annie", "13800001111", t0, "Anna", "13800001111", "YT1", t1, false,
         false},
        {"case counts", "anna", "13800001111", t0, "ANna", "13800001111", "YT1", t1, false, false},
        {"masked middle digits", "张三", "13800001111", t0, "张三", "138****1111", "YT1", t1, true, true},
        {"first three differ", "张三", "13800001111", t0, "张三", "139****1111", "YT1", t1, false, false},
        {"last four differ", "张三", "13800001111", t0, "张三", "138****1112", "YT1", t1, false, false},
        {"both mobiles empty", "张三", "", t0, "张三", "", "YT1", t1, true, true},
        {"sales mobile empty only", "张三", "", t0, "张三", "13800001111", "YT1", t1, false, false},
        {"purchase mobile empty only", "张三", "13800001111", t0, "张三", "", "YT1", t1, false, false},
        {"short mobiles compared whole", "张三", "1234", t0, "张三", "1234", "YT1", t1, true, true},
        {"short mobile: last four of a shorter one", "张三", "1234", t0, "张三", "123", "YT1", t1, false,
         false},
        {"no waybill", "张三", "13800001111", t0, "张三", "13800001111", "", t1, true, false},
        {"same second", "张三", "13800001111", t0, "张三", "13800001111", "YT1", t0, true, false},
        {"purchase before the sale", "张三", "13800001111", t1, "张三", "13800001111", "YT1", t0, true,
         false},
        {"over midnight", "张三", "13800001111", "2024-05-01 23:59:59", "张三", "13800001111", "YT1",
         "2024-05-02 00:00:00", true, true},
        {"other date forms", "张三", "13800001111", "2024/5/1 10:00", "张三", "13800001111", "YT1",
         "2024年05月01日 10时00分01秒", true, true},
        // A sale without a full time would count as the earliest one and pair with every older purchase.
        {"unreadable sales time never pairs", "张三", "13800001111", "soon", "张三", "13800001111", "YT1",
         "0101-01-01 00:00:00", true, false},
        {"empty sales time never pairs", "张三", "13800001111", "", "张三", "13800001111", "YT1", t1, true,
         false},
        {"a sales date without its time never pairs", "张三", "13800001111", "2024-05-01", "张三",
         "13800001111", "YT1", t1, true, false},
        {"a sales time cut off never pairs", "张三", "13800001111", "2024-05-01 1", "张三", "13800001111",
         "YT1", t1, true, false},
        {"a sales time in fourteen digits", "张三", "13800001111", "20240501100000", "张三", "13800001111",
         "YT1", t1, true, true},
        {"unreadable purchase time never pairs", "张三", "13800001111", t0, "张三", "13800001111", "YT1",
         "later", true, false},
        {"both unreadable", "张三", "13800001111", "", "张三", "13800001111", "YT1", "", true, false},
    };
    for (const PairCase& test : cases) {
        SCOPED_TRACE(test.what);
        const SalesRecipient sales = salesOf(test);
        // The purchase time is converted too, since the date forms may contain Chinese date and
        // time marks.
        const std::string name = utf8ToGbk(test.purchaseName);
        const std::string time = utf8ToGbk(test.purchaseTime);
        // The recipient check alone ignores waybill and time, so rows such as no waybill or same
        // second still match here.
        EXPECT_EQ(recipientMatches(sales, name, test.purchaseMobile), test.recipient);
        EXPECT_EQ(isShippablePair(sales, name, test.purchaseMobile, test.purchaseWaybill, time),
                  test.shippable);
    }
}

// Full means a real calendar day plus a time of day. A date alone, a time alone, a cut-off time
// and an impossible day such as 30 February all fail, while surrounding spaces and the
// fourteen-digit form pass.
TEST(OrderMatching, AFullDateTimeHasADayAndATimeOfDay) {
    const std::pair<const char*, bool> cases[] = {
        {"2024-05-01 10:00:00", true},
        {" 2024-05-01 10:00 ", true},
        {"2024/5/1 9:05:07", true},
        {"2024年05月01日 10时00分01秒", true},
        {"20240501100000", true},
        {"2024-05-01", false},
        {"20240501", false},
        {"2024-05-01 1", false},
        {"2024-02-30 10:00:00", false},
        {"10:00:00", false},
        {"", false},
        {"0100-01-01 00:00:00", false}, // what an unreadable time reads as
    };
    for (const auto& [text, full] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(isFullDateTime(utf8ToGbk(text)), full);
    }
}

// Names of up to four GBK bytes compare two bytes and longer ones compare four; the empty name
// also gives two.
TEST(OrderMatching, NamePrefixLengthFromTheSalesName) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"", 2}, {"张", 2}, {"张三", 2}, {"王小明", 4}, {"欧阳小明", 4}, {"Anna", 2}, {"Annie", 4}};
    for (const auto& [name, length] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(namePrefixLength(utf8ToGbk(name)), length);
    }
}

// A candidate needs an empty carrier and a non-empty recipient; a carrier of one space counts as
// filled, so it is not trimmed.
TEST(OrderMatching, ShippingCandidates) {
    const struct {
        const char* carrier;
        const char* recipient;
        bool candidate;
    } cases[] = {{"", "张三", true}, {"圆通速递", "张三", false}, {"", "", false}, {" ", "张三", false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.carrier) + "|" + test.recipient);
        EXPECT_EQ(isShippingCandidate(utf8ToGbk(test.carrier), utf8ToGbk(test.recipient)), test.candidate);
    }
    // The status cells play no part: a row marked shipped by hand, without a carrier, still is one.
    OrderList sales(SalesColumn::Count);
    const RowId row = sales.appendRow().id;
    sales.setCell(row, SalesColumn::Recipient, utf8ToGbk("张三"));
    sales.setCell(row, SalesColumn::Status, utf8ToGbk("已发货"));
    sales.setCell(row, SalesColumn::ShippingResult, utf8ToGbk("发功"));
    // Only the carrier cell decides; filling it ends the row's candidacy.
    EXPECT_TRUE(isShippingCandidate(sales, row));
    sales.setCell(row, SalesColumn::Carrier, utf8ToGbk("圆通速递"));
    EXPECT_FALSE(isShippingCandidate(sales, row));
}

} // namespace
} // namespace dropship
