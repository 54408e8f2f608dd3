/*
 * Builds one ShopSummary from a shop's folder: summarizeShop reads the account and last-run files,
 * then opens the shipping journal for reading if it exists and lets addJournalFigures count the
 * day's shipped and failed attempts and the orders whose standing is unknown. It then loads the
 * sales and purchase lists and counts the preview rows that have no pair to ship, passing the
 * journal only if one was opened. A missing folder or an unreadable journal is written to the
 * summary's error, and those figures stay at zero.
 */
#include "shops/shop_summary.h"

#include "model/list_file.h"
#include "model/order_columns.h"
#include "model/order_list.h"
#include "shipping/match_preview.h"
#include "shipping/shipping_journal.h"
#include "shops/shop_account.h"
#include "shops/shop_files.h"
#include "text/date_time_text.h"

#include <map>

namespace dropship {
namespace {

// Compares year, month and day only. An unreadable time text becomes 0100-01-01, so it can match
// only a day in year 100.
bool sameDay(const std::string& timeText, const DateTime& day) {
    const DateTime time = textToDateTime(timeText);
    return time.year == day.year && time.month == day.month && time.day == day.day;
}

// Outcomes in neither this list nor failed's list count in no daily figure.
bool shippedByUs(AttemptOutcome outcome) {
    return outcome == AttemptOutcome::Shipped || outcome == AttemptOutcome::ConfirmedLater;
}

bool failed(AttemptOutcome outcome) {
    return outcome == AttemptOutcome::Failed || outcome == AttemptOutcome::Refused ||
           outcome == AttemptOutcome::NotPressed || outcome == AttemptOutcome::Captcha;
}

bool withoutPairToShip(PreviewStatus status) {
    switch (status) {
    case PreviewStatus::NoPurchase:
    case PreviewStatus::NoWaybill:
    case PreviewStatus::PurchaseNotLater:
    case PreviewStatus::CarrierNotInTable:
    case PreviewStatus::InvalidOrderTime:
        return true;
    default:
        return false;
    }
}

void addJournalFigures(ShopSummary& summary, ShippingJournal& journal, const DateTime& day) {
    const auto entries = journal.entries();
    if (!entries) {
        summary.error = "发货记录无法读取：" + journal.lastError();
        return;
    }
    // Each entry joins its order's group before the day filter, so held looks at orders from any
    // day, and counts each order once.
    std::map<std::string, std::vector<JournalEntry>> byOrder;
    for (const JournalEntry& entry : *entries) {
        byOrder[entry.record.orderNumber].push_back(entry);
        if (!sameDay(entry.startedAt, day))
            continue;
        summary.shippedToday += shippedByUs(entry.outcome);
        summary.failedToday += failed(entry.outcome);
    }
    for (const auto& [order, attempts] : byOrder)
        summary.held += standingOf(attempts) == OrderStanding::Unknown;
}

} // namespace

// The "today" figures depend on day; a missing folder returns at once with only folder and error
// set.
ShopSummary summarizeShop(const std::filesystem::path& folder, const DateTime& day) {
    ShopSummary summary;
    summary.folder = folder;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        summary.error = "没有这个文件夹";
        return summary;
    }
    const ShopFiles files(folder);
    summary.account = readShopAccount(files.accountFile());
    summary.lastRun = readLastRun(files.lastRunFile());

    std::unique_ptr<ShippingJournal> journal;
    const std::filesystem::path journalFile = folder / kShippingJournalFile;
    if (std::filesystem::exists(journalFile, error)) {
        std::string why;
        journal = ShippingJournal::openForReading(journalFile, why);
        if (journal)
            addJournalFigures(summary, *journal, day);
        else
            summary.error = "发货记录无法读取：" + why;
    }
    OrderList sales(SalesColumn::Count);
    OrderList purchases(PurchaseColumn::Count);
    loadList(sales, folder / kSalesListFile);
    loadList(purchases, folder / kPurchaseListFile);
    for (const PreviewRow& row : previewMatches(sales, purchases, journal.get()))
        summary.unmatched += withoutPairToShip(row.status);
    return summary;
}

} // namespace dropship
