#pragma once
// The cells of a worksheet part in the order a reader meets them, for the passes over a template's
// first sheet: where a row or cell is, and which ranges reach into the cells the export writes.

#include "sheets/xlsx_package.h"
#include "sheets/xlsx_writer.h"
#include "sheets/xml_stream.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dropship {

// "1" or "true", as a boolean attribute is written.
bool attributeIsTrue(std::string_view value);

// A rectangle of cells, 0-based and inclusive.
struct CellRange {
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;
};
// "A1:B2" or "A1"; nothing for a reference no sheet can hold.
std::optional<CellRange> parseRange(std::string_view text);

bool inArea(TextArea area, int row, int column);
bool reachesInto(const CellRange& range, TextArea area);

// Rows and cells of <sheetData> as a reader numbers them: a row or cell without its reference
// follows the one before it.
class SheetCursor {
  public:
    // Handles the elements that move the cursor (sheetData, row, c); false for others.
    bool start(std::string_view name, std::string_view reference);
    void end(std::string_view name);
    bool inSheetData() const { return m_inSheetData; }
    bool inRow() const { return m_inRow; }
    bool inCell() const { return m_inCell; }
    int row() const { return m_row; }       // kSheetRows for a row no sheet can hold
    int column() const { return m_column; } // kSheetColumns for a cell no sheet can hold

  private:
    bool m_inSheetData = false;
    bool m_inRow = false;
    bool m_inCell = false;
    int m_row = -1;
    int m_column = -1;
};

// Passes a worksheet part through parse (piece, last) as it is unzipped; the reading's error or
// the parser's (Chinese), empty when it was read whole or the parser stopped.
std::string streamSheetPart(ZipReader& zip, const std::string& part, const XmlStream& stream,
                            const std::function<bool(std::string_view, bool)>& parse);

} // namespace dropship
