#include "sales/sales_report_parser.h"

#include "jobs/job_context.h"
#include "jobs/job_gate.h"
#include "jobs/job_list.h"
#include "jobs/job_services.h"
#include "model/order_columns.h"
#include "model/order_list.h"
#include "sales/sales_merge.h"
#include "text/gbk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

namespace dropship {
namespace {

// Quote, line feed, equals sign, quote. None of these bytes can be the second byte of a GBK
// character, so a plain byte search finds exactly the separators a character-wise search would.
constexpr std::string_view kRecordSeparator{"\"\n=\"", 4};

// Fields 0 to 19 feed the row; the rest of a record (up to field 36) is only counted.
constexpr std::size_t kFieldsUsed = 20;
enum Field : std::size_t {
    OrderNumber = 0,
    Message = 11,
    Recipient = 12,
    Address = 13,
    Phone = 15,
    Mobile = 16,
    OrderTime = 17,
    ItemTitle = 19,
};

using RecordFields = std::array<std::string_view, kFieldsUsed>;

// Cuts the first kFieldsUsed fields out of a record; false when the record has fewer fields than
// the export writes (the rest is only counted).
bool splitFields(std::string_view record, RecordFields& fields) {
    fields = {};
    const char* begin = record.data();
    const char* const end = begin + record.size();
    int commas = 0;
    for (std::size_t i = 0; i < kFieldsUsed; ++i, ++commas) {
        const auto* comma = static_cast<const char*>(std::memchr(begin, ',', end - begin));
        if (comma == nullptr) {
            fields[i] = std::string_view(begin, end - begin);
            return false;
        }
        fields[i] = std::string_view(begin, comma - begin);
        begin = comma + 1;
    }
    for (; commas < kSalesReportFields - 1; ++commas) {
        begin = static_cast<const char*>(std::memchr(begin, ',', end - begin));
        if (begin == nullptr)
            return false;
        ++begin;
    }
    return true;
}

// Double quotes go from every field; the two phone fields also lose the apostrophes the export
// puts before numbers so that a spreadsheet keeps them as text. Most fields hold nothing to
// remove: those are used as they stand, the others are cleaned into buffer.
std::string_view cleanField(std::string_view field, std::string& buffer, bool dropApostrophes = false) {
    const auto unwanted = [dropApostrophes](char c) { return c == '"' || (dropApostrophes && c == '\''); };
    if (std::none_of(field.begin(), field.end(), unwanted))
        return field;
    buffer.clear();
    for (const char c : field) {
        if (!unwanted(c))
            buffer.push_back(c);
    }
    return buffer;
}

// Cleans the fields that feed a row and merges it, numbered when it is appended, in one step of
// the list.
class RecordWriter {
  public:
    bool merge(const RecordFields& fields, JobList& sales, SalesMerge& merge, MergeCounts& counts,
               const std::function<void(std::string)>& log) {
        std::array<std::string_view, SalesColumn::Count> cells{};
        cells[SalesColumn::OrderTime] = cleanField(fields[OrderTime], m_buffers[0]);
        cells[SalesColumn::OrderNumber] = cleanField(fields[OrderNumber], m_buffers[1]);
        cells[SalesColumn::ItemTitle] = cleanField(fields[ItemTitle], m_buffers[2]);
        cells[SalesColumn::Recipient] = cleanField(fields[Recipient], m_buffers[3]);
        cells[SalesColumn::Mobile] = cleanField(fields[Mobile], m_buffers[4], true);
        if (cells[SalesColumn::Mobile].empty())
            cells[SalesColumn::Mobile] = cleanField(fields[Phone], m_buffers[4], true);
        cells[SalesColumn::Address] = cleanField(fields[Address], m_buffers[5]);
        cells[SalesColumn::Message] = cleanField(fields[Message], m_buffers[6]);
        return merge.merge(
            sales, cells, counts, log ? log : [](std::string) {});
    }

  private:
    std::array<std::string, 7> m_buffers;
};

} // namespace

SalesReportRead mergeSalesReportRows(std::string_view reportText, JobList& sales, SalesMerge& merge,
                                     const std::function<void(std::string)>& log) {
    const char* const end = reportText.data() + reportText.size();
    const auto nextSeparator = [end](const char* from) {
        return static_cast<const char*>(
            memmem(from, end - from, kRecordSeparator.data(), kRecordSeparator.size()));
    };
    // The piece before the first separator is the header line.
    const char* separator = reportText.empty() ? nullptr : nextSeparator(reportText.data());
    SalesReportRead read;
    RecordWriter writer;
    RecordFields fields;
    while (separator != nullptr) {
        const char* recordBegin = separator + kRecordSeparator.size();
        separator = nextSeparator(recordBegin);
        const char* recordEnd = separator != nullptr ? separator : end;
        // A separator at the very end of the text leaves no record behind it.
        if (separator == nullptr && recordBegin == end)
            break;
        ++read.records;
        if (!splitFields(std::string_view(recordBegin, recordEnd - recordBegin), fields)) {
            ++read.shortRecords;
            read.lastRecordShort = separator == nullptr;
            continue;
        }
        // One record is one effect: a stop never leaves a half-filled row.
        if (!writer.merge(fields, sales, merge, read.merged, log))
            break;
    }
    return read;
}

void parseSalesReport(std::string_view reportText, JobContext& job, SalesMerge* merge) {
    std::optional<SalesMerge> ownMerge;
    if (merge == nullptr)
        merge = &ownMerge.emplace(job.sales().list(), job.purchases().list());
    const SalesReportRead read = mergeSalesReportRows(
        reportText, job.sales(), *merge, [&job](std::string line) { job.activity(std::move(line)); });
    if (job.stopRequested())
        return;
    if (read.records == 0) {
        job.failure("订单报表中没有订单记录：下载的内容不是订单报表");
        job.setOutcome(JobOutcome::Failed);
        job.reminder(utf8ToGbk("提取失败：下载的订单报表中没有订单记录，没有新增任何行"));
        return;
    }
    // Every notice is also a line of the activity log: the counts are there too.
    const std::string counts = read.merged.text();
    if (read.shortRecords == 0) {
        // Shown only while the job has not been stopped; in an unattended run it goes to the log.
        job.reminder(utf8ToGbk("提取完成：" + counts));
        return;
    }
    const int cutOff = read.lastRecordShort ? 1 : 0;
    const std::string fields = "（应有 " + std::to_string(kSalesReportFields) + " 个字段）";
    std::string why;
    if (read.shortRecords > cutOff) {
        job.failure(std::to_string(read.shortRecords - cutOff) + " 条订单记录缺少字段" + fields +
                    "，没有加入");
        why = std::to_string(read.shortRecords - cutOff) + " 条记录缺少字段" + fields;
    }
    if (cutOff) {
        job.failure("回答不完整：订单报表在最后一条记录中断开，这条记录没有加入");
        why += std::string(why.empty() ? "" : "，") + "报表在最后一条记录中断开（回答不完整）";
    }
    const std::string dropped = std::to_string(read.shortRecords) + " 条没有加入：" + why;
    if (read.merged.merged() == 0) {
        job.setOutcome(JobOutcome::Failed);
        job.reminder(utf8ToGbk("提取失败：没有新增任何行，订单记录 " + dropped));
        return;
    }
    job.reminder(utf8ToGbk("提取结束，有失败：" + counts + "；订单记录 " + dropped));
}

} // namespace dropship
