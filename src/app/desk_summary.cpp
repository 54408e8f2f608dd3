/*
 * Builds the desk summary in two parts: each sales row's state, taken from the match preview, and
 * shipped and failed counts taken from the shipping journal. summarizeDesk opens the journal only
 * if its file exists, runs previewMatches with a callback tied to the stop token, classifies each
 * row with salesStateOf, and then counts the journal with countJournal. A missing or unreadable
 * journal leaves the journal figures at zero, while the row states are still worked out.
 */
#include "app/desk_summary.h"

#include "model/order_columns.h"
#include "sales/sales_merge.h"
#include "shipping/carrier_file.h"
#include "shipping/shipping_journal.h"
#include "shipping/shipping_rows.h"
#include "text/gbk.h"

#include <cstdio>

namespace dropship {
namespace {

// Zero-padded yyyy-MM-dd, the same form as the first ten characters of an entry's startedAt, so
// days can be compared as strings.
std::string dayText(std::chrono::year_month_day day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

// An outcome that is neither one of these nor one accepted by showsShipped is not counted at all.
bool isFailure(AttemptOutcome outcome) {
    return outcome == AttemptOutcome::Failed || outcome == AttemptOutcome::Refused ||
           outcome == AttemptOutcome::NotPressed || outcome == AttemptOutcome::Captcha;
}

void countJournal(DeskSummary& summary, ShippingJournal* journal, std::chrono::year_month_day today) {
    using namespace std::chrono;
    const sys_days todayDays{today};
    const std::string todayText = dayText(today);
    // c_encoding gives Sunday as 0 and Monday as 1, and adding 6 modulo 7 gives the days since
    // Monday. For example, Sunday gives 6 and Wednesday (3) gives 2.
    const unsigned sinceMonday = (weekday(todayDays).c_encoding() + 6) % 7;
    const std::string mondayText = dayText(year_month_day{todayDays - days(sinceMonday)});
    // lastDays is filled before the journal is read, so it holds its 30 dated days even when there
    // is no journal. n = 0 is 29 days before today, and n = 29 is today.
    summary.lastDays.resize(kSummaryDays);
    for (int n = 0; n < kSummaryDays; ++n)
        summary.lastDays[static_cast<std::size_t>(n)].day =
            dayText(year_month_day{todayDays - days(kSummaryDays - 1 - n)});
    const std::string firstDay = summary.lastDays.front().day;

    const std::optional<std::vector<JournalEntry>> entries = journal ? journal->entries() : std::nullopt;
    if (!entries)
        return;
    summary.journalRead = true;
    for (const JournalEntry& entry : *entries) {
        const bool shipped = showsShipped(entry.outcome);
        const bool failed = isFailure(entry.outcome);
        if (!shipped && !failed)
            continue;
        // The fixed width of the yyyy-MM-dd form makes the string comparisons below order the days
        // correctly.
        const std::string day = entry.startedAt.substr(0, 10);
        if (day == todayText) {
            // The bools add as 0 or 1.
            summary.shippedToday += shipped;
            summary.failedToday += failed;
        }
        if (day >= mondayText && day <= todayText) {
            summary.shippedThisWeek += shipped;
            summary.failedThisWeek += failed;
        }
        // Entries outside the 30-day window skip the scan of lastDays.
        if (day < firstDay || day > todayText)
            continue;
        for (DayShipments& each : summary.lastDays) // 30 of them: no index needed
            if (each.day == day) {
                each.shipped += shipped;
                each.failed += failed;
            }
    }
}

} // namespace

const char* salesStateCaption(SalesState state) {
    switch (state) {
    case SalesState::ToShip:
        return "待发货";
    case SalesState::Unmatched:
        return "未匹配";
    case SalesState::Shipped:
        return "已发货";
    case SalesState::Failed:
        return "失败";
    case SalesState::Unconfirmed:
        return "待确认";
    case SalesState::Other:
        break;
    }
    return "其他";
}

SalesState salesStateOf(PreviewStatus status, std::string_view statusCell) {
    const ShippingTexts& texts = shippingTexts();
    // A changed address is flagged in front of what the cell said before.
    static const std::string flag = utf8ToGbk(kAddressChangedFlag);
    static const std::string flagAndJoint = flag + utf8ToGbk("；");
    // A cell holding only the flag reads as empty. A cell holding the flag followed by the joint
    // is read as the text that comes after the joint.
    if (statusCell == flag)
        statusCell = {};
    else if (statusCell.starts_with(flagAndJoint))
        statusCell.remove_prefix(flagAndJoint.size());
    // The preview's own status decides first for rows with a carrier, a journal entry, an unknown
    // outcome or a closed trade; only the other statuses fall through to the 状态 cell.
    switch (status) {
    case PreviewStatus::HasCarrier:
    case PreviewStatus::InJournal:
        return SalesState::Shipped;
    case PreviewStatus::OutcomeUnknown:
        return SalesState::Unconfirmed;
    case PreviewStatus::Closed:
        return SalesState::Other;
    default:
        break;
    }
    // What the rows say of the last attempt (or of the owner's own mark).
    if (statusCell == texts.salesShipped || statusCell == texts.salesFoundShipped)
        return SalesState::Shipped;
    if (statusCell == texts.salesUnconfirmed)
        return SalesState::Unconfirmed;
    if (statusCell == texts.salesClosed)
        return SalesState::Other;
    // Held by the checks before submission: a run submits none of its pairs, whatever an earlier
    // attempt did; the waybill has to be put right with the supplier, as for an order without one.
    if (status == PreviewStatus::Held)
        return SalesState::Unmatched;
    if (statusCell == texts.salesFailed)
        return SalesState::Failed;
    // When no cell text decides, only a WouldShip row is to ship; NoWaybill, NoPurchase and the
    // remaining statuses count as unmatched.
    return status == PreviewStatus::WouldShip ? SalesState::ToShip : SalesState::Unmatched;
}

std::optional<DeskSummary> summarizeDesk(const OrderList& sales, const OrderList& purchases,
                                         const std::filesystem::path& journalFile,
                                         std::chrono::year_month_day today, std::stop_token stop) {
    DeskSummary summary;
    std::unique_ptr<ShippingJournal> journal;
    // Without the file the journal stays null: the preview runs without it, and countJournal
    // leaves journalRead false. The same happens if open gives null, and its error text is not
    // used.
    if (std::filesystem::exists(journalFile)) {
        std::string error;
        journal = ShippingJournal::open(journalFile, error);
    }
    // The owner's carriers as a run reads them: their file lives in the working folder, beside the
    // journal.
    const CarrierTable carriers = carrierTableIn(journalFile.parent_path());
    const std::vector<PreviewRow> preview = previewMatches(
        sales, purchases, journal.get(), carriers, [&stop](int, int) { return !stop.stop_requested(); });
    // The callback returns false once a stop is requested; a preview cut short that way is thrown
    // away here instead of being summed.
    if (stop.stop_requested())
        return std::nullopt;
    summary.rows.reserve(preview.size());
    for (const PreviewRow& row : preview) {
        const SalesState state = salesStateOf(row.status, sales.cell(row.sales, SalesColumn::Status));
        summary.rows.emplace(row.sales, SalesRowState{state, row.status, row.firstHold()});
        // counts is indexed by the state's enum value, and its six slots match the six states.
        ++summary.counts[static_cast<std::size_t>(state)];
        // These two counts split the unmatched rows by reason; for example, a NoWaybill row that
        // is unmatched adds one to waitingForWaybill.
        summary.waitingForWaybill += state == SalesState::Unmatched && row.status == PreviewStatus::NoWaybill;
        summary.held += state == SalesState::Unmatched && row.status == PreviewStatus::Held;
    }
    summary.salesRows = static_cast<int>(preview.size());
    countJournal(summary, journal.get(), today);
    return summary;
}

} // namespace dropship
