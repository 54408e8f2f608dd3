#pragma once
// What the journal window shows of the shipping journal: the attempts that pass its filter, and
// the same attempts as a CSV file.

#include "shipping/shipping_journal.h"

#include <optional>
#include <string>
#include <vector>

namespace dropship {

struct JournalFilter {
    std::string fromDate;    // yyyy-MM-dd: attempts started on this day or later; empty: no bound
    std::string toDate;      // yyyy-MM-dd: started on this day or earlier; empty: no bound
    std::string orderNumber; // GBK, a part of the order number; empty: any
    std::string waybill;     // GBK, a part of the waybill number; empty: any
    std::optional<AttemptOutcome> outcome;

    bool matches(const JournalEntry& entry) const;
};

std::vector<JournalEntry> filterJournal(const std::vector<JournalEntry>& entries,
                                        const JournalFilter& filter);

// The columns of the window and of the CSV file (UTF-8 captions).
const std::vector<std::string>& journalColumnCaptions();
// One entry's cells in the order of the captions (GBK, as the lists hold them).
std::vector<std::string> journalCells(const JournalEntry& entry);

// GBK text: a caption line, then one line per entry; every field quoted (a quote doubled), CR LF
// after each line, so that a spreadsheet keeps long numbers as text.
std::string journalCsv(const std::vector<JournalEntry>& entries);

} // namespace dropship
