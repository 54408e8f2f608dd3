/*
 * Builds the journal dialog: four text boxes and an outcome choice that filter the journal, a
 * read-only table, and buttons to reload, export and release an order. Every edit of a filter goes
 * to showFiltered. It filters the entries that reload last read, stores the result in m_shown and
 * refills the table and the status line. Exports hand a copy of the m_shown pointer to the
 * TableExportRunner. Because later filtering makes a new vector, the vector being written never
 * changes. Releasing an order asks first in a box that does not block, and only a Yes rewrites the
 * journal and reloads it.
 */
#include "app/journal_window.h"

#include "app/date_box_check.h"
#include "app/table_export.h"
#include "app/table_export_runner.h"
#include "text/gbk_qstring.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

namespace dropship {
namespace {

// The outcomes in the 结果 box, in this order after 全部. Each item stores the enum's int value as its
// data, which filter() casts back, so this order only decides what the owner sees.
constexpr AttemptOutcome kOutcomes[] = {
    AttemptOutcome::Shipped,
    AttemptOutcome::ConfirmedLater,
    AttemptOutcome::Unconfirmed,
    AttemptOutcome::Refused,
    AttemptOutcome::NotPressed,
    AttemptOutcome::FoundShipped,
    AttemptOutcome::Closed,
    AttemptOutcome::Held,
    AttemptOutcome::Captcha,
    AttemptOutcome::CaptchaAfterSubmit,
    AttemptOutcome::Pending,
    AttemptOutcome::StoppedBeforeSubmit,
    AttemptOutcome::StoppedAfterSubmit,
    AttemptOutcome::Failed,
};

} // namespace

JournalWindow::JournalWindow(std::filesystem::path journalFile, std::filesystem::path exportFolder,
                             QWidget* parent)
    : QDialog(parent), m_journalFile(std::move(journalFile)), m_exportFolder(std::move(exportFolder)) {
    setObjectName(QStringLiteral("发货记录窗口"));
    setWindowTitle(QStringLiteral("发货记录"));
    // Each box refilters on every keystroke through textChanged, so the table follows the typing
    // without a button.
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
    // Index 0 carries no data, and filter() reads index 0 as "no outcome filter", so 全部 must stay
    // the first item.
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
    connect(exportButton, &QPushButton::clicked, this, &JournalWindow::exportShown);
    auto* workbookButton = new QPushButton(QStringLiteral("导出Excel"), this);
    workbookButton->setObjectName(QStringLiteral("导出Excel"));
    connect(workbookButton, &QPushButton::clicked, this, &JournalWindow::exportShownAsWorkbook);
    // The runner is given the status label and both export buttons; its finished signal is passed
    // on as this window's exportFinished.
    m_exports = new TableExportRunner(m_status, {exportButton, workbookButton}, this);
    connect(m_exports, &TableExportRunner::finished, this, &JournalWindow::exportFinished);
    auto* releaseButton = new QPushButton(QStringLiteral("允许再次发货"), this);
    releaseButton->setObjectName(QStringLiteral("允许再次发货"));
    connect(releaseButton, &QPushButton::clicked, this, [this] { releaseSelectedOrder(); });

    // Row 0 holds the label and field pairs and then the buttons, and column counts them all. Five
    // pairs (10 columns) plus four buttons leave column at 14, the span of the table, the progress
    // bar and the status line below.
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
    grid->addWidget(releaseButton, 0, column++);
    grid->addWidget(m_table, 1, 0, 1, column);
    grid->addWidget(m_exports->bar(), 2, 0, 1, column);
    grid->addWidget(m_status, 3, 0, 1, column);
    resize(1000, 500);
    // This must come after every widget is made, since reload runs showFiltered, which reads all
    // the filter boxes and writes m_status.
    reload();
}

// The order and waybill numbers are trimmed, so spaces before or after a pasted number do not stop
// a match. Both are turned into GBK before they go into the filter.
JournalFilter JournalWindow::filter() const {
    // A day that is not one is left out of the filter (showFiltered says why).
    JournalFilter filter{readDateBox(QStringLiteral("从"), m_from->text()).day.toStdString(),
                         readDateBox(QStringLiteral("到"), m_to->text()).day.toStdString(),
                         toGbk(m_order->text().trimmed()), toGbk(m_waybill->text().trimmed()), std::nullopt};
    // Index 0 is 全部; any other index reads back the enum value stored as the item's data.
    if (m_outcome->currentIndex() > 0)
        filter.outcome = static_cast<AttemptOutcome>(m_outcome->currentData().toInt());
    return filter;
}

// Opens the journal again on every call. If the open fails, or entries() gives nothing, the table
// is emptied rather than left holding the old rows.
void JournalWindow::reload() {
    std::string error;
    const std::unique_ptr<ShippingJournal> journal = ShippingJournal::open(m_journalFile, error);
    std::optional<std::vector<JournalEntry>> read;
    if (journal)
        read = journal->entries();
    // An empty list on failure, so the count and the table show 0 instead of earlier data.
    m_entries = read ? std::move(*read) : std::vector<JournalEntry>();
    showFiltered();
    // This comes after showFiltered, whose count text would otherwise replace the error. The error
    // comes from open's out-parameter when no journal was opened, and from lastError() otherwise.
    if (!read)
        m_status->setText(QStringLiteral("发货记录读不出来：") +
                          QString::fromStdString(journal ? journal->lastError() : error));
}

// A new shared vector each time, so an export still running keeps the vector it took. Example:
// with 120 entries of which 7 pass the filter, the status reads "共 120 条，显示 7 条", and each date
// box's problem is added after "。".
void JournalWindow::showFiltered() {
    m_shown = std::make_shared<const std::vector<JournalEntry>>(filterJournal(m_entries, filter()));
    std::vector<std::vector<std::string>> lines;
    for (const JournalEntry& entry : *m_shown)
        lines.push_back(journalCells(entry));
    fillTable(*m_table, lines);
    QString status = QStringLiteral("共 %1 条，显示 %2 条").arg(m_entries.size()).arg(m_shown->size());
    for (const auto& [caption, box] :
         {std::pair{QStringLiteral("从"), m_from}, std::pair{QStringLiteral("到"), m_to}})
        if (const QString problem = readDateBox(caption, box->text()).problem; !problem.isEmpty())
            status += QStringLiteral("。") + problem;
    m_status->setText(status);
}

// The order number is read from the table's own item at the current row, so it is right whatever
// column the table is sorted by. Gives false when no row is current or the row has no item in the
// order column. Gives true once the question is asked, not once the order is released.
bool JournalWindow::releaseSelectedOrder() {
    constexpr int kOrderColumn = 1;
    const int row = m_table->currentRow();
    const QTableWidgetItem* order = row < 0 ? nullptr : m_table->item(row, kOrderColumn);
    if (!order) {
        m_status->setText(QStringLiteral("请先选中要再次发货的订单的一条记录"));
        return false;
    }
    const QString orderNumber = order->text();
    // Asked without a nested event loop: the answer comes back through the box's signal.
    auto* box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("允许再次发货"),
        QStringLiteral(
            "发货记录中的订单 %1 不会再被批量发货提交，因为它已发货或交易已关闭。\n"
            "允许再次发货后，下次批量发货会把它当作未发货的订单再次提交（卖家订单中这一行需要"
            "没有快递公司，可用“标记为未发货”）。只有确实要重新发货时才这样做。\n\n确定允许再次发货吗？")
            .arg(orderNumber),
        QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName(QStringLiteral("允许再次发货确认"));
    box->setDefaultButton(QMessageBox::No);
    // open() returns at once. The box deletes itself after the answer, and its finished signal
    // carries the button pressed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The GBK order number is taken when the question is asked. A Yes then acts on the order named
    // in the box, even if the selection or the table changed in the meantime.
    connect(box, &QMessageBox::finished, this, [this, gbkOrder = toGbk(orderNumber)](int answer) {
        if (answer == QMessageBox::Yes)
            release(gbkOrder);
    });
    box->open();
    return true;
}

// Opens the journal afresh for the write. On failure the error is shown and the table stays as it
// was.
void JournalWindow::release(const std::string& gbkOrderNumber) {
    std::string error;
    const std::unique_ptr<ShippingJournal> journal = ShippingJournal::open(m_journalFile, error);
    if (!journal || !journal->releaseOrder(gbkOrderNumber)) {
        m_status->setText(QStringLiteral("发货记录写不进去：") +
                          QString::fromStdString(journal ? journal->lastError() : error));
        return;
    }
    // Reload comes first, because its showFiltered would overwrite the success text.
    reload();
    m_status->setText(QStringLiteral("订单 %1 已允许再次发货").arg(fromGbk(gbkOrderNumber)));
}

void JournalWindow::exportShown() {
    startExport(false);
}

void JournalWindow::exportShownAsWorkbook() {
    startExport(true);
}

// The busy text counts m_shown as it is now. The work takes the pointer and the folder by value,
// so it does not depend on the window's members while it runs.
void JournalWindow::startExport(bool workbook) {
    const QString busy = QStringLiteral("正在导出 %1 条…").arg(m_shown->size());
    m_exports->start(busy, [shown = m_shown, folder = m_exportFolder, workbook](std::stop_token stop) {
        // The CSV is written in one call, with no stop check inside it.
        if (!workbook) {
            const ExportWritten written = writeCsv(folder, "发货记录", journalCsv(*shown));
            return TableExportOutcome{written.file, written.text(shown->size())};
        }
        std::vector<std::vector<std::string>> lines;
        lines.reserve(shown->size());
        for (const JournalEntry& entry : *shown) {
            // The workbook rows are built one by one, and a stop asked for between rows gives an
            // empty outcome, that is, no file.
            if (stop.stop_requested())
                return TableExportOutcome{};
            lines.push_back(journalCells(entry));
        }
        const ExportWritten written = writeWorkbook(folder, "发货记录", journalColumnCaptions(), lines);
        return TableExportOutcome{written.file, written.text(lines.size())};
    });
}

} // namespace dropship
