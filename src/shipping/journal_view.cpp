/*
 * Filters shipping-journal entries and turns them into table cells and CSV text. filterJournal
 * copies the entries that JournalFilter::matches accepts. journalCsv builds one line of cells per
 * entry with journalCells and passes them, with the captions, to tableCsv.
 */
#include "shipping/journal_view.h"

#include "shipping/table_csv.h"
#include "text/gbk.h"

namespace dropship {
namespace {

bool holdsPart(const std::string& text, const std::string& part) {
    // An empty part matches any text, so a filter field left empty accepts every entry.
    return part.empty() || text.find(part) != std::string::npos;
}

} // namespace

bool JournalFilter::matches(const JournalEntry& entry) const {
    // The first ten characters of startedAt are taken as the day. Compared as text, yyyy-MM-dd
    // strings fall in date order, so both bounds are inclusive. A startedAt shorter than ten
    // characters is compared whole.
    const std::string day = entry.startedAt.substr(0, 10);
    return (fromDate.empty() || day >= fromDate) && (toDate.empty() || day <= toDate) &&
           holdsPart(entry.record.orderNumber, orderNumber) && holdsPart(entry.record.waybill, waybill) &&
           (!outcome || entry.outcome == *outcome);
}

std::vector<JournalEntry> filterJournal(const std::vector<JournalEntry>& entries,
                                        const JournalFilter& filter) {
    std::vector<JournalEntry> kept;
    for (const JournalEntry& entry : entries)
        if (filter.matches(entry))
            kept.push_back(entry);
    return kept;
}

const std::vector<std::string>& journalColumnCaptions() {
    static const std::vector<std::string> captions{
        "时间",     "订单号", "收件人",   "采购订单号",     "快递单号",        "快递公司",
        "快递代码", "结果",   "结果时间", "发货页快递单号", "允许再次发货时间"};
    return captions;
}

std::vector<std::string> journalCells(const JournalEntry& entry) {
    const AttemptRecord& r = entry.record;
    // A held pair says why beside its outcome.
    const std::string outcome =
        std::string(outcomeText(entry.outcome)) + (entry.note.empty() ? "" : "：" + entry.note);
    // The outcome text and the note are joined as UTF-8 and converted to GBK together, so this
    // cell is GBK like the record's own fields.
    return {entry.startedAt, r.orderNumber,      r.recipient,     r.purchaseOrder,
            r.waybill,       r.carrier,          r.carrierCode,   utf8ToGbk(outcome),
            entry.endedAt,   entry.seen.waybill, entry.releasedAt};
}

std::string journalCsv(const std::vector<JournalEntry>& entries) {
    std::vector<std::vector<std::string>> lines;
    for (const JournalEntry& entry : entries)
        lines.push_back(journalCells(entry));
    return tableCsv(journalColumnCaptions(), lines);
}

} // namespace dropship
