#pragma once
// One shop at a glance, for a person who runs several: the account it was last logged in as, how
// its last unattended run went, and the day's figures, read from the folder's journal and lists
// as they are on disk. Reading takes no lock for writing: the shop's program may be running.

#include "shops/last_run.h"
#include "text/date_time.h"

#include <filesystem>
#include <optional>
#include <string>

namespace dropship {

struct ShopSummary {
    std::filesystem::path folder;
    std::string account; // UTF-8; empty when the shop was never logged in
    std::optional<LastRun> lastRun;
    int shippedToday = 0; // our presses started today that the marketplace showed shipped
    int failedToday = 0;  // attempts started today that did not ship (refused, no button, captcha)
    int held = 0;         // orders held back until their page is looked at: an attempt's outcome is unknown
    int unmatched = 0; // sales waiting to ship that a batch run would not ship now (no pair it could submit)
    std::string error; // UTF-8: what could not be read (its figures are then missing); empty when all was
};

// The shop in folder; day is the local date the "today" figures count (its time is not used).
ShopSummary summarizeShop(const std::filesystem::path& folder, const DateTime& day);

} // namespace dropship
