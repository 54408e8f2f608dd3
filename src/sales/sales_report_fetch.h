#pragma once
// The sales fetch: applies for the marketplace's export of the paid orders that wait for
// shipping, polls the export list until the report is generated, downloads it and merges its
// records into the sales list.

#include <string>

namespace dropship {

struct Endpoints;
class HttpClient;
class JobContext;
class SalesMerge;

// The range is the job's inputs: the texts of the two sales date boxes, read when it started.
// Ends early (no further request, notice, clipboard change or row) when the job is stopped.
// A request that fails, a report that does not come within the polls and a download that is not a
// report fail the run: the reminder and the activity log say which step failed and why. A failed
// poll is repeated by the next one, up to three in a row. The report's records are merged into the
// sales list by order number (see parseSalesReport); merge is the program's merge of the sales
// list, or null for one made for this run.
void fetchSalesReport(const Endpoints& endpoints, HttpClient& http, JobContext& job,
                      SalesMerge* merge = nullptr);

// The apply form for a date range given as the date boxes' texts.
std::string salesExportApplyForm(const std::string& beginText, const std::string& endText);

} // namespace dropship
