#pragma once
// 预览匹配: what 批量发货 would do now, without shipping (see match_preview.h), as a table that
// can be sorted by any column, narrowed to lines holding a text or to the risky ones, and
// exported to a CSV file or a workbook in the working folder. A double click on a line shows its
// order in the sales list.
//
// On lists of a year's orders the preview takes seconds to work out, and sorting or filtering its
// 100,000 lines takes a good part of a second: all of that runs on threads of the window's own,
// with the progress shown, and the window's thread only shows the results; so do the exports. The lines are
// given back to the system when the window closes.

#include "listmodel/line_order.h"
#include "model/order_list.h"
#include "shipping/carrier_table.h"

#include <QDialog>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace dropship {

class LatestWork;
class LineTableModel;
class TableExportRunner;

class PreviewWindow : public QDialog {
    Q_OBJECT
  public:
    // Works out the preview of the two lists (the journal file consulted when it opens, the
    // carriers as the caller read them) at once.
    PreviewWindow(std::shared_ptr<const OrderList> sales, std::shared_ptr<const OrderList> purchases,
                  std::filesystem::path journalFile, CarrierTable carriers,
                  std::filesystem::path exportFolder, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // Writes the lines shown to 匹配预览<date and time>.csv in the export folder, on a thread of its
    // own; exportFinished tells when it is done.
    void exportShown();
    // The same as a workbook, 匹配预览<date and time>.xlsx, every cell as text.
    void exportShownAsWorkbook();
    TableExportRunner* exports() const { return m_exports; }
    QTableView* table() const { return m_table; }
    LineTableModel* model() const { return m_model; }
    QLabel* status() const { return m_status; }
    QLabel* summary() const { return m_summary; }
    // The preview has been worked out and the lines shown are those of the filter and order asked
    // for last.
    bool isSettled() const { return m_lines && !m_typing.isActive() && m_shownGeneration == m_generation; }

    // Said after the counts in the line above the table, once they are known.
    void setSummaryNote(const QString& text);
    // What 加入快递公司表 (or a double click) does for a line whose carrier the table lacks: it is
    // given that carrier's name.
    void setCarrierAction(std::function<void(const QString& carrierName)> action);
    // The carrier of the current line when the table lacks it; empty otherwise.
    QString carrierToAdd() const;
    // What a double click on a line does otherwise: it is given the sales row of the line.
    void setRowAction(std::function<void(RowId salesRow)> action);

    // A double click on the line shown at row: the carrier action for a line whose carrier the
    // table lacks, the row action for the others.
    void activateLine(int row);

  signals:
    void settled();                           // isSettled() has become true
    void exported(const QString& file);       // a file was written (UTF-8 path)
    void exportFinished(const QString& file); // an export ended: its file, empty when none

  private:
    void showLines(std::shared_ptr<const TextLines> lines,
                   std::shared_ptr<const std::vector<RowId>> salesRows, const QString& counts);
    void startExport(bool workbook);
    void requestOrder();
    void showProgress();
    void showCounts();
    void updateCarrierButton();

    std::filesystem::path m_exportFolder;
    std::shared_ptr<const TextLines> m_lines;              // null until worked out
    std::shared_ptr<const std::vector<RowId>> m_salesRows; // the sales row of each line
    int m_sortColumn = -1;
    bool m_descending = false;
    int m_generation = 0;      // of the last order asked for
    int m_shownGeneration = 0; // of the order shown
    QLineEdit* m_text;
    QCheckBox* m_riskyOnly;
    QTableView* m_table;
    LineTableModel* m_model;
    QProgressBar* m_progress;
    QLabel* m_status;
    QLabel* m_summary;
    QString m_counts; // the confirmation's words, once the preview is worked out
    QString m_summaryNote;
    QPushButton* m_addCarrier;
    std::function<void(const QString&)> m_carrierAction;
    std::function<void(RowId)> m_rowAction;
    TableExportRunner* m_exports;
    QTimer m_typing;        // a short pause after the last keystroke before filtering
    QTimer m_progressTimer; // reads the build's progress a few times a second
    struct BuildProgress {
        std::atomic<int> done{0};
        std::atomic<int> total{0};
    };
    std::shared_ptr<BuildProgress> m_buildProgress = std::make_shared<BuildProgress>();
    // Last, so that they are stopped and joined first: they post to this window.
    std::unique_ptr<LatestWork> m_orderWork;
    std::jthread m_build;
};

} // namespace dropship
