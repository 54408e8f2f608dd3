#include "sheets/xlsx_writer.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <xlsxwriter.h>

namespace dropship {

namespace {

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
    SheetWriter(lxw_workbook* workbook, lxw_worksheet* sheet) : m_sheet(sheet) {
        m_text = workbook_add_format(workbook);
        format_set_num_format(m_text, "@");
        m_date = workbook_add_format(workbook);
        format_set_num_format(m_date, "yyyy-mm-dd hh:mm:ss");
    }

    lxw_error write(lxw_row_t row, lxw_col_t column, const SheetCell& cell, bool asText) {
        if (asText)
            return cell.text.empty()
                       ? worksheet_write_blank(m_sheet, row, column, m_text)
                       : worksheet_write_string(m_sheet, row, column, cell.text.c_str(), m_text);
        if (cell.text.empty())
            return LXW_NO_ERROR;
        switch (cell.kind) {
        case CellKind::Number: {
            double number = 0;
            const char* end = cell.text.data() + cell.text.size();
            if (std::from_chars(cell.text.data(), end, number).ptr == end)
                return worksheet_write_number(m_sheet, row, column, number, nullptr);
            break;
        }
        case CellKind::DateTime:
            if (auto value = parseDateTime(cell.text))
                return worksheet_write_datetime(m_sheet, row, column, &*value, m_date);
            break;
        case CellKind::Boolean:
            return worksheet_write_boolean(m_sheet, row, column, cell.text == "TRUE", nullptr);
        default:
            break;
        }
        return worksheet_write_string(m_sheet, row, column, cell.text.c_str(), nullptr);
    }

  private:
    lxw_worksheet* m_sheet;
    lxw_format* m_text = nullptr;
    lxw_format* m_date = nullptr;
};

} // namespace

std::string writeXlsx(const std::filesystem::path& file, const Sheet& sheet, TextArea textArea) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(file.c_str(), &options);
    if (!workbook)
        return "无法创建工作簿";
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, nullptr);
    SheetWriter writer(workbook, worksheet);
    std::string error;
    const int rowCount = std::max(sheet.rowCount(), textArea.rows);
    for (int r = 0; r < rowCount && error.empty(); ++r) {
        const std::vector<SheetCell> noCells;
        const auto& cells = r < sheet.rowCount() ? sheet.rows[static_cast<std::size_t>(r)] : noCells;
        const int columnCount =
            std::max(static_cast<int>(cells.size()), r < textArea.rows ? textArea.columns : 0);
        for (int c = 0; c < columnCount; ++c) {
            static const SheetCell empty;
            const SheetCell& cell =
                c < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(c)] : empty;
            const bool asText = r < textArea.rows && c < textArea.columns;
            const lxw_error written =
                writer.write(static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), cell, asText);
            if (written != LXW_NO_ERROR) {
                error = "第" + std::to_string(r + 1) + "行第" + std::to_string(c + 1) + "列无法写入：" +
                        lxw_strerror(written);
                break;
            }
        }
    }
    // The workbook is closed (and freed) also after a failed cell: the caller removes the file.
    const lxw_error closed = workbook_close(workbook);
    if (error.empty() && closed != LXW_NO_ERROR)
        error = std::string("工作簿无法保存：") + lxw_strerror(closed);
    return error;
}

} // namespace dropship
