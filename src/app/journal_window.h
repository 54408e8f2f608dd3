#pragma once
// 发货记录: the shipping journal read back, filtered by day, order number, waybill number and
// outcome, sortable by any column, and exported to a CSV file or a workbook in the working folder
// (written off the window's thread).

#include "shipping/journal_view.h"

#include <QDialog>
#include <filesystem>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace dropship {

class TableExportRunner;

class JournalWindow : public QDialog {
    Q_OBJECT
  public:
    JournalWindow(std::filesystem::path journalFile, std::filesystem::path exportFolder,
                  QWidget* parent = nullptr);

    // Reads the journal file again.
    void reload();
    // Writes the attempts shown to 发货记录<date and time>.csv in the export folder, on a thread of
    // its own; exportFinished tells the file, or none (the reason shown in the window).
    void exportShown();
    // The same as a workbook, 发货记录<date and time>.xlsx, every cell as text.
    void exportShownAsWorkbook();
    TableExportRunner* exports() const { return m_exports; }

    // 允许再次发货: asks (a box named "允许再次发货确认", Yes or No) whether the order of the selected
    // line may be shipped again, and on Yes releases every record of it in the journal. False when
    // no line is selected.
    bool releaseSelectedOrder();

    JournalFilter filter() const;
    QTableWidget* table() const { return m_table; }
    QLabel* status() const { return m_status; }

  signals:
    void exportFinished(const QString& file); // an export ended: its file (UTF-8), empty when none

  private:
    void showFiltered();
    void startExport(bool workbook);
    void release(const std::string& gbkOrderNumber);

    std::filesystem::path m_journalFile;
    std::filesystem::path m_exportFolder;
    std::vector<JournalEntry> m_entries; // as last read
    // The filtered ones, in journal order; shared with a running export.
    std::shared_ptr<const std::vector<JournalEntry>> m_shown = std::make_shared<std::vector<JournalEntry>>();
    QLineEdit* m_from;
    QLineEdit* m_to;
    QLineEdit* m_order;
    QLineEdit* m_waybill;
    QComboBox* m_outcome;
    QTableWidget* m_table;
    QLabel* m_status;
    TableExportRunner* m_exports;
};

} // namespace dropship
