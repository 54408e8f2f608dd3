/*
 * Implements the purchase search and the row text declared in the header, working on the GBK bytes
 * an OrderList holds.
 */
#include "model/list_commands.h"

#include "model/order_columns.h"
#include "text/text_ops.h"

namespace dropship {

namespace {

// The lengths must match before findText is asked, and an empty text equals only an empty cell.
bool sameIgnoringAsciiCase(std::string_view cell, std::string_view text) {
    if (cell.size() != text.size())
        return false;
    return text.empty() || findText(cell, text, 1, true) == 1;
}

// A hit in the NO column anywhere from fromRow wins over any hit in the other columns, even one in
// an earlier row.
int findFrom(const OrderList& purchases, std::string_view text, int fromRow) {
    const int byNumber =
        purchases.findRow(fromRow, PurchaseColumn::No, PurchaseColumn::No,
                          [&](std::string_view cell) { return sameIgnoringAsciiCase(cell, text); });
    if (byNumber >= 0)
        return byNumber;
    return purchases.findRow(fromRow, PurchaseColumn::No + 1, purchases.columnCount() - 1,
                             [&](std::string_view cell) { return cell == text; });
}

} // namespace

// Wraps around: with findPosition 5, rows 6 onward are searched first, then from row 0, which can
// find row 5 or an earlier one.
int findNextPurchaseRow(const OrderList& purchases, std::string_view gbkText, int findPosition) {
    const int found = findFrom(purchases, gbkText, findPosition + 1);
    return found >= 0 ? found : findFrom(purchases, gbkText, 0);
}

std::string purchaseRowDisplay(const OrderList& purchases, int row) {
    std::string text;
    for (int column = PurchaseColumn::OrderTime; column <= PurchaseColumn::WaybillNumber; ++column) {
        text += purchases.cell(row, column);
        text += ' ';
    }
    return text;
}

} // namespace dropship
