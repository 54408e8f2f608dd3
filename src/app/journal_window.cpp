#include "app/journal_window.h"

#include "app/table_export.h"
#include "text/gbk_qstring.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace dropship {
namespace {

constexpr AttemptOutcome kOutcomes[] = {
    AttemptOutcome::Shipped,
    AttemptOutcome::Failed,
    AttemptOutcome::Captcha,
    AttemptOutcome::Pending,
    AttemptOutcome::StoppedBeforeSubmit,
    AttemptOutcome::StoppedAfterSubmit,
    AttemptOutcome::FoundShipped,
    AttemptOutcome::FoundUnshipped,
};

} // namespace

JournalWindow::JournalWindow(std::filesystem::path journalFile, std::filesystem::path exportFolder,
                             QWidget* parent)
    : QDialog(parent), m_journalFile(std::move(journalFile)), m_exportFolder(std::move(exportFolder)) {
    setObjectName(QStringLiteral("发货记录窗口"));
    setWindowTitle(QStringLiteral("发货记录"));
    auto edit = [this](const QString& name, const QString& hint) {
        auto* box = new QLineEdit(this);
        box->setObjectName(name);
        box->setPlaceholderText(hint);
        connect(box, &QLineEdit::textChanged, this, &JournalWindow::showFiltered);
        return box;
    };
    m_from = edit(QStringLiteral("从日期"), QStringLiteral("yyyy-MM-dd"));
    m_to = edit(QStringLiteral("到日期"), QStringLiteral("yyyy-MM-dd"));
    m_order = edit(QStringLiteral("订单号"), QString());
    m_waybill = edit(QStringLiteral("快递单号"), QString());
    m_outcome = new QComboBox(this);
    m_outcome->setObjectName(QStringLiteral("结果"));
    m_outcome->addItem(QStringLiteral("全部"));
    for (const AttemptOutcome outcome : kOutcomes)
        m_outcome->addItem(QString::fromUtf8(outcomeText(outcome)), static_cast<int>(outcome));
    connect(m_outcome, &QComboBox::currentIndexChanged, this, &JournalWindow::showFiltered);

    m_table = readOnlyTable(QStringLiteral("发货记录表"), journalColumnCaptions(), this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("状态"));
    auto* reloadButton = new QPushButton(QStringLiteral("刷新"), this);
    reloadButton->setObjectName(QStringLiteral("刷新"));
    connect(reloadButton, &QPushButton::clicked, this, &JournalWindow::reload);
    auto* exportButton = new QPushButton(QStringLiteral("导出CSV"), this);
    exportButton->setObjectName(QStringLiteral("导出CSV"));
    connect(exportButton, &QPushButton::clicked, this, [this] { exportShown(); });
    auto* workbookButton = new QPushButton(QStringLiteral("导出Excel"), this);
    workbookButton->setObjectName(QStringLiteral("导出Excel"));
    connect(workbookButton, &QPushButton::clicked, this, [this] { exportShownAsWorkbook(); });

    auto* grid = new QGridLayout(this);
    int column = 0;
    for (const auto& [caption, field] : {std::pair<QString, QWidget*>{QStringLiteral("从"), m_from},
                                         {QStringLiteral("到"), m_to},
                                         {QStringLiteral("订单号"), m_order},
                                         {QStringLiteral("快递单号"), m_waybill},
                                         {QStringLiteral("结果"), m_outcome}}) {
        grid->addWidget(new QLabel(caption, this), 0, column++);
        grid->addWidget(field, 0, column++);
    }
    grid->addWidget(reloadButton, 0, column++);
    grid->addWidget(workbookButton, 0, column++);
    grid->addWidget(exportButton, 0, column++);
    grid->addWidget(m_table, 1, 0, 1, column);
    grid->addWidget(m_status, 2, 0, 1, column);
    resize(1000, 500);
    reload();
}

JournalFilter JournalWindow::filter() const {
    JournalFilter filter{m_from->text().trimmed().toStdString(), m_to->text().trimmed().toStdString(),
                         toGbk(m_order->text().trimmed()), toGbk(m_waybill->text().trimmed()), std::nullopt};
    if (m_outcome->currentIndex() > 0)
        filter.outcome = static_cast<AttemptOutcome>(m_outcome->currentData().toInt());
    return filter;
}

void JournalWindow::reload() {
    std::string error;
    const std::unique_ptr<ShippingJournal> journal = ShippingJournal::open(m_journalFile, error);
    std::optional<std::vector<JournalEntry>> read;
    if (journal)
        read = journal->entries();
    m_entries = read ? std::move(*read) : std::vector<JournalEntry>();
    showFiltered();
    if (!read)
        m_status->setText(QStringLiteral("发货记录读不出来：") +
                          QString::fromStdString(journal ? journal->lastError() : error));
}

void JournalWindow::showFiltered() {
    m_shown = filterJournal(m_entries, filter());
    std::vector<std::vector<std::string>> lines;
    for (const JournalEntry& entry : m_shown)
        lines.push_back(journalCells(entry));
    fillTable(*m_table, lines);
    m_status->setText(QStringLiteral("共 %1 条，显示 %2 条").arg(m_entries.size()).arg(m_shown.size()));
}

std::optional<std::filesystem::path> JournalWindow::exportShown() {
    return exportCsv(m_exportFolder, "发货记录", journalCsv(m_shown), m_shown.size(), *m_status);
}

std::optional<std::filesystem::path> JournalWindow::exportShownAsWorkbook() {
    std::vector<std::vector<std::string>> lines;
    for (const JournalEntry& entry : m_shown)
        lines.push_back(journalCells(entry));
    return exportWorkbook(m_exportFolder, "发货记录", journalColumnCaptions(), lines, *m_status);
}

} // namespace dropship
