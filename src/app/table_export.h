#pragma once
// What the journal and preview windows share: a table of GBK lines shown in a QTableWidget, and
// those lines written as a CSV file in the working folder.

#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QTableWidget;
class QWidget;

namespace dropship {

// A table of whole rows that cannot be edited, with the captions (UTF-8) as its columns.
QTableWidget* readOnlyTable(const QString& objectName, const std::vector<std::string>& utf8Captions,
                            QWidget* parent);

// Replaces the table's rows with the lines (GBK cells), sorting kept as the user chose it.
void fillTable(QTableWidget& table, const std::vector<std::vector<std::string>>& gbkLines);

// Writes csv to <folder>/<baseName><yyyyMMddhhmmss>.csv and tells the outcome in status.
std::optional<std::filesystem::path> exportCsv(const std::filesystem::path& folder,
                                               const std::string& utf8BaseName, const std::string& csv,
                                               std::size_t lines, QLabel& status);

} // namespace dropship
