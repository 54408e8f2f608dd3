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

    m_table = readOnlyTable(QStringLiteral("匹配预览表"), previewColumnCaptions(), this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("状态"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("筛选"), this), 0, 0);
    grid->addWidget(m_text, 0, 1);
    grid->addWidget(m_riskyOnly, 0, 2);
    grid->addWidget(workbookButton, 0, 3);
    grid->addWidget(exportButton, 0, 4);
    grid->addWidget(m_table, 1, 0, 1, 5);
    grid->addWidget(m_status, 2, 0, 1, 5);
    resize(1000, 500);
    showFiltered();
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
}

std::optional<std::filesystem::path> PreviewWindow::exportShown() {
    return exportCsv(m_exportFolder, "匹配预览", tableCsv(previewColumnCaptions(), m_shown), m_shown.size(),
                     *m_status);
}

std::optional<std::filesystem::path> PreviewWindow::exportShownAsWorkbook() {
    return exportWorkbook(m_exportFolder, "匹配预览", previewColumnCaptions(), m_shown, *m_status);
}

} // namespace dropship
