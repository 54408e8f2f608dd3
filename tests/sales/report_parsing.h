#pragma once
// The order export reader run as the sales fetch runs it, on in-memory GBK reports: each parse
// with a job of its own over the same two lists, its reminders and activity lines kept.

#include "jobs/job_activity.h"
#include "jobs/job_context.h"
#include "jobs/scaled_pacer.h"
#include "model/order_columns.h"
#include "model/order_list.h"
#include "recording_notices.h"
#include "report_text.h"
#include "sales/sales_merge.h"
#include "sales/sales_report_parser.h"
#include "text/gbk.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace dropship::test {

struct Parsed {
    std::vector<std::vector<std::string>> rows; // UTF-8
    std::vector<std::string> reminders;
    std::vector<std::string> activity; // the job's lines, notices left out
    JobOutcome outcome = JobOutcome::Done;
    int failures = 0;
};

class SalesReportParser : public ::testing::Test {
  protected:
    Parsed parse(const std::string& gbkReport) {
        const std::size_t remindersBefore = notices.reminders().size();
        CollectingActivity lines;
        JobContext job(
            gate, notices, pacer, purchases, sales, {}, [] {}, &lines);
        parseSalesReport(gbkReport, job, merge.get());
        Parsed parsed;
        for (const CollectingActivity::Line& line : lines.activityLines())
            if (!line.text.starts_with("友情提醒："))
                parsed.activity.push_back(line.text);
        parsed.outcome = job.outcome();
        parsed.failures = job.failures();
        for (const auto& row : sales.snapshot()) {
            std::vector<std::string> utf8;
            for (const std::string& cell : row)
                utf8.push_back(gbkToUtf8(cell));
            parsed.rows.push_back(utf8);
        }
        const std::vector<std::string> reminders = notices.reminders();
        parsed.reminders.assign(reminders.begin() + static_cast<std::ptrdiff_t>(remindersBefore),
                                reminders.end());
        return parsed;
    }

    OrderList purchases{PurchaseColumn::Count};
    OrderList sales{SalesColumn::Count};
    // The program's merge, kept from one parse to the next; null: each parse makes its own.
    std::unique_ptr<SalesMerge> merge;
    RecordingNotices notices;
    ScaledPacer pacer{0.0};
    JobGate gate;
};

} // namespace dropship::test
