#include "app/preview_window.h"

#include "app/table_export.h"
#include "shipping/match_preview.h"
#include "shipping/table_csv.h"
#include "text/gbk.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace dropship {

PreviewWindow::PreviewWindow(std::vector<std::vector<std::string>> lines, std::filesystem::path exportFolder,
                             QWidget* parent)
    : QDialog(parent), m_lines(std::move(lines)), m_exportFolder(std::move(exportFolder)) {
    setObjectName(QStringLiteral("匹配预览窗口"));
    setWindowTitle(QStringLiteral("匹配预览"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("筛选"));
    m_text->setPlaceholderText(QStringLiteral("订单号、收件人、快递单号…"));
    connect(m_text, &QLineEdit::textChanged, this, &PreviewWindow::showFiltered);
    m_riskyOnly = new QCheckBox(QStringLiteral("只看有风险的"), this);
    m_riskyOnly->setObjectName(QStringLiteral("只看有风险的"));
    connect(m_riskyOnly, &QCheckBox::toggled, this, &PreviewWindow::showFiltered);
    auto* exportButton = new QPushButton(QStringLiteral("导出CSV"), this);
    exportButton->setObjectName(QStringLiteral("导出CSV"));
    connect(exportButton, &QPushButton::clicked, this, [this] { exportShown(); });
    auto* workbookButton = new QPushButton(QStringLiteral("导出Excel"), this);
    workbookButton->setObjectName(QStringLiteral("导出Excel"));
    connect(workbookButton, &QPushButton::clicked, this, [this] { exportShownAsWorkbook(); });

    m_addCarrier = new QPushButton(QStringLiteral("加入快递公司表"), this);
    m_addCarrier->setObjectName(QStringLiteral("加入快递公司表"));
    m_addCarrier->setToolTip(
        QStringLiteral("这一行的快递公司不在快递公司表中：打开快递公司表，填好它的名称"));
    connect(m_addCarrier, &QPushButton::clicked, this, [this] {
        if (m_carrierAction && !carrierToAdd().isEmpty())
            m_carrierAction(carrierToAdd());
    });

    m_table = readOnlyTable(QStringLiteral("匹配预览表"), previewColumnCaptions(), this);
    connect(m_table, &QTableWidget::currentCellChanged, this, &PreviewWindow::updateCarrierButton);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] {
        if (m_carrierAction && !carrierToAdd().isEmpty())
            m_carrierAction(carrierToAdd());
    });
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("状态"));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("摘要"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_summary, 0, 0, 1, 6);
    grid->addWidget(new QLabel(QStringLiteral("筛选"), this), 1, 0);
    grid->addWidget(m_text, 1, 1);
    grid->addWidget(m_riskyOnly, 1, 2);
    grid->addWidget(m_addCarrier, 1, 3);
    grid->addWidget(workbookButton, 1, 4);
    grid->addWidget(exportButton, 1, 5);
    grid->addWidget(m_table, 2, 0, 1, 6);
    grid->addWidget(m_status, 3, 0, 1, 6);
    resize(1100, 500);
    showFiltered();
}

void PreviewWindow::setSummary(const QString& text) {
    m_summary->setText(text);
}

void PreviewWindow::setCarrierAction(std::function<void(const QString&)> action) {
    m_carrierAction = std::move(action);
    updateCarrierButton();
}

QString PreviewWindow::carrierToAdd() const {
    const int row = m_table->currentRow();
    if (row < 0)
        return {};
    const QTableWidgetItem* carrier = m_table->item(row, kPreviewCarrierColumn);
    const QTableWidgetItem* code = m_table->item(row, kPreviewCodeColumn);
    if (!carrier || carrier->text().isEmpty() || (code && !code->text().isEmpty()))
        return {};
    return carrier->text();
}

void PreviewWindow::updateCarrierButton() {
    m_addCarrier->setEnabled(m_carrierAction && !carrierToAdd().isEmpty());
}

void PreviewWindow::showFiltered() {
    const std::string text = utf8ToGbk(m_text->text().trimmed().toStdString());
    m_shown.clear();
    for (const std::vector<std::string>& line : m_lines) {
        if (m_riskyOnly->isChecked() && line[kPreviewRiskColumn].empty())
            continue;
        bool holds = text.empty();
        for (const std::string& cell : line)
            holds = holds || cell.find(text) != std::string::npos;
        if (holds)
            m_shown.push_back(line);
    }
    fillTable(*m_table, m_shown);
    m_status->setText(QStringLiteral("共 %1 条，显示 %2 条").arg(m_lines.size()).arg(m_shown.size()));
    updateCarrierButton();
}

std::optional<std::filesystem::path> PreviewWindow::exportShown() {
    return exportCsv(m_exportFolder, "匹配预览", tableCsv(previewColumnCaptions(), m_shown), m_shown.size(),
                     *m_status);
}

std::optional<std::filesystem::path> PreviewWindow::exportShownAsWorkbook() {
    return exportWorkbook(m_exportFolder, "匹配预览", previewColumnCaptions(), m_shown, *m_status);
}

} // namespace dropship
