// The journal window's filter and its CSV export, on entries made here.

#include "shipping/journal_view.h"
#include "text/gbk.h"

#include <gtest/gtest.h>

namespace dropship::test {
namespace {

// Builds an entry whose recipient and carrier are stored GBK-encoded and whose purchase order is
// "P" followed by the order number.
JournalEntry entry(long long id, const char* started, const char* order, const char* waybill,
                   AttemptOutcome outcome) {
    JournalEntry made;
    made.id = id;
    made.record = {order, utf8ToGbk("张三"), "P" + std::string(order), waybill, utf8ToGbk("圆通速递"), "YTO"};
    made.startedAt = started;
    made.outcome = outcome;
    return made;
}

// The time stamps sit at day edges (23:59:59 and 00:00:00) so that the date cases below can show
// both bounds are inclusive.
const std::vector<JournalEntry> kEntries{
    entry(1, "2026-12-01 09:00:00", "1001", "YT100", AttemptOutcome::Shipped),
    entry(2, "2026-12-02 23:59:59", "1002", "ZT200", AttemptOutcome::Failed),
    entry(3, "2026-12-03 00:00:00", "2001", "YT300", AttemptOutcome::StoppedAfterSubmit),
};

// "100" matches 1001 and 1002 but not 2001. In the last case, only entry 1 falls on 12-01, and its
// waybill YT100 lacks "ZT", so nothing is kept.
TEST(JournalFilter, EachFieldNarrowsTheAttemptsShown) {
    const struct {
        const char* what;
        JournalFilter filter;
        std::vector<long long> ids;
    } cases[] = {
        {"no filter", {}, {1, 2, 3}},
        {"from a day, that day included", {"2026-12-02", "", "", "", std::nullopt}, {2, 3}},
        {"to a day, that day included", {"", "2026-12-02", "", "", std::nullopt}, {1, 2}},
        {"one day", {"2026-12-02", "2026-12-02", "", "", std::nullopt}, {2}},
        {"part of the order number", {"", "", "100", "", std::nullopt}, {1, 2}},
        {"part of the waybill", {"", "", "", "YT", std::nullopt}, {1, 3}},
        {"outcome", {"", "", "", "", AttemptOutcome::StoppedAfterSubmit}, {3}},
        {"all at once, nothing left", {"2026-12-01", "2026-12-01", "1001", "ZT", std::nullopt}, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        std::vector<long long> ids;
        for (const JournalEntry& kept : filterJournal(kEntries, test.filter))
            ids.push_back(kept.id);
        EXPECT_EQ(ids, test.ids);
    }
}

TEST(JournalCsv, QuotedGbkLinesWithACaptionLine) {
    std::vector<JournalEntry> entries{kEntries[0]};
    // The quote in the waybill must come out doubled as "Y""T". The order number is written as
    // ="1001" so that it stays text.
    entries[0].record.waybill = "Y\"T";
    entries[0].endedAt = "2026-12-01 09:00:04";
    entries[0].seen.waybill = "SF1";
    entries[0].releasedAt = "2026-12-02 08:00:00";
    const std::string csv = journalCsv(entries);
    // The output is GBK, so it is decoded before being compared. Each line ends with CRLF.
    EXPECT_EQ(gbkToUtf8(csv),
              "\"时间\",\"订单号\",\"收件人\",\"采购订单号\",\"快递单号\",\"快递公司\",\"快递代码\",\"结果\","
              "\"结果时间\",\"发货页快递单号\",\"允许再次发货时间\"\r\n"
              "\"2026-12-01 09:00:00\",=\"1001\",\"张三\",\"P1001\",\"Y\"\"T\",\"圆通速递\",\"YTO\","
              "\"提交后确认已发货\",\"2026-12-01 09:00:04\",\"SF1\",\"2026-12-02 08:00:00\"\r\n");
    // An empty list still yields the caption line, so its first CRLF falls at the same offset.
    EXPECT_EQ(journalCsv({}).find("\r\n"), csv.find("\r\n")); // the caption line alone
}

} // namespace
} // namespace dropship::test
