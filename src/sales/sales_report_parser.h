#pragma once
// Reads the marketplace's order export into rows of the sales list. The export is not read as
// general CSV: every record after the header line starts with ="  and the record before it ends
// with a quote, so the text is cut at quote, line feed, equals sign, quote; a record is cut at
// every comma (quotes do not protect commas, so a comma inside a title shifts the later fields).

#include "jobs/list_merge.h"

#include <functional>
#include <string>
#include <string_view>

namespace dropship {

class JobContext;
class JobList;
class SalesMerge;

// The fields the export writes for every order; a record with fewer lacks some of them.
inline constexpr int kSalesReportFields = 37;

struct SalesReportRead {
    int records = 0;    // records after the header line
    MergeCounts merged; // whole records merged into the list: appended, updated, unchanged
    // Records with fewer than kSalesReportFields fields, not merged: a row made of them would
    // miss its order time or its recipient, and could be paired or shipped wrongly.
    int shortRecords = 0;
    bool lastRecordShort = false; // the last record is one of them: the report was cut off
};

// Merges every whole record into the sales list by its order number (see SalesMerge): new orders
// are appended in the report's order, NO numbered, known ones updated. Each record is one step of
// the job's gate: a stop ends the merge between two records. The merge's activity lines go to log.
SalesReportRead mergeSalesReportRows(std::string_view reportText, JobList& sales, SalesMerge& merge,
                                     const std::function<void(std::string)>& log = {});

// mergeSalesReportRows, then, unless the job was stopped, an activity line and the reminder with
// the counts ("提取完成：新增 N 行，更新 M 行，未变 K 行") when every record was merged; otherwise
// the job counts the failures and the reminder says how many records were left out and why. A
// report without any record fails the run as a whole. Without a merge, one is made for this run
// from the list as it is.
void parseSalesReport(std::string_view reportText, JobContext& job, SalesMerge* merge = nullptr);

} // namespace dropship
