#pragma once
// Turning the rows of an order file into sales rows as a reader hands them over, keeping only the
// six columns the import fills: a file of 100,000 orders costs its sales rows, not its workbook.
//
// The header row is the first row, among the first ten of a visible worksheet, that holds an
// order-number header ("订单编号", or "订单号"); the first worksheet that has one is read. Header
// texts are compared without their leading and trailing blanks.

#include "model/packed_row.h"
#include "sheets/sheet_rows.h"

#include <string>
#include <vector>

namespace dropship {

// Spreadsheet columns past the 78th (a to bz) are not looked at.
inline constexpr int kImportColumnLimit = 78;
// How many rows of each sheet are searched for the header row.
inline constexpr int kHeaderSearchRows = 10;
// The 状态 of a row whose order number a spreadsheet had stored as a rounded number.
inline constexpr const char* kRoundedOrderNumberStatus = "订单编号可能不对";

struct OrderImportRows {
    std::vector<PackedRow> rows; // sales rows, SalesColumn::Count cells each
    bool headerFound = false;
    std::string sheetName;               // UTF-8, of the sheet read
    int headerRow = 0;                   // 1-based
    std::vector<int> roundedNumberRows;  // sheet rows (1-based) whose order number may be wrong
    std::vector<int> timeOnlyRows;       // sheet rows not imported: a time without a date
    std::vector<std::string> sheetsSeen; // visible sheets searched for the header
    std::vector<std::string> hiddenSheets;
};

class OrderSheetImport : public SheetRowSink {
  public:
    OrderSheetImport();

    ReadStep beginSheet(const SheetInfo& sheet) override;
    bool wantsColumn(int column) const override;
    ReadStep row(int row, const std::vector<SheetCell>& cells) override;

    OrderImportRows take() { return std::move(m_result); }

  private:
    struct Column {
        int sheetColumn;
        int salesColumn;
    };
    bool findHeader(int row, const std::vector<SheetCell>& cells);
    void addRow(int row, const std::vector<SheetCell>& cells);

    OrderImportRows m_result;
    std::vector<Column> m_columns;
    std::vector<bool> m_wanted;
    int m_lastRow = -1;
    int m_pendingEmptyRows = 0;
};

} // namespace dropship
