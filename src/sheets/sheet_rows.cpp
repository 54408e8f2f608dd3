/*
 * SheetCollector keeps the first worksheet a reader offers, or the first visible one, and stores
 * only the cells that hold text. readFirstSheet runs a reading into a collector and takes its
 * sheet, trimmed, only when the reading succeeded.
 */
#include "sheets/sheet_rows.h"

namespace dropship {

ReadStep SheetCollector::beginSheet(const SheetInfo& info) {
    // Once a sheet has been kept, the next beginSheet ends the whole reading with Stop.
    if (found)
        return ReadStep::Stop;
    if (m_visibleOnly && info.hidden)
        return ReadStep::NextSheet;
    found = true;
    return ReadStep::Continue;
}

ReadStep SheetCollector::row(int row, const std::vector<SheetCell>& cells) {
    for (std::size_t column = 0; column < cells.size(); ++column)
        if (!cells[column].text.empty())
            sheet.set(row, static_cast<int>(column), cells[column]);
    return ReadStep::Continue;
}

SheetRead readFirstSheet(const std::function<std::string(SheetRowSink&)>& read) {
    SheetCollector collector;
    SheetRead result;
    result.error = read(collector);
    // On an error, whatever was collected is discarded and the result keeps a default sheet.
    if (result.ok()) {
        result.sheet = std::move(collector.sheet);
        result.sheet.trim();
    }
    return result;
}

} // namespace dropship
