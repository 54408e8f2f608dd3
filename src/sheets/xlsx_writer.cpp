/*
 * Writes a Sheet as a new single-worksheet .xlsx through libxlsxwriter in constant-memory mode,
 * one row after another. writeXlsx walks every row and column up to the larger of the sheet's own
 * extent and the TextArea, and hands each cell to SheetWriter. SheetWriter either forces the cell
 * to text inside the TextArea or picks the libxlsxwriter call from the cell's kind. Text longer
 * than kMaxCellCharacters is cut and its row recorded. The first cell that fails stops the loop,
 * and its libxlsxwriter error becomes a Chinese message through xlsxWriterErrorText.
 */
#include "sheets/xlsx_writer.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <xlsxwriter.h>

namespace dropship {

namespace {

// Accepts only "YYYY-MM-DD hh:mm:ss", where the seconds may have a fraction. %n is not counted in
// sscanf's result, so 6 means every field was read. Any trailing characters leave used below the
// text size, and the text is rejected.
std::optional<lxw_datetime> parseDateTime(const std::string& text) {
    lxw_datetime value{};
    int used = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%lf%n", &value.year, &value.month, &value.day,
                    &value.hour, &value.min, &value.sec, &used) != 6 ||
        static_cast<std::size_t>(used) != text.size())
        return std::nullopt;
    return value;
}

class SheetWriter {
  public:
    // Both formats are made once per writer and shared by every cell it writes: "@" marks text
    // cells, and the second format displays date-times.
    SheetWriter(lxw_workbook* workbook, lxw_worksheet* sheet) : m_sheet(sheet) {
        m_text = workbook_add_format(workbook);
        format_set_num_format(m_text, "@");
        m_date = workbook_add_format(workbook);
        format_set_num_format(m_date, "yyyy-mm-dd hh:mm:ss");
    }

    // cut: set when the text was longer than a cell holds.
    lxw_error write(lxw_row_t row, lxw_col_t column, const SheetCell& cell, bool asText, bool& cut) {
        // When the text is cut, the shortened copy lives in cutText, so the text pointer stays
        // valid until the libxlsxwriter call returns. Otherwise the cell's own buffer is used and
        // nothing is copied.
        const std::string_view within = cellTextWithinLimit(cell.text);
        cut = within.size() < cell.text.size();
        const std::string cutText = cut ? std::string(within) : std::string();
        const char* text = cut ? cutText.c_str() : cell.text.c_str();
        // Inside the text area every cell is written, even an empty one, so the "@" format covers
        // the whole area.
        if (asText)
            return cell.text.empty() ? worksheet_write_blank(m_sheet, row, column, m_text)
                                     : worksheet_write_string(m_sheet, row, column, text, m_text);
        // Outside the text area an empty cell writes nothing at all.
        if (cell.text.empty())
            return LXW_NO_ERROR;
        switch (cell.kind) {
        case CellKind::Number: {
            double number = 0;
            const char* end = cell.text.data() + cell.text.size();
            // from_chars must consume the whole text. A value such as "12abc", or one with a
            // leading space, falls through and is written as a string.
            if (std::from_chars(cell.text.data(), end, number).ptr == end)
                return worksheet_write_number(m_sheet, row, column, number, nullptr);
            break;
        }
        case CellKind::DateTime:
            if (auto value = parseDateTime(cell.text))
                return worksheet_write_datetime(m_sheet, row, column, &*value, m_date);
            break;
        case CellKind::Boolean:
            // Only the exact text "TRUE" is true; any other text, "true" included, is written as
            // false.
            return worksheet_write_boolean(m_sheet, row, column, cell.text == "TRUE", nullptr);
        default:
            break;
        }
        // Reached by kinds not handled above and by numbers or date-times that did not parse;
        // these are written as strings with no format.
        return worksheet_write_string(m_sheet, row, column, text, nullptr);
    }

  private:
    lxw_worksheet* m_sheet;
    lxw_format* m_text = nullptr;
    lxw_format* m_date = nullptr;
};

} // namespace

// A text's byte count is never smaller than its character count, so a text of at most
// kMaxCellCharacters bytes is returned without scanning. Otherwise only lead bytes are counted,
// skipping 10xxxxxx continuation bytes. The cut falls before the lead byte that would start one
// character too many, so no character is split. For example, 32768 three-byte characters take
// 98304 bytes and are cut at byte 98301.
std::string_view cellTextWithinLimit(std::string_view utf8) {
    if (utf8.size() <= kMaxCellCharacters)
        return utf8;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80)
            continue; // inside a character
        if (characters == kMaxCellCharacters)
            return utf8.substr(0, i);
        ++characters;
    }
    return utf8;
}

// Groups libxlsxwriter error codes by cause: memory, the file or its temporary files, the zip
// step, cell length, or sheet range. Any other code gets a general write-failure message.
std::string xlsxWriterErrorText(int error) {
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return "内存不足";
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return "无法写入文件（磁盘已满或没有写入权限）";
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return "无法写入文件（磁盘已满？）";
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
        return "单元格内容太长";
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        return "行或列超出工作表的范围";
    default:
        return "写入出错";
    }
}

XlsxWrite writeXlsx(const std::filesystem::path& file, const Sheet& sheet, TextArea textArea) {
    XlsxWrite result;
    // In constant-memory mode libxlsxwriter flushes a row once a later row is started, so rows
    // must be written in ascending order, which the loop below keeps.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(file.c_str(), &options);
    if (!workbook) {
        result.error = "无法创建工作簿";
        return result;
    }
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, nullptr);
    SheetWriter writer(workbook, worksheet);
    std::string& error = result.error;
    // The text area can be taller than the sheet; its extra rows are then written as empty text
    // cells.
    const int rowCount = std::max(sheet.rowCount(), textArea.rows);
    for (int r = 0; r < rowCount && error.empty(); ++r) {
        const std::vector<SheetCell> noCells;
        // noCells stands in for rows past the end of the sheet, and the static empty cell below
        // stands in for columns past the end of a row.
        const auto& cells = r < sheet.rowCount() ? sheet.rows[static_cast<std::size_t>(r)] : noCells;
        // For example, a row of 3 cells inside a text area 5 columns wide writes 5 columns, with
        // columns 3 and 4 as blank text cells; below the text area only the row's 3 cells are
        // written.
        const int columnCount =
            std::max(static_cast<int>(cells.size()), r < textArea.rows ? textArea.columns : 0);
        bool rowCut = false;
        for (int c = 0; c < columnCount; ++c) {
            static const SheetCell empty;
            const SheetCell& cell =
                c < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(c)] : empty;
            const bool asText = r < textArea.rows && c < textArea.columns;
            bool cut = false;
            const lxw_error written =
                writer.write(static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), cell, asText, cut);
            rowCut = rowCut || cut;
            // The break leaves the column loop, and the non-empty error then ends the row loop; a
            // cut already found in this row is still recorded.
            if (written != LXW_NO_ERROR) {
                error = "第" + std::to_string(r + 1) + "行第" + std::to_string(c + 1) + "列无法写入：" +
                        xlsxWriterErrorText(written);
                break;
            }
        }
        if (rowCut)
            result.cutRows.push_back(r);
    }
    // The workbook is closed (and freed) also after a failed cell: the caller removes the file.
    const lxw_error closed = workbook_close(workbook);
    // A close error is reported only when no cell failed, so the first cause is the one kept.
    if (error.empty() && closed != LXW_NO_ERROR)
        error = "工作簿无法保存：" + xlsxWriterErrorText(closed);
    return result;
}

} // namespace dropship
