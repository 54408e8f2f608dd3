/*
 * Tracks where a streamed reader stands inside a worksheet part (in sheetData, in a row, in a
 * cell) and which row and column it has reached. It also parses cell ranges for the passes over a
 * template's first sheet. SheetCursor::start and end must be called for every start and end tag in
 * document order. start returns false for tags that do not move it, so the caller handles those
 * itself. streamSheetPart feeds a part to a parser piece by piece and turns the outcome into one
 * error text.
 */
#include "sheets/sheet_cursor.h"

#include "sheets/cell_reference.h"

#include <algorithm>

namespace dropship {

bool attributeIsTrue(std::string_view value) {
    return value == "1" || value == "true";
}

std::optional<CellRange> parseRange(std::string_view text) {
    const std::size_t colon = text.find(':');
    // Without a colon, substr(0, npos) takes the whole text, so the range is that one cell.
    // Reversed corners are put in order: "B2:A1" gives rows 0..1 and columns 0..1.
    const auto [firstColumn, firstRow] = parseReference(text.substr(0, colon));
    const auto [lastColumn, lastRow] = colon == std::string_view::npos
                                           ? std::pair{firstColumn, firstRow}
                                           : parseReference(text.substr(colon + 1));
    if (firstColumn < 0 || firstRow < 0 || lastColumn < 0 || lastRow < 0)
        return std::nullopt;
    return CellRange{std::min(firstRow, lastRow), std::min(firstColumn, lastColumn),
                     std::max(firstRow, lastRow), std::max(firstColumn, lastColumn)};
}

bool inArea(TextArea area, int row, int column) {
    return row >= 0 && row < area.rows && column >= 0 && column < area.columns;
}

bool reachesInto(const CellRange& range, TextArea area) {
    return range.firstRow < area.rows && range.firstColumn < area.columns;
}

bool SheetCursor::start(std::string_view name, std::string_view reference) {
    if (name == "sheetData") {
        m_inSheetData = true;
    } else if (name == "row" && m_inSheetData && !m_inRow) {
        m_inRow = true;
        // A row without r follows the one before: after row 5 (m_row 4) it is numbered 6. A number
        // outside 1..kSheetRows parks the row at kSheetRows, past every row a sheet holds.
        const int number = reference.empty() ? m_row + 2 : attributeNumber(reference, 0);
        m_row = number >= 1 && number <= kSheetRows ? number - 1 : kSheetRows;
        // The reset makes the row's first cell without a reference column 0.
        m_column = -1;
    } else if (name == "c" && m_inRow && !m_inCell) {
        m_inCell = true;
        // A cell without r takes the column after the previous cell. A reference whose column
        // parses negative becomes kSheetColumns, outside any written area.
        m_column = reference.empty() ? m_column + 1 : parseReference(reference).first;
        if (m_column < 0)
            m_column = kSheetColumns;
    } else {
        return false;
    }
    return true;
}

void SheetCursor::end(std::string_view name) {
    // Each end tag closes only the level the cursor is in, so "row" closes only after its cell has
    // closed, and an unmatched end tag changes nothing.
    if (name == "c" && m_inCell)
        m_inCell = false;
    else if (name == "row" && m_inRow && !m_inCell)
        m_inRow = false;
    else if (name == "sheetData" && !m_inRow)
        m_inSheetData = false;
}

std::string streamSheetPart(ZipReader& zip, const std::string& part, const XmlStream& stream,
                            const std::function<bool(std::string_view, bool)>& parse) {
    std::string error;
    bool first = true;
    const bool read = zip.streamPart(
        part,
        [&](std::string_view piece, double) {
            // Only the first piece is checked for a UTF-16 byte-order mark; such a part is refused
            // before the parser sees any of it.
            if (first && (piece.starts_with("\xFF\xFE") || piece.starts_with("\xFE\xFF"))) {
                error = "工作簿中的 " + part + " 不是UTF-8编码";
                return false;
            }
            first = false;
            return parse(piece, false);
        },
        error);
    // The empty final call tells the parser its input is complete. It is skipped when the reading
    // failed or the parser returned false.
    if (read && error.empty())
        parse({}, true);
    // The parser's error comes first, then the reading's. A failed read with neither error and no
    // stop by the parser means the part is not in the archive.
    if (!stream.error().empty())
        return "工作簿中的 " + part + " " + stream.error();
    if (!error.empty())
        return error;
    if (!read && !stream.stopped())
        return "工作簿中缺少 " + part;
    return {};
}

} // namespace dropship
