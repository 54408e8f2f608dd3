/*
 * The constructor starts a jthread that runs previewMatches over the two lists and the journal.
 * That thread writes progress into shared atomics, which a 100 ms timer copies to the bar, then
 * posts the lines and each line's sales row to showLines. Filtering and sorting go through
 * requestOrder, which numbers each request and runs lineOrder on LatestWork. A result is shown
 * only if its number is still the latest, and isSettled compares those numbers. Exports copy the
 * shown order of the shared, unchanging lines and write on TableExportRunner. The destructor stops
 * and joins both workers before freeing the lines.
 */
#include "app/preview_window.h"

#include "app/latest_work.h"
#include "app/table_export.h"
#include "app/table_export_runner.h"
#include "listmodel/line_table_model.h"
#include "model/order_list.h"
#include "shipping/match_preview.h"
#include "shipping/shipping_journal.h"
#include "shipping/table_csv.h"
#include "text/gbk.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <malloc.h>
#include <numeric>

namespace dropship {
namespace {

// Each keystroke restarts the single-shot timer, so typing three characters quickly runs one
// filter, not three.
constexpr int kTypingPauseMs = 150;

QStringList captions() {
    QStringList texts;
    for (const std::string& caption : previewColumnCaptions())
        texts << QString::fromStdString(caption);
    return texts;
}

} // namespace

PreviewWindow::PreviewWindow(std::shared_ptr<const OrderList> sales,
                             std::shared_ptr<const OrderList> purchases, std::filesystem::path journalFile,
                             CarrierTable carriers, std::filesystem::path exportFolder, QWidget* parent)
    : QDialog(parent), m_exportFolder(std::move(exportFolder)), m_orderWork(std::make_unique<LatestWork>()) {
    setObjectName(QStringLiteral("匹配预览窗口"));
    setWindowTitle(QStringLiteral("匹配预览"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("筛选"));
    m_text->setPlaceholderText(QStringLiteral("订单号、收件人、快递单号…"));
    m_text->setClearButtonEnabled(true);
    m_typing.setSingleShot(true);
    m_typing.setInterval(kTypingPauseMs);
    connect(m_text, &QLineEdit::textChanged, &m_typing, qOverload<>(&QTimer::start));
    connect(&m_typing, &QTimer::timeout, this, &PreviewWindow::requestOrder);
    m_riskyOnly = new QCheckBox(QStringLiteral("只看有风险的"), this);
    m_riskyOnly->setObjectName(QStringLiteral("只看有风险的"));
    // Ticking the risk box refilters at once, without the typing pause.
    connect(m_riskyOnly, &QCheckBox::toggled, this, &PreviewWindow::requestOrder);
    auto* exportButton = new QPushButton(QStringLiteral("导出CSV"), this);
    exportButton->setObjectName(QStringLiteral("导出CSV"));
    connect(exportButton, &QPushButton::clicked, this, &PreviewWindow::exportShown);
    auto* workbookButton = new QPushButton(QStringLiteral("导出Excel"), this);
    workbookButton->setObjectName(QStringLiteral("导出Excel"));
    connect(workbookButton, &QPushButton::clicked, this, &PreviewWindow::exportShownAsWorkbook);

    m_addCarrier = new QPushButton(QStringLiteral("加入快递公司表"), this);
    m_addCarrier->setObjectName(QStringLiteral("加入快递公司表"));
    m_addCarrier->setToolTip(
        QStringLiteral("这一行的快递公司不在快递公司表中：打开快递公司表，填好它的名称"));
    // The carrier name is looked up again from the current line at the moment of the click.
    connect(m_addCarrier, &QPushButton::clicked, this, [this] {
        if (m_carrierAction && !carrierToAdd().isEmpty())
            m_carrierAction(carrierToAdd());
    });

    m_model = new LineTableModel(captions(), this);
    // The model does not sort by itself: it reports the header click, and the order is worked out
    // off the window's thread like a filter.
    connect(m_model, &LineTableModel::sortRequested, this, [this](int column, Qt::SortOrder order) {
        m_sortColumn = column;
        m_descending = order == Qt::DescendingOrder;
        requestOrder();
    });
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("匹配预览表"));
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    // A fixed row height: 100,000 rows then cost no more to lay out than a screenful.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    // Starts unsorted (indicator -1, matching m_sortColumn = -1), and the sort can be cleared
    // again to get back the preview's own order.
    m_table->horizontalHeader()->setSortIndicatorClearable(true);
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
    // Moving to another line decides again whether 加入快递公司表 applies.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &PreviewWindow::updateCarrierButton);
    connect(m_table, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { activateLine(index.row()); });
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("预览进度"));
    m_progress->setFormat(QStringLiteral("正在计算：第 %v / 共 %m 单"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("状态"));
    m_status->setText(QStringLiteral("正在计算匹配预览…"));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("摘要"));
    m_exports = new TableExportRunner(m_status, {exportButton, workbookButton}, this);
    // exported is sent only when a file was written; exportFinished is sent either way.
    connect(m_exports, &TableExportRunner::finished, this, [this](const QString& file) {
        if (!file.isEmpty())
            emit exported(file);
        emit exportFinished(file);
    });

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_summary, 0, 0, 1, 6);
    grid->addWidget(new QLabel(QStringLiteral("筛选"), this), 1, 0);
    grid->addWidget(m_text, 1, 1);
    grid->addWidget(m_riskyOnly, 1, 2);
    grid->addWidget(m_addCarrier, 1, 3);
    grid->addWidget(workbookButton, 1, 4);
    grid->addWidget(exportButton, 1, 5);
    grid->addWidget(m_table, 2, 0, 1, 6);
    grid->addWidget(m_progress, 3, 0, 1, 6);
    grid->addWidget(m_exports->bar(), 4, 0, 1, 6);
    grid->addWidget(m_status, 5, 0, 1, 6);
    resize(1100, 500);
    updateCarrierButton();

    m_progressTimer.setInterval(100);
    connect(&m_progressTimer, &QTimer::timeout, this, &PreviewWindow::showProgress);
    m_progressTimer.start();
    // The thread posts to this window, so it relies on the destructor joining it before any member
    // goes away.
    m_build = std::jthread([this, sales = std::move(sales), purchases = std::move(purchases),
                            journalFile = std::move(journalFile), carriers = std::move(carriers),
                            progress = m_buildProgress](std::stop_token stop) {
        std::string error;
        // Null when the journal does not open; the preview is then worked out without it.
        const std::unique_ptr<ShippingJournal> journal = ShippingJournal::open(journalFile, error);
        // Returning false once a stop is asked for is how the destructor's request_stop cuts a
        // long build short.
        const std::vector<PreviewRow> rows =
            previewMatches(*sales, *purchases, journal.get(), carriers, [&](int done, int total) {
                progress->done.store(done, std::memory_order_relaxed);
                progress->total.store(total, std::memory_order_relaxed);
                return !stop.stop_requested();
            });
        // A stopped build posts nothing, because the window is being destroyed.
        if (stop.stop_requested())
            return;
        const QString counts = QString::fromStdString(confirmationText(previewCounts(rows)));
        auto lines = std::make_shared<const TextLines>(previewTable(rows));
        // previewTable's lines: one per pair, one for a row without pairs.
        auto salesRows = std::make_shared<std::vector<RowId>>();
        salesRows->reserve(lines->size());
        // A row with 3 pairs adds its sales row 3 times and a row with none adds it once, so
        // salesRows[i] is the sales row of line i.
        for (const PreviewRow& row : rows)
            salesRows->insert(salesRows->end(), std::max<std::size_t>(row.pairs.size(), 1), row.sales);
        QMetaObject::invokeMethod(
            this,
            [this, lines = std::move(lines), salesRows = std::move(salesRows), counts]() mutable {
                showLines(std::move(lines), std::move(salesRows), counts);
            },
            Qt::QueuedConnection);
    });
}

// Order matters: the build is stopped and joined and the order worker destroyed first, so no
// worker runs while the model and lines are freed.
PreviewWindow::~PreviewWindow() {
    m_build.request_stop();
    if (m_build.joinable())
        m_build.join();
    m_orderWork.reset();
    // A year's preview is hundreds of thousands of small texts; once they are freed, the heap's free
    // pages go back to the system instead of staying with the process until it ends.
    m_model->setLines({}, {});
    m_lines.reset();
    malloc_trim(0);
}

// Until the counts are known the note is only stored; showLines puts it after them.
void PreviewWindow::setSummaryNote(const QString& text) {
    m_summaryNote = text;
    if (!m_counts.isEmpty())
        m_summary->setText(m_counts + m_summaryNote);
}

void PreviewWindow::setCarrierAction(std::function<void(const QString&)> action) {
    m_carrierAction = std::move(action);
    updateCarrierButton();
}

// A line needs its carrier added when the code column is empty. A line with no carrier, or no
// current line, gives an empty name.
QString PreviewWindow::carrierToAdd() const {
    const QModelIndex current = m_table->currentIndex();
    if (!current.isValid())
        return {};
    const QString carrier = m_model->index(current.row(), kPreviewCarrierColumn).data().toString();
    const QString code = m_model->index(current.row(), kPreviewCodeColumn).data().toString();
    return code.isEmpty() ? carrier : QString();
}

void PreviewWindow::setRowAction(std::function<void(RowId)> action) {
    m_rowAction = std::move(action);
}

void PreviewWindow::activateLine(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_table->selectRow(row);
    if (!carrierToAdd().isEmpty()) {
        if (m_carrierAction)
            m_carrierAction(carrierToAdd());
        return;
    }
    const auto line = static_cast<std::size_t>(m_model->order()[static_cast<std::size_t>(row)]);
    if (m_rowAction && m_salesRows && line < m_salesRows->size())
        m_rowAction((*m_salesRows)[line]);
}

void PreviewWindow::updateCarrierButton() {
    m_addCarrier->setEnabled(m_carrierAction && !carrierToAdd().isEmpty());
}

void PreviewWindow::showProgress() {
    const int total = m_buildProgress->total.load(std::memory_order_relaxed);
    // total stays 0 until previewMatches first reports, and the bar keeps its default range until
    // then.
    if (total <= 0)
        return;
    m_progress->setRange(0, total);
    m_progress->setValue(m_buildProgress->done.load(std::memory_order_relaxed));
}

void PreviewWindow::showLines(std::shared_ptr<const TextLines> lines,
                              std::shared_ptr<const std::vector<RowId>> salesRows, const QString& counts) {
    m_salesRows = std::move(salesRows);
    m_progressTimer.stop();
    m_progress->hide();
    m_counts = counts;
    m_summary->setText(m_counts + m_summaryNote);
    m_lines = std::move(lines);
    // At first every line is shown, in the order previewMatches produced.
    std::vector<int> all(m_lines->size());
    std::iota(all.begin(), all.end(), 0);
    m_model->setLines(m_lines, std::move(all));
    // Widths from the first lines only (the view's own sampling), so 100,000 lines cost no more.
    m_table->resizeColumnsToContents();
    // The unfiltered lines count as shown for the latest generation. If a filter, the risk box or
    // a sort was asked for meanwhile, requestOrder starts a newer generation, and the window
    // settles only when that result is shown.
    m_shownGeneration = m_generation;
    showCounts();
    if (!m_text->text().trimmed().isEmpty() || m_riskyOnly->isChecked() || m_sortColumn >= 0)
        requestOrder(); // asked for while the preview was worked out
    else
        emit settled();
}

void PreviewWindow::requestOrder() {
    m_typing.stop();
    // The number is raised even before the lines exist, so isSettled stays false until a result
    // carrying this number is shown.
    const int generation = ++m_generation;
    // showLines calls this again once the lines are there, if a filter or sort was set.
    if (!m_lines)
        return; // applied once the lines are there
    LineOrderRequest request;
    // The typed text is converted to GBK before it is matched against the lines.
    request.gbkText = utf8ToGbk(m_text->text().trimmed().toStdString());
    if (m_riskyOnly->isChecked())
        request.keep = [](const std::vector<std::string>& line) {
            // A risky line is one whose risk column is non-empty; a line too short to have that
            // column is left out.
            return line.size() > kPreviewRiskColumn && !line[kPreviewRiskColumn].empty();
        };
    request.sortColumn = m_sortColumn;
    request.descending = m_descending;
    // The job holds its own share of the lines, so a later showLines cannot free them while it
    // runs.
    m_orderWork->run([this, lines = m_lines, request = std::move(request), generation](std::stop_token stop) {
        std::optional<std::vector<int>> order = lineOrder(*lines, request, stop);
        // When lineOrder gives no order, nothing is posted.
        if (!order)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, order = std::move(*order), generation]() mutable {
                if (generation != m_generation)
                    return; // a newer filter or order is on its way
                m_model->setOrder(std::move(order));
                m_shownGeneration = generation;
                showCounts();
                emit settled();
            },
            Qt::QueuedConnection);
    });
}

void PreviewWindow::showCounts() {
    // Total against shown, such as 共 1000 条，显示 37 条 after a filter.
    m_status->setText(QStringLiteral("共 %1 条，显示 %2 条").arg(m_lines->size()).arg(m_model->rowCount()));
    // A new order of lines leaves no line current.
    updateCarrierButton();
}

void PreviewWindow::exportShown() {
    startExport(false);
}

void PreviewWindow::exportShownAsWorkbook() {
    startExport(true);
}

void PreviewWindow::startExport(bool workbook) {
    // The lines are shared and never change; the order shown is a copy of row numbers.
    auto lines = m_lines ? m_lines : std::make_shared<const TextLines>();
    std::vector<int> order = m_lines ? m_model->order() : std::vector<int>();
    const QString busy = QStringLiteral("正在导出 %1 条…").arg(order.size());
    m_exports->start(busy, [lines = std::move(lines), order = std::move(order), folder = m_exportFolder,
                            workbook](std::stop_token stop) {
        TextLines shown;
        shown.reserve(order.size());
        for (const int line : order) {
            // The stop is checked on every line so a cancelled export of a large table ends
            // quickly, with an empty outcome.
            if (stop.stop_requested())
                return TableExportOutcome{};
            shown.push_back((*lines)[static_cast<std::size_t>(line)]);
        }
        const ExportWritten written =
            workbook ? writeWorkbook(folder, "匹配预览", previewColumnCaptions(), shown)
                     : writeCsv(folder, "匹配预览", tableCsv(previewColumnCaptions(), shown));
        // The outcome carries the file written and the text that counts the exported lines.
        return TableExportOutcome{written.file, written.text(shown.size())};
    });
}

} // namespace dropship
