#include "sheet_checks.h"

#include "fuzz_support.h"
#include "model/order_columns.h"
#include "model/order_list.h"
#include "sales/sales_merge.h"
#include "sheets/order_import.h"
#include "sheets/sheet_wire.h"
#include "text/gbk.h"

#include <algorithm>
#include <set>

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
    // The header row is searched for in the first rows, so the oracle is what may come out of any
    // sheet: no more rows than the sheet has, each order number one of the sheet's texts (made GBK,
    // without its NUL bytes), no NUL byte in any cell.
    std::set<std::string> texts{""};
    for (const auto& row : sheet.rows)
        for (const auto& cell : row) {
            std::string text = utf8ToGbk(cell.text);
            std::erase(text, '\0');
            texts.insert(std::move(text));
        }
    OrderList sales(SalesColumn::Count);
    const OrderList purchases(PurchaseColumn::Count);
    SalesMerge merge(sales, purchases);
    const MergeCounts merged = importOrderSheet(sheet, sales, merge);
    const int appended = merged.appended;
    check(appended == sales.rowCount() && merged.merged() <= std::max(0, sheet.rowCount() - 1),
          what + ": more sales rows than data rows", std::to_string(appended));
    // Merged by order number: an order is in the list once, unless its number was rounded (then it
    // is no key) or empty (no order at all).
    std::set<std::string> numbers;
    for (int row = 0; row < sales.rowCount(); ++row) {
        const std::string number = sales.cell(row, SalesColumn::OrderNumber);
        if (!number.empty() && sales.cell(row, SalesColumn::Status).empty())
            check(numbers.insert(number).second, what + ": an order twice in the list", number);
    }
    for (int row = 0; row < sales.rowCount(); ++row) {
        const std::string& number = sales.cell(row, SalesColumn::OrderNumber);
        check(texts.contains(number), what + ": an order number that is none of the sheet's texts", number);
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
