#pragma once
// Reads the marketplace's order export into rows of the sales list. The export is not read as
// general CSV: every record after the header line starts with ="  and the record before it ends
// with a quote, so the text is cut at quote, line feed, equals sign, quote; a record is cut at
// every comma (quotes do not protect commas, so a comma inside a title shifts the later fields).

#include <string_view>

namespace dropship {

class JobContext;
class JobList;

// The fields the export writes for every order; a record with fewer lacks some of them.
inline constexpr int kSalesReportFields = 37;

struct SalesReportRead {
    int records = 0;  // records after the header line
    int appended = 0; // rows appended
    // Records with fewer than kSalesReportFields fields, not appended: a row made of them would
    // miss its order time or its recipient, and could be paired or shipped wrongly.
    int shortRecords = 0;
    bool lastRecordShort = false; // the last record is one of them: the report was cut off
};

// Appends one row per whole record (never updates or de-duplicates); stops appending as soon as
// the job is stopped.
SalesReportRead appendSalesReportRows(std::string_view reportText, JobList& sales);

// appendSalesReportRows, then, unless the job was stopped, the reminder: "提取完成" when every
// record became a row; otherwise the job counts the failures and the reminder says how many
// records were left out and why. A report without any record fails the run as a whole.
void parseSalesReport(std::string_view reportText, JobContext& job);

} // namespace dropship
