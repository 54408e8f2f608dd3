#pragma once
// 预览匹配: what 批量发货 would do now, without shipping (see match_preview.h), as a table that
// can be sorted by any column, narrowed to lines holding a text or to the risky ones, and
// exported to a CSV file in the working folder.

#include <QDialog>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace dropship {

class PreviewWindow : public QDialog {
    Q_OBJECT
  public:
    // The lines of previewTable (GBK cells).
    PreviewWindow(std::vector<std::vector<std::string>> lines, std::filesystem::path exportFolder,
                  QWidget* parent = nullptr);

    // Writes the lines shown to 匹配预览<date and time>.csv in the export folder.
    std::optional<std::filesystem::path> exportShown();
    // The same as a workbook, 匹配预览<date and time>.xlsx, every cell as text.
    std::optional<std::filesystem::path> exportShownAsWorkbook();
    QTableWidget* table() const { return m_table; }
    QLabel* status() const { return m_status; }
    QLabel* summary() const { return m_summary; }

    // What a run would do, in one line above the table (the confirmation's words).
    void setSummary(const QString& text);
    // What 加入快递公司表 (or a double click) does for a line whose carrier the table lacks: it is
    // given that carrier's name.
    void setCarrierAction(std::function<void(const QString& carrierName)> action);
    // The carrier of the current line when the table lacks it; empty otherwise.
    QString carrierToAdd() const;

  private:
    void showFiltered();
    void updateCarrierButton();

    std::vector<std::vector<std::string>> m_lines;
    std::vector<std::vector<std::string>> m_shown;
    std::filesystem::path m_exportFolder;
    QLineEdit* m_text;
    QCheckBox* m_riskyOnly;
    QTableWidget* m_table;
    QLabel* m_status;
    QLabel* m_summary;
    QPushButton* m_addCarrier;
    std::function<void(const QString&)> m_carrierAction;
};

} // namespace dropship
