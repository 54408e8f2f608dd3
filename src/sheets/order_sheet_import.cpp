/*
 * Implements the row sink that a sheet reader drives: beginSheet for each worksheet, wantsColumn
 * to choose which cells to keep, and row for each row it hands over. Until a header is found,
 * every column is wanted and each row is tested by findHeader. Once a header is found, m_columns
 * maps sheet columns to sales columns and m_wanted narrows what the reader keeps. Each later row
 * is converted by addRow into a GBK PackedRow inside m_result, which take() moves out. The next
 * sheet after the one with the header stops the read.
 */
#include "sheets/order_sheet_import.h"

#include "jobs/job_list.h"
#include "model/order_columns.h"
#include "text/gbk.h"
#include "text/text_ops.h"

#include <algorithm>
#include <array>

namespace dropship {

namespace {

// One accepted header text and the sales column it fills. Both "订单编号" and "订单号" map to the order
// number.
struct Header {
    const char* text;
    int salesColumn;
};
constexpr Header kHeaders[] = {
    {"订单编号", SalesColumn::OrderNumber}, {"订单号", SalesColumn::OrderNumber},
    {"收货人姓名", SalesColumn::Recipient}, {"订单创建时间", SalesColumn::OrderTime},
    {"宝贝标题", SalesColumn::ItemTitle},   {"联系手机", SalesColumn::Mobile},
    {"收货地址", SalesColumn::Address},
};

// Texts over 64 bytes are rejected before conversion. Blanks are trimmed on the GBK form, then the
// text is turned back into UTF-8 for comparison, so " 订单号 " matches. The result is -1 when nothing
// matches.
int headerColumn(const std::string& utf8Text) {
    if (utf8Text.empty() || utf8Text.size() > 64)
        return -1;
    const std::string trimmed = gbkToUtf8(trimBlanks(utf8ToGbk(utf8Text)));
    for (const Header& header : kHeaders)
        if (trimmed == header.text)
            return header.salesColumn;
    return -1;
}

// "3.57568989187886E+17", the way a spreadsheet shows (and saves as text) a long number.
bool looksLikeScientificNumber(std::string_view text) {
    // For "3.57568989187886E+17", the mantissa "3.57568989187886" and the digits "17" pass. "E5"
    // fails because nothing precedes the E, "12E" fails because nothing follows it, and ".5E3"
    // fails because the mantissa does not start with a digit.
    const std::size_t e = text.find_first_of("Ee");
    if (e == std::string_view::npos || e == 0 || e + 1 >= text.size())
        return false;
    const std::string_view mantissa = text.substr(0, e);
    std::string_view exponent = text.substr(e + 1);
    if (exponent.front() == '+' || exponent.front() == '-')
        exponent.remove_prefix(1);
    return !exponent.empty() && exponent.find_first_not_of("0123456789") == std::string_view::npos &&
           mantissa.find_first_not_of("0123456789.") == std::string_view::npos &&
           std::isdigit(static_cast<unsigned char>(mantissa.front()));
}

// A column past the end of the row's cells reads as an empty cell.
const SheetCell& cellAt(const std::vector<SheetCell>& cells, int column) {
    static const SheetCell empty;
    return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)] : empty;
}

} // namespace

OrderSheetImport::OrderSheetImport() = default;

ReadStep OrderSheetImport::beginSheet(const SheetInfo& sheet) {
    // After the header sheet has been read, the next sheet ends the whole read, so only the first
    // sheet with a header gives rows.
    if (m_result.headerFound)
        return ReadStep::Stop;
    // Hidden sheets are recorded for the notice and skipped without being searched.
    if (sheet.hidden) {
        m_result.hiddenSheets.push_back(sheet.name);
        return ReadStep::NextSheet;
    }
    m_result.sheetsSeen.push_back(sheet.name);
    return ReadStep::Continue;
}

bool OrderSheetImport::wantsColumn(int column) const {
    if (column < 0 || column >= kImportColumnLimit)
        return false;
    // Before the header is found, every column is wanted so that findHeader sees every candidate.
    // m_wanted has kImportColumnLimit entries from then on, so the index checked above is in
    // range.
    return !m_result.headerFound || m_wanted[static_cast<std::size_t>(column)];
}

ReadStep OrderSheetImport::row(int row, const std::vector<SheetCell>& cells) {
    if (!m_result.headerFound) {
        // Rows are 0-based, so row 10 is the eleventh row: the header search has failed for this
        // sheet.
        if (row >= kHeaderSearchRows)
            return ReadStep::NextSheet;
        if (findHeader(row, cells)) {
            m_result.headerFound = true;
            // The sheet being read is the last one beginSheet recorded.
            m_result.sheetName = m_result.sheetsSeen.empty() ? std::string() : m_result.sheetsSeen.back();
            m_result.headerRow = row + 1;
            // m_lastRow starts at the header, so a data row directly below it adds no empty rows.
            m_lastRow = row;
        }
        return ReadStep::Continue;
    }
    addRow(row, cells);
    return ReadStep::Continue;
}

bool OrderSheetImport::findHeader(int, const std::vector<SheetCell>& cells) {
    std::vector<Column> columns;
    const int count = std::min<int>(static_cast<int>(cells.size()), kImportColumnLimit);
    int orderColumn = -1;
    for (int column = 0; column < count; ++column) {
        const int salesColumn = headerColumn(cells[static_cast<std::size_t>(column)].text);
        if (salesColumn < 0)
            continue;
        if (salesColumn == SalesColumn::OrderNumber) {
            // A second order-number column is ignored. Other repeated headers are all kept, and
            // addRow writes them in order, so the rightmost one's text wins.
            if (orderColumn >= 0)
                continue; // the first order-number column is the one
            orderColumn = column;
        }
        columns.push_back(Column{column, salesColumn});
    }
    // Without an order-number header, the row is not a header even if other headers match.
    if (orderColumn < 0)
        return false;
    m_columns = std::move(columns);
    m_wanted.assign(kImportColumnLimit, false);
    for (const Column& column : m_columns)
        m_wanted[static_cast<std::size_t>(column.sheetColumn)] = true;
    return true;
}

void OrderSheetImport::addRow(int row, const std::vector<SheetCell>& cells) {
    // A row without a value between rows that have one is part of the sheet's used range: it
    // becomes an empty sales row, as every row below the header does.
    m_pendingEmptyRows += std::max(0, row - m_lastRow - 1);
    m_lastRow = row;
    std::array<std::string, SalesColumn::Count> texts;
    bool roundedNumber = false;
    for (const Column& column : m_columns) {
        const SheetCell& cell = cellAt(cells, column.sheetColumn);
        // A time-only row returns here after m_lastRow has moved past it. It adds no sales row,
        // not even an empty one, and the pending empty rows wait for the next row.
        if (column.salesColumn == SalesColumn::OrderTime && cell.kind == CellKind::Time) {
            m_result.timeOnlyRows.push_back(row + 1);
            return;
        }
        if (column.salesColumn == SalesColumn::OrderNumber &&
            (cell.kind == CellKind::RoundedNumber || looksLikeScientificNumber(cell.text)))
            roundedNumber = true;
        // A NUL byte of the file would stay in the cell: an order number holding one cannot be
        // asked for, and the saved list leaves it out.
        std::string text = withoutNulBytes(utf8ToGbk(cell.text));
        // Every apostrophe is removed from the mobile number, wherever it appears.
        if (column.salesColumn == SalesColumn::Mobile)
            std::erase(text, '\'');
        texts[static_cast<std::size_t>(column.salesColumn)] = std::move(text);
    }
    if (roundedNumber) {
        // mergeImportedRows looks for this status text to keep the row from merging with another
        // order.
        texts[SalesColumn::Status] = utf8ToGbk(kRoundedOrderNumberStatus);
        m_result.roundedNumberRows.push_back(row + 1);
    }
    std::array<std::string_view, SalesColumn::Count> views;
    // Default views are empty, so the pending gap rows come out as empty sales rows before this
    // row, keeping the sheet's order.
    for (; m_pendingEmptyRows > 0; --m_pendingEmptyRows)
        m_result.rows.emplace_back(views, SalesColumn::Count);
    for (std::size_t i = 0; i < texts.size(); ++i)
        views[i] = texts[i];
    m_result.rows.emplace_back(views, SalesColumn::Count);
}

} // namespace dropship
