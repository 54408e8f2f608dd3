#include "sheet_checks.h"

#include "fuzz_support.h"
#include "model/order_columns.h"
#include "model/order_list.h"
#include "sheets/order_import.h"
#include "sheets/sheet_wire.h"
#include "text/gbk.h"

#include <algorithm>

namespace dropship::fuzz {
namespace {

bool sameSheet(const Sheet& a, const Sheet& b) {
    if (a.rows.size() != b.rows.size())
        return false;
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
        if (a.rows[r].size() != b.rows[r].size())
            return false;
        for (std::size_t c = 0; c < a.rows[r].size(); ++c)
            // The pipe carries no empty cell: one reads back as an empty text cell, whatever its kind.
            if (a.rows[r][c].text != b.rows[r][c].text ||
                (!a.rows[r][c].text.empty() && a.rows[r][c].kind != b.rows[r][c].kind))
                return false;
    }
    return true;
}

} // namespace

bool rowsTrimmed(const Sheet& sheet) {
    const bool rowsEndAtText = std::all_of(sheet.rows.begin(), sheet.rows.end(), [](const auto& row) {
        return row.empty() || !row.back().text.empty();
    });
    return rowsEndAtText && (sheet.rows.empty() || !sheet.rows.back().empty());
}

bool carriedUnchanged(const SheetRead& read) {
    const auto carried = decodeSheetRead(encodeSheetRead(read));
    return carried.has_value() && carried->error == read.error && sameSheet(carried->sheet, read.sheet);
}

void checkImport(const Sheet& sheet, std::string_view whatView) {
    const std::string what(whatView);
    const std::string orderNumberHeader = "订单编号";
    int orderColumn = -1; // the last such header: a later one rewrites the order numbers
    if (!sheet.rows.empty())
        for (int column = 0;
             column < std::min<int>(static_cast<int>(sheet.rows[0].size()), kImportColumnLimit); ++column)
            if (sheet.text(0, column) == orderNumberHeader)
                orderColumn = column;
    OrderList sales(SalesColumn::Count);
    const int appended = importOrderSheet(sheet, sales);
    const int expected = orderColumn >= 0 && sheet.rowCount() >= 2 ? sheet.rowCount() - 1 : 0;
    check(appended == expected && sales.rowCount() == expected, what + ": not one sales row per data row",
          std::to_string(appended) + " rows, expected " + std::to_string(expected));
    for (int row = 0; row < sales.rowCount(); ++row) {
        std::string number = utf8ToGbk(sheet.text(row + 1, orderColumn));
        std::erase(number, '\0');
        check(sales.cell(row, SalesColumn::OrderNumber) == number,
              what + ": an order number other than the sheet's", sales.cell(row, SalesColumn::OrderNumber));
        for (const std::string& cell : sales.rowCells(row))
            check(cell.find('\0') == std::string::npos, what + ": an imported cell holds a NUL byte", cell);
    }
}

void checkSheet(const SheetRead& read, const ReadLimits& limits, std::string_view whatView) {
    const std::string what(whatView);
    const Sheet& sheet = read.sheet;
    check(utf8CharacterCount(read.error) >= 0, what + ": an error text that is not UTF-8", read.error);
    check(rowsTrimmed(sheet), what + ": a row that does not end at its last text, or an empty last row");
    // Cell texts are not checked for UTF-8: a file that is not valid UTF-8 (XML, or text after a
    // UTF-8 byte-order mark) hands its bytes on, and the import turns what is not UTF-8 into "?".
    for (const auto& row : sheet.rows)
        check(static_cast<int>(row.size()) <= limits.maxColumns, what + ": a row beyond the column limit");

    const bool addressable =
        sheet.rows.size() <= 65536 &&
        std::all_of(sheet.rows.begin(), sheet.rows.end(), [](const auto& row) { return row.size() <= 256; });
    if (addressable)
        check(carriedUnchanged(read), what + ": the sheet did not come over the pipe unchanged");
    checkImport(sheet, what);
}

} // namespace dropship::fuzz
