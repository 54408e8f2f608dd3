// An order export of any bytes: one row per order of the records that have every field of the
// export, each cell the field the export's layout puts there without its quotes (and, for the phone
// numbers, apostrophes), numbered in order; a later record of an order already in the list writes
// its non-empty cells into that row; a shorter record is counted and left out, and the last one
// among them says the report was cut off; once the job is stopped nothing more is merged.

#include "fuzz_support.h"
#include "jobs/job_gate.h"
#include "jobs/job_list.h"
#include "model/order_columns.h"
#include "model/order_list.h"
#include "sales/sales_merge.h"
#include "sales/sales_report_parser.h"

#include <algorithm>
#include <map>

namespace {

using namespace dropship;

constexpr std::string_view kRecordSeparator{"\"\n=\"", 4};

// The records of the report: the pieces after each separator, a last empty one left out.
std::vector<std::string_view> recordsOf(std::string_view report) {
    std::vector<std::string_view> records;
    std::size_t separator = report.find(kRecordSeparator);
    while (separator != std::string_view::npos) {
        const std::size_t begin = separator + kRecordSeparator.size();
        separator = report.find(kRecordSeparator, begin);
        const std::size_t end = separator == std::string_view::npos ? report.size() : separator;
        if (separator == std::string_view::npos && begin == report.size())
            break;
        records.push_back(report.substr(begin, end - begin));
    }
    return records;
}

std::string without(std::string_view field, std::string_view bytes) {
    std::string out;
    for (const char c : field)
        if (bytes.find(c) == std::string_view::npos)
            out += c;
    return out;
}

std::vector<std::string> expectedRow(std::string_view record, int ordinal) {
    std::vector<std::string_view> fields = fuzz::splitAt(record, ',');
    fields.resize(20);
    const auto plain = [](std::string_view field) { return without(field, std::string_view("\"\0", 2)); };
    std::vector<std::string> row(SalesColumn::Count);
    row[SalesColumn::No] = std::to_string(ordinal);
    row[SalesColumn::OrderNumber] = plain(fields[0]);
    row[SalesColumn::Message] = plain(fields[11]);
    row[SalesColumn::Recipient] = plain(fields[12]);
    row[SalesColumn::Address] = plain(fields[13]);
    // The mobile number, or the phone number when the mobile field holds nothing but quotes and
    // apostrophes.
    const std::string_view phone = without(fields[16], "\"'").empty() ? fields[15] : fields[16];
    row[SalesColumn::Mobile] = without(phone, std::string_view("\"'\0", 3));
    row[SalesColumn::OrderTime] = plain(fields[17]);
    row[SalesColumn::ItemTitle] = plain(fields[19]);
    return row;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dropship::fuzz;
    const std::string_view report(reinterpret_cast<const char*>(data), size);
    OrderList sales(SalesColumn::Count);
    const OrderList purchases(PurchaseColumn::Count);
    SalesMerge merge(sales, purchases);
    JobGate gate;
    JobList list(sales, gate);
    const SalesReportRead read = mergeSalesReportRows(report, list, merge);

    const std::vector<std::string_view> all = recordsOf(report);
    std::vector<std::string_view> whole;
    for (const std::string_view record : all)
        if (splitAt(record, ',').size() >= static_cast<std::size_t>(kSalesReportFields))
            whole.push_back(record);
    // The rows the merge must give: the whole records folded by order number.
    std::vector<std::vector<std::string>> expected;
    std::map<std::string, std::size_t> rowOfOrder;
    for (const std::string_view record : whole) {
        std::vector<std::string> row = expectedRow(record, static_cast<int>(expected.size()) + 1);
        const std::string number = row[SalesColumn::OrderNumber];
        const auto known = number.empty() ? rowOfOrder.end() : rowOfOrder.find(number);
        if (known == rowOfOrder.end()) {
            if (!number.empty())
                rowOfOrder.emplace(number, expected.size());
            expected.push_back(std::move(row));
            continue;
        }
        for (int column = SalesColumn::No + 1; column < SalesColumn::Count; ++column)
            if (!row[static_cast<std::size_t>(column)].empty())
                expected[known->second][static_cast<std::size_t>(column)] =
                    row[static_cast<std::size_t>(column)];
    }
    check(read.merged.appended == sales.rowCount(), "the parser reported another count than it appended");
    check(read.records == static_cast<int>(all.size()), "every record counted");
    check(read.merged.merged() == static_cast<int>(whole.size()), "every whole record merged",
          std::to_string(read.merged.merged()) + " merged for " + std::to_string(whole.size()) +
              " whole records");
    check(sales.rowCount() == static_cast<int>(expected.size()), "one row per order of the whole records",
          std::to_string(sales.rowCount()) + " rows for " + std::to_string(expected.size()) + " orders");
    check(read.shortRecords == static_cast<int>(all.size() - whole.size()), "every short record counted");
    check(read.lastRecordShort == (!all.empty() && splitAt(all.back(), ',').size() <
                                                       static_cast<std::size_t>(kSalesReportFields)),
          "a short last record is told");
    for (int row = 0; row < sales.rowCount(); ++row)
        check(sales.rowCells(row) == expected[static_cast<std::size_t>(row)],
              "a row differs from its records", sales.cell(row, SalesColumn::OrderNumber));

    gate.requestStop();
    check(mergeSalesReportRows(report, list, merge).merged.merged() == 0 &&
              sales.rowCount() == read.merged.appended,
          "rows were merged after the stop");
    return 0;
}
