/*
 * Backs a window's table and its exports. The same GBK lines are shown as UTF-8 items in a
 * read-only, row-selecting QTableWidget, or written to a time-stamped file in the working folder
 * as CSV or as a workbook. Each file is put in place whole, through a commit or a rename, or not
 * at all. Both writers report through ExportWritten, which holds either the file or an error, and
 * its text turns that into the status message, with the count of truncated workbook lines.
 */
#include "app/table_export.h"

#include "model/atomic_file.h"
#include "sheets/xlsx_writer.h"
#include "text/date_time_text.h"
#include "text/gbk.h"

#include <QHeaderView>
#include <QTableWidget>

namespace dropship {

QTableWidget* readOnlyTable(const QString& objectName, const std::vector<std::string>& utf8Captions,
                            QWidget* parent) {
    auto* table = new QTableWidget(parent);
    table->setObjectName(objectName);
    QStringList captions;
    for (const std::string& caption : utf8Captions)
        captions << QString::fromStdString(caption);
    table->setColumnCount(static_cast<int>(captions.size()));
    table->setHorizontalHeaderLabels(captions);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    return table;
}

void fillTable(QTableWidget& table, const std::vector<std::vector<std::string>>& gbkLines) {
    table.setSortingEnabled(false); // rows filled while sorting would move under the filling
    table.clearContents();
    // clearContents removes every item and setRowCount sizes the table to the lines; a line with
    // fewer cells than there are columns leaves the rest of its row empty.
    table.setRowCount(static_cast<int>(gbkLines.size()));
    for (int row = 0; row < table.rowCount(); ++row) {
        const std::vector<std::string>& cells = gbkLines[static_cast<std::size_t>(row)];
        for (int column = 0; column < static_cast<int>(cells.size()); ++column)
            table.setItem(row, column,
                          new QTableWidgetItem(
                              QString::fromStdString(gbkToUtf8(cells[static_cast<std::size_t>(column)]))));
    }
    // Turning sorting back on re-sorts the filled rows by the header's current sort column and
    // order.
    table.setSortingEnabled(true);
    table.resizeColumnsToContents();
}

ExportWritten writeCsv(const std::filesystem::path& folder, const std::string& utf8BaseName,
                       const std::string& csv) {
    const std::filesystem::path file = folder / (utf8BaseName + dateTimeText(currentDateTime(), 3) + ".csv");
    AtomicFileWriter writer(file);
    writer.append(csv);
    if (std::string error = writer.commit(); !error.empty())
        return {std::nullopt, std::move(error), 0};
    return {file, std::string(), 0};
}

ExportWritten writeWorkbook(const std::filesystem::path& folder, const std::string& utf8BaseName,
                            const std::vector<std::string>& utf8Captions,
                            const std::vector<std::vector<std::string>>& gbkLines) {
    Sheet sheet;
    for (std::size_t column = 0; column < utf8Captions.size(); ++column)
        sheet.set(0, static_cast<int>(column), SheetCell{utf8Captions[column], CellKind::Text});
    for (std::size_t line = 0; line < gbkLines.size(); ++line)
        for (std::size_t column = 0; column < gbkLines[line].size(); ++column)
            sheet.set(static_cast<int>(line) + 1, static_cast<int>(column),
                      SheetCell{gbkToUtf8(gbkLines[line][column]), CellKind::Text});
    const std::string name = utf8BaseName + dateTimeText(currentDateTime(), 3);
    const std::filesystem::path file = folder / (name + ".xlsx");
    // Written beside its name and moved there whole, so a failed export leaves no half workbook.
    const std::filesystem::path partial = folder / ("." + name + ".xlsx.part");
    const XlsxWrite written =
        writeXlsx(partial, sheet, TextArea{sheet.rowCount(), static_cast<int>(utf8Captions.size())});
    std::error_code moved;
    if (written.ok())
        std::filesystem::rename(partial, file, moved);
    // On a failed write or rename the partial file is removed; the reason given is the writer's
    // own error, or a can't-save message naming the final file when only the rename failed.
    if (!written.ok() || moved) {
        std::filesystem::remove(partial, moved);
        return {std::nullopt, written.ok() ? std::string("无法保存 ") + file.string() : written.error, 0};
    }
    // cutRows lists the rows that had a cell truncated; only their count is kept.
    return {file, std::string(), written.cutRows.size()};
}

QString ExportWritten::text(std::size_t lines) const {
    // No file means the export failed, so the error is shown instead of a count.
    if (!file)
        return QStringLiteral("导出失败：") + QString::fromStdString(error);
    QString told = QStringLiteral("已导出 %1 条到 ").arg(lines) + QString::fromStdString(file->string());
    if (cutLines > 0)
        told += QStringLiteral("（%1 条有内容超过一格能放的 32767 个字，已截断）").arg(cutLines);
    return told;
}

} // namespace dropship
