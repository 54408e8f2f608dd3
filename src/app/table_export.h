#pragma once
// What the journal and preview windows share: a table of GBK lines shown in a QTableWidget, and
// those lines written to the working folder as a workbook (every cell text, so no spreadsheet
// turns an order number into a rounded number or evaluates a buyer's "=1+1") or as a CSV file
// (table_export_runner.h writes them off the window's thread).

#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QTableWidget;
class QWidget;

namespace dropship {

// A table of whole rows that cannot be edited, with the captions (UTF-8) as its columns.
QTableWidget* readOnlyTable(const QString& objectName, const std::vector<std::string>& utf8Captions,
                            QWidget* parent);

// Replaces the table's rows with the lines (GBK cells), sorting kept as the user chose it.
void fillTable(QTableWidget& table, const std::vector<std::vector<std::string>>& gbkLines);

// What writing an export came to: the file, or the reason (UTF-8) it was not written.
struct ExportWritten {
    std::optional<std::filesystem::path> file;
    std::string error;
    std::size_t cutLines = 0; // lines of a workbook with a cell past what a cell holds, cut at the limit
    // The outcome in the owner's words.
    QString text(std::size_t lines) const;
};

// Writes csv to <folder>/<baseName><yyyyMMddhhmmss>.csv, whole or not at all. Touches no widget.
ExportWritten writeCsv(const std::filesystem::path& folder, const std::string& utf8BaseName,
                       const std::string& csv);

// Writes the captions and lines to <folder>/<baseName><yyyyMMddhhmmss>.xlsx, every cell as text,
// whole or not at all. Touches no widget: callable from any thread.
ExportWritten writeWorkbook(const std::filesystem::path& folder, const std::string& utf8BaseName,
                            const std::vector<std::string>& utf8Captions,
                            const std::vector<std::vector<std::string>>& gbkLines);

} // namespace dropship
