/*
 * Tests the scan that offers one sales row's matching purchase rows to a shipper callback, one
 * pair at a time. Each parameterised test runs twice through the bool parameter: once on the
 * indexed scan and once on the row-by-row one. Helpers append rows with names converted to GBK, as
 * the lists hold them. A recorder shipper logs every pair it is offered and returns a fixed
 * answer, so the attempts vector shows which pairs were tried and in what order. A random run then
 * drives whole batches while the shipper edits both lists, and requires both scans to make the
 * same attempts and leave the same lists.
 */
#include "model/order_columns.h"
#include "shipping/matching_scan.h"
#include "shipping/order_matching.h"
#include "shipping/purchase_index.h"
#include "text/gbk.h"

#include <gtest/gtest.h>
#include <random>

namespace dropship {
namespace {

// One purchase row to append; the carrier has a default so most cases need not give one, and the
// helper converts it to GBK like the name.
struct Purchase {
    const char* name; // UTF-8
    const char* mobile;
    const char* waybill;
    const char* time;
    const char* carrier = "圆通速递";
};

// Fills only the order number, recipient, mobile and order time of a new sales row; the default
// time lies before the purchase times the tests use, except where a test repeats it on purpose.
RowId addSale(OrderList& sales, const char* orderNumber, const char* name, const char* mobile,
              const char* time = "2024-05-01 10:00:00") {
    const RowId row = sales.appendRow().id;
    sales.setCell(row, SalesColumn::OrderNumber, orderNumber);
    // Stored as GBK bytes, so every name comparison in the scan works on the bytes the list holds,
    // not on UTF-8.
    sales.setCell(row, SalesColumn::Recipient, utf8ToGbk(name));
    sales.setCell(row, SalesColumn::Mobile, mobile);
    sales.setCell(row, SalesColumn::OrderTime, time);
    return row;
}

RowId addPurchase(OrderList& purchases, const Purchase& p) {
    const RowId row = purchases.appendRow().id;
    purchases.setCell(row, PurchaseColumn::Recipient, utf8ToGbk(p.name));
    purchases.setCell(row, PurchaseColumn::Mobile, p.mobile);
    purchases.setCell(row, PurchaseColumn::WaybillNumber, p.waybill);
    purchases.setCell(row, PurchaseColumn::OrderTime, p.time);
    purchases.setCell(row, PurchaseColumn::Carrier, utf8ToGbk(p.carrier));
    return row;
}

// Copies of what the shipper was offered; the defaulted equality lets a whole sequence of attempts
// be compared in one EXPECT_EQ.
struct Attempt {
    RowId sales;
    RowId purchase;
    std::string orderNumber;
    std::string waybill;
    std::string carrier;
    bool operator==(const Attempt&) const = default;
};

class MatchingScanTest : public ::testing::TestWithParam<bool> {
  protected:
    // The scan under test: the indexed one, or the row-by-row reference.
    ScanResult scan(RowId salesRow, const PairShipper& ship) {
        // True selects the indexed scan, false the row-by-row reference; both must give the same
        // results for every test below.
        if (GetParam()) {
            // Built from the purchase list as it stands when scan is called, so rows added earlier
            // in the test are already in it.
            PurchaseIndex index(purchases);
            return shipMatchingPurchases(sales, purchases, salesRow, index, ship);
        }
        return shipMatchingPurchasesLinear(sales, purchases, salesRow, ship);
    }
    // Returns a shipper that records each pair into attempts and answers the same result every
    // time; it captures this, so it must not outlive the fixture.
    PairShipper recorder(ShipResult answer) {
        return [this, answer](const ShippingPair& pair) {
            attempts.push_back({pair.sales, pair.purchase, pair.orderNumber, pair.waybill, pair.carrier});
            return answer;
        };
    }

    OrderList sales{SalesColumn::Count};
    OrderList purchases{PurchaseColumn::Count};
    std::vector<Attempt> attempts;
};

// Row a matches through a masked name and mobile whose compared bytes agree, and row c has the
// same name and a mobile sharing the first three and last four digits. The second row has another
// name, and the last one has no waybill. Every attempt fails, so the scan goes on and tries a then
// c in list order, and still reports a pair found.
TEST_P(MatchingScanTest, EveryPairInListOrderAfterFailedAttempts) {
    const RowId sale = addSale(sales, "1001", "张三", "13800001111");
    const RowId a = addPurchase(purchases, {"张*", "138****1111", "YT1", "2024-05-02 09:00:00"});
    addPurchase(purchases, {"李四", "13800001111", "YT2", "2024-05-02 09:00:00"});
    const RowId c = addPurchase(purchases, {"张三", "13899991111", "ZT3", "2024-05-03 09:00:00", "中通快递"});
    addPurchase(purchases, {"张三", "13800001111", "", "2024-05-03 09:00:00"});
    const ScanResult result = scan(sale, recorder(ShipResult::Failed));
    EXPECT_TRUE(result.pairFound);
    EXPECT_FALSE(result.jobEnded);
    // The carrier arrives as the GBK text of the purchase's carrier cell, so each attempt carries
    // its own row's carrier.
    const std::vector<Attempt> expected{{sale, a, "1001", "YT1", utf8ToGbk("圆通速递")},
                                        {sale, c, "1001", "ZT3", utf8ToGbk("中通快递")}};
    EXPECT_EQ(attempts, expected);
}

// Once the first pair ships, the identical second purchase is not offered for the same sale.
TEST_P(MatchingScanTest, AShippedOrderIsNotShippedAgain) {
    const RowId sale = addSale(sales, "1001", "张三", "13800001111");
    const RowId a = addPurchase(purchases, {"张三", "13800001111", "YT1", "2024-05-02 09:00:00"});
    addPurchase(purchases, {"张三", "13800001111", "YT2", "2024-05-02 09:00:00"});
    EXPECT_TRUE(scan(sale, recorder(ShipResult::Shipped)).pairFound);
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].purchase, a);
}

TEST_P(MatchingScanTest, AnUnknownCarrierGoesOnToTheNextPair) {
    const RowId sale = addSale(sales, "1001", "张三", "13800001111");
    addPurchase(purchases, {"张三", "13800001111", "YT1", "2024-05-02 09:00:00", "某某快递"});
    addPurchase(purchases, {"张三", "13800001111", "YT2", "2024-05-02 09:00:00"});
    // NotAttempted does not stop the scan, so the second purchase is still tried after the first.
    EXPECT_TRUE(scan(sale, recorder(ShipResult::NotAttempted)).pairFound);
    EXPECT_EQ(attempts.size(), 2u);
}

// A JobEnded answer stops the scan after the first attempt and is passed back in the result.
TEST_P(MatchingScanTest, AnEndedJobEndsTheScan) {
    const RowId sale = addSale(sales, "1001", "张三", "13800001111");
    addPurchase(purchases, {"张三", "13800001111", "YT1", "2024-05-02 09:00:00"});
    addPurchase(purchases, {"张三", "13800001111", "YT2", "2024-05-02 09:00:00"});
    const ScanResult result = scan(sale, recorder(ShipResult::JobEnded));
    EXPECT_TRUE(result.jobEnded);
    EXPECT_EQ(attempts.size(), 1u);
}

TEST_P(MatchingScanTest, NoPair) {
    const RowId sale = addSale(sales, "1001", "张三", "13800001111");
    // A purchase at the very second of the sale is not later than it, so it cannot ship.
    addPurchase(purchases, {"张三", "13800001111", "YT1", "2024-05-01 10:00:00"}); // same second
    EXPECT_FALSE(scan(sale, recorder(ShipResult::Failed)).pairFound);
    EXPECT_TRUE(attempts.empty());
}

TEST_P(MatchingScanTest, RowsChangedDuringTheScan) {
    const RowId sale = addSale(sales, "1001", "张三", "13800001111");
    const RowId first = addPurchase(purchases, {"张三", "13800001111", "YT1", "2024-05-02 09:00:00"});
    const RowId blank = addPurchase(purchases, {"", "", "", "2024-05-02 09:00:00"});
    const RowId noWaybill = addPurchase(purchases, {"张三", "13800001111", "", "2024-05-02 09:00:00"});
    // Stays 0 until the shipper appends a row during its first attempt.
    RowId appended = 0;
    const PairShipper ship = [&](const ShippingPair& pair) {
        attempts.push_back({pair.sales, pair.purchase, pair.orderNumber, pair.waybill, pair.carrier});
        if (pair.purchase == first) {
            // Another job fills rows ahead of the scan and appends one: the filled rows pair in this
            // scan, the appended one does not (the purchase count was read when the scan began).
            purchases.setCell(blank, PurchaseColumn::Recipient, utf8ToGbk("张三"));
            purchases.setCell(blank, PurchaseColumn::Mobile, "13800001111");
            purchases.setCell(blank, PurchaseColumn::WaybillNumber, "YT2");
            purchases.setCell(noWaybill, PurchaseColumn::WaybillNumber, "YT3");
            appended = addPurchase(purchases, {"张三", "13800001111", "YT4", "2024-05-02 09:00:00"});
        }
        return ShipResult::Failed;
    };
    scan(sale, ship);
    // The first row plus the two rows filled after the scan began; the YT2 waybill shows the cells
    // are read when the scan reaches the row, not when it starts.
    ASSERT_EQ(attempts.size(), 3u);
    EXPECT_EQ(attempts[1].purchase, blank);
    EXPECT_EQ(attempts[1].waybill, "YT2");
    EXPECT_EQ(attempts[2].purchase, noWaybill);
    attempts.clear();
    scan(sale, recorder(ShipResult::Failed));
    // A new scan reads the grown count, so it tries all four rows and ends with the appended one.
    EXPECT_EQ(attempts.size(), 4u);
    EXPECT_EQ(attempts.back().purchase, appended);
}

// The user deletes purchases and takes the deletion back (undo) while a batch runs: the index
// forgets them and then finds them again.
TEST(PurchaseIndexFollowsUndo, RowsPutBackAreCandidatesAgain) {
    OrderList sales{SalesColumn::Count};
    OrderList purchases{PurchaseColumn::Count};
    const RowId sale = addSale(sales, "1001", "张三", "13800001111");
    const RowId one = addPurchase(purchases, {"张三", "13800001111", "YT1", "2024-05-02 09:00:00"});
    const RowId two = addPurchase(purchases, {"张三", "13800001111", "YT2", "2024-05-02 09:00:00"});
    PurchaseIndex index(purchases);
    // Read from the sales row, so the index is asked about the key that row gives.
    const SalesRecipient recipient = SalesRecipient::read(sales, sale);
    // Taking row one and then everything else leaves the list empty; the refresh must drop both
    // rows from the group.
    TakenRows single = purchases.takeRow(one);
    TakenRows all = purchases.takeAll();
    const auto rowsOfGroup = [&] {
        std::vector<RowId> rows;
        for (const PurchaseIndex::Entry& entry : index.group(recipient))
            rows.push_back(entry.row);
        return rows;
    };
    index.refresh();
    EXPECT_TRUE(rowsOfGroup().empty());
    // Restored in the reverse order of taking, as undo would do; the group must still list the
    // rows in list order.
    purchases.restoreRows(std::move(all));
    purchases.restoreRows(std::move(single));
    index.refresh();
    EXPECT_EQ(rowsOfGroup(), (std::vector<RowId>{one, two})); // in list order
}

// Names each instance so a failure shows which scan produced it.
INSTANTIATE_TEST_SUITE_P(IndexedAndRowByRow, MatchingScanTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Indexed" : "RowByRow"; });

// A whole run over random lists, with shipping replaced by a recorder that changes both lists as
// other jobs and the user might (rows appended, cells filled and emptied, rows deleted, the
// carrier written on success): the indexed scan makes exactly the attempts the row-by-row scan makes.
class RandomRun {
  public:
    // Same seed, same 400 purchases and 300 sales, so two runs built from one seed start from
    // equal lists.
    explicit RandomRun(unsigned seed) : m_seed(seed) {
        std::mt19937 random(seed);
        for (int i = 0; i < 400; ++i)
            appendPurchase(random);
        for (int i = 0; i < 300; ++i) {
            const RowId row = sales.appendRow().id;
            // Order numbers 1000 to 1299 are unique, so every attempt names its sale
            // unambiguously.
            sales.setCell(row, SalesColumn::OrderNumber, std::to_string(1000 + i));
            sales.setCell(row, SalesColumn::Recipient, name(random));
            sales.setCell(row, SalesColumn::Mobile, mobile(random));
            sales.setCell(row, SalesColumn::OrderTime, time(random));
        }
    }

    std::vector<Attempt> run(bool indexed) {
        // Its own stream, seeded apart from construction (seed 1 gives 8), draws once per attempt
        // for the change and outcome. While both scans make the same attempts they make the same
        // edits, and one extra or missing attempt shifts every later edit.
        std::mt19937 random(m_seed * 7 + 1);
        std::vector<Attempt> attempts;
        const PairShipper ship = [&](const ShippingPair& pair) {
            attempts.push_back({pair.sales, pair.purchase, pair.orderNumber, pair.waybill, pair.carrier});
            change(random);
            // One attempt in four counts as shipped and writes the carrier into the sales row,
            // which ends that row's candidacy as the order matching tests expect of a filled
            // carrier.
            const auto outcome = random() % 4;
            if (outcome == 0)
                sales.setCell(pair.sales, SalesColumn::Carrier, pair.carrier);
            return outcome == 0 ? ShipResult::Shipped : ShipResult::Failed;
        };
        // A single index serves the whole batch even though the shipper keeps changing the
        // purchase list under it.
        PurchaseIndex index(purchases);
        for (int row = 0; row < sales.rowCount(); ++row) {
            const RowId id = sales.rowId(row);
            // Skips rows that already have a carrier or lack a recipient, so a sale shipped
            // earlier in the run is not scanned again.
            if (!isShippingCandidate(sales, id))
                continue;
            if (indexed)
                shipMatchingPurchases(sales, purchases, id, index, ship);
            else
                shipMatchingPurchasesLinear(sales, purchases, id, ship);
        }
        return attempts;
    }

    OrderList sales{SalesColumn::Count};
    OrderList purchases{PurchaseColumn::Count};

  private:
    static std::string name(std::mt19937& random) {
        // Exact, masked, prefix-sharing, one-byte and empty names, so the recipient rules meet
        // their edge cases often.
        static const char* names[] = {"张三", "张*", "张三丰", "张三*", "李四", "欧阳小明", "欧阳*", "A", ""};
        return utf8ToGbk(names[random() % std::size(names)]);
    }
    static std::string mobile(std::mt19937& random) {
        // Masked, differing in the first three or last four digits, empty and too short, so
        // mobiles match and fail in every way.
        static const char* mobiles[] = {"13800001111", "138****1111", "13900001111", "13800002222", "",
                                        "111"};
        return mobiles[random() % std::size(mobiles)];
    }
    static std::string time(std::mt19937& random) {
        // One second apart, a later day, and an unreadable text that must never pair.
        static const char* times[] = {"2024-05-01 10:00:00", "2024-05-01 10:00:01", "2024-05-02 08:00:00",
                                      "?"};
        return times[random() % std::size(times)];
    }
    void appendPurchase(std::mt19937& random) {
        const RowId row = purchases.appendRow().id;
        purchases.setCell(row, PurchaseColumn::Recipient, name(random));
        purchases.setCell(row, PurchaseColumn::Mobile, mobile(random));
        // About two rows in three get a waybill named after the row id; the rest cannot ship.
        purchases.setCell(row, PurchaseColumn::WaybillNumber, random() % 3 ? "W" + std::to_string(row) : "");
        purchases.setCell(row, PurchaseColumn::OrderTime, time(random));
        // A per-row carrier lets the recorded attempts show which row's carrier was passed.
        purchases.setCell(row, PurchaseColumn::Carrier, "C" + std::to_string(row));
    }
    // One random edit per attempt; on an empty list it can only append.
    void change(std::mt19937& random) {
        const int rows = purchases.rowCount();
        if (rows == 0)
            return appendPurchase(random);
        // A row position below the current count, so every edit names an existing row.
        const int row = static_cast<int>(random() % static_cast<unsigned>(rows));
        switch (random() % 6) {
        case 0:
            appendPurchase(random);
            break;
        case 1:
            purchases.setCell(row, PurchaseColumn::Recipient, name(random));
            break;
        case 2:
            purchases.setCell(row, PurchaseColumn::Mobile, mobile(random));
            break;
        case 3:
            purchases.setCell(row, PurchaseColumn::WaybillNumber,
                              random() % 2 ? "X" + std::to_string(row) : "");
            break;
        case 4:
            purchases.removeRow(row);
            break;
        default:
            purchases.setCell(row, PurchaseColumn::OrderTime, time(random));
            break;
        }
    }

    unsigned m_seed;
};

// Twenty seeds; each compares the attempts and both lists' final contents, since the shipper's
// edits depend on the attempt order.
TEST(MatchingScan, IndexedRunMakesTheRowByRowAttempts) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        RandomRun indexed(seed);
        RandomRun rowByRow(seed);
        const std::vector<Attempt> expected = rowByRow.run(false);
        EXPECT_GT(expected.size(), 50u); // the lists are built to pair often
        EXPECT_EQ(indexed.run(true), expected);
        // Equal final lists show both runs made the same edits and the same carrier writes.
        EXPECT_EQ(indexed.purchases.snapshot(), rowByRow.purchases.snapshot());
        EXPECT_EQ(indexed.sales.snapshot(), rowByRow.sales.snapshot());
    }
}

// The match ignores waybill and time, so the earliest matching purchase wins: the masked row
// without a waybill and with an older time is found ahead of the later exact one.
TEST(MatchingScan, FirstRecipientMatch) {
    OrderList sales(SalesColumn::Count);
    OrderList purchases(PurchaseColumn::Count);
    const RowId sale = addSale(sales, "1001", "张三", "13800001111", "2024-05-03 10:00:00");
    const RowId stranger = addSale(sales, "1002", "王五", "13700001111");
    addPurchase(purchases, {"李四", "13800001111", "YT1", "2024-05-04 09:00:00"});
    // Neither a waybill number nor a later time is needed.
    addPurchase(purchases, {"张*", "138****1111", "", "2024-05-01 09:00:00"});
    addPurchase(purchases, {"张三", "13800001111", "YT3", "2024-05-04 09:00:00"});
    addPurchase(purchases, {"", "", "YT4", "2024-05-04 09:00:00"});
    EXPECT_EQ(firstRecipientMatch(sales, purchases, sale), 1);
    // A sale whose name matches no purchase gives no result rather than a row.
    EXPECT_EQ(firstRecipientMatch(sales, purchases, stranger), std::nullopt);
    // No sales row: empty cells, which only a purchase without recipient and mobile matches.
    EXPECT_EQ(firstRecipientMatch(sales, purchases, 0), 3);
}

} // namespace
} // namespace dropship
