#pragma once
// 发货记录: the shipping journal read back, filtered by day, order number, waybill number and
// outcome, sortable by any column, and exported to a CSV file in the working folder.

#include "shipping/journal_view.h"

#include <QDialog>
#include <filesystem>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace dropship {

class JournalWindow : public QDialog {
    Q_OBJECT
  public:
    JournalWindow(std::filesystem::path journalFile, std::filesystem::path exportFolder,
                  QWidget* parent = nullptr);

    // Reads the journal file again.
    void reload();
    // Writes the attempts shown to 发货记录<date and time>.csv in the export folder; the file, or
    // none (the reason shown in the window).
    std::optional<std::filesystem::path> exportShown();
    // The same as a workbook, 发货记录<date and time>.xlsx, every cell as text.
    std::optional<std::filesystem::path> exportShownAsWorkbook();

    // 允许再次发货: asks (a box named "允许再次发货确认", Yes or No) whether the order of the selected
    // line may be shipped again, and on Yes releases every record of it in the journal. False when
    // no line is selected.
    bool releaseSelectedOrder();

    JournalFilter filter() const;
    QTableWidget* table() const { return m_table; }
    QLabel* status() const { return m_status; }

  private:
    void showFiltered();
    void release(const std::string& gbkOrderNumber);

    std::filesystem::path m_journalFile;
    std::filesystem::path m_exportFolder;
    std::vector<JournalEntry> m_entries; // as last read
    std::vector<JournalEntry> m_shown;   // the filtered ones, in journal order
    QLineEdit* m_from;
    QLineEdit* m_to;
    QLineEdit* m_order;
    QLineEdit* m_waybill;
    QComboBox* m_outcome;
    QTableWidget* m_table;
    QLabel* m_status;
};

} // namespace dropship
