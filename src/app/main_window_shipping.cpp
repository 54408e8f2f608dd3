// The window's shipping commands beside the batch run itself: the confirmation before a run started
// by hand, 预览匹配, and the carrier table. The preview and the confirmation count the same preview
// of the lists as they are, with the journal's word and the owner's carriers. On a year's lists that
// takes seconds, so both work it out on a thread of their own and the window's thread only shows it.

#include "app/carrier_window.h"
#include "app/job_controller.h"
#include "app/latest_work.h"
#include "app/list_view_setup.h"
#include "app/main_window.h"
#include "app/preview_window.h"
#include "app/state_chips.h"
#include "listmodel/order_table_model.h"
#include "shipping/carrier_file.h"
#include "shipping/match_preview.h"
#include "shipping/shipping_journal.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>

namespace dropship {
namespace {

// The owner's carrier file is a few lines: read on the window's thread, once per preview.
struct CarriersRead {
    CarrierTable table;
    std::string problems; // UTF-8, "第 N 行：…" per skipped line of the carrier file
};

CarriersRead readCarriers(const std::filesystem::path& folder) {
    CarrierFileRead read;
    CarriersRead carriers{carrierTableIn(folder, &read), {}};
    carriers.problems = carrierProblemsText(read.problems);
    return carriers;
}

} // namespace

QString MainWindow::batchConfirmationName() {
    return QStringLiteral("批量发货确认");
}

void MainWindow::confirmBatchRun() {
    if (!m_batchCount)
        m_batchCount = std::make_unique<LatestWork>();
    const std::filesystem::path journalFile = config().workingFolder / kShippingJournalFile;
    // Counting a year's lists takes most of a second: the owner sees that the click was taken.
    showBatchCounting(true);
    m_batchCount->run([this, sales = std::shared_ptr<const OrderList>(m_sales),
                       purchases = std::shared_ptr<const OrderList>(m_purchases), journalFile,
                       carriers = readCarriers(config().workingFolder)](std::stop_token stop) {
        std::string error;
        const std::unique_ptr<ShippingJournal> journal = ShippingJournal::open(journalFile, error);
        const std::vector<PreviewRow> rows =
            previewMatches(*sales, *purchases, journal.get(), carriers.table,
                           [&stop](int, int) { return !stop.stop_requested(); });
        if (stop.stop_requested())
            return;
        const QString text = QString::fromStdString(confirmationText(previewCounts(rows)));
        const QString problems = QString::fromStdString(carriers.problems);
        QMetaObject::invokeMethod(
            this, [this, text, problems] { askBeforeBatchRun(text, problems); }, Qt::QueuedConnection);
    });
}

void MainWindow::showBatchCounting(bool counting) {
    QPushButton* button = m_ui.batchShip;
    if (counting) {
        button->setEnabled(false);
        button->setCursor(Qt::WaitCursor);
        m_ui.statusBar->showMessage(batchCountingText());
        return;
    }
    button->unsetCursor();
    button->setEnabled(!m_jobs->isRunning(JobKind::BatchShipping));
    if (m_ui.statusBar->currentMessage() == batchCountingText())
        m_ui.statusBar->clearMessage();
}

QString MainWindow::batchCountingText() {
    return QStringLiteral("正在计算将提交的订单…");
}

void MainWindow::askBeforeBatchRun(const QString& text, const QString& carrierProblems) {
    showBatchCounting(false);
    if (auto* asking = findChild<QMessageBox*>(batchConfirmationName()); asking && asking->isVisible())
        return; // asked already: one answer starts one run
    auto* box =
        new QMessageBox(QMessageBox::Question, QStringLiteral("批量发货"), text, QMessageBox::NoButton, this);
    box->setObjectName(batchConfirmationName());
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (!carrierProblems.isEmpty())
        box->setInformativeText(QStringLiteral("快递公司表中有读不懂的行，已跳过：\n") +
                                carrierProblems.trimmed());
    QPushButton* start = box->addButton(QStringLiteral("开始发货"), QMessageBox::AcceptRole);
    QPushButton* look = box->addButton(QStringLiteral("预览匹配"), QMessageBox::ActionRole);
    QPushButton* cancel = box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::buttonClicked, this, [this, start, look, text](QAbstractButton* clicked) {
        // The answer with what it answered, so the day's log tells what the owner agreed to.
        logCommand("批量发货确认：" + clicked->text().toStdString() + "；" + text.toStdString());
        if (clicked == start)
            m_jobs->start(JobKind::BatchShipping);
        else if (clicked == look)
            showMatchPreview();
    });
    // Window-modal and not waited for: the window's thread goes on with its events.
    box->setWindowModality(Qt::WindowModal);
    box->show();
}

void MainWindow::showMatchPreview() {
    CarriersRead carriers = readCarriers(config().workingFolder);
    auto* window = new PreviewWindow(m_sales, m_purchases, config().workingFolder / kShippingJournalFile,
                                     std::move(carriers.table), config().workingFolder, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!carriers.problems.empty())
        window->setSummaryNote(QStringLiteral("；快递公司表中有读不懂的行，已跳过"));
    window->setCarrierAction([this](const QString& name) { openCarrierTable(name); });
    window->setRowAction([this](RowId row) { showSalesRow(row); });
    connect(window, &PreviewWindow::exported, this,
            [this](const QString& file) { logCommand("导出匹配预览：" + file.toStdString()); });
    window->show();
}

void MainWindow::showSalesRow(RowId row) {
    m_salesModel->flushChanges();
    m_ui.tabs->setCurrentIndex(2);
    QTableView* view = m_ui.salesView;
    int viewRow = viewRowOf(view, m_salesModel->viewRowOf(row));
    if (viewRow < 0 && m_ui.stateChips->shownState()) {
        // Narrowed away by a state chip: the whole list shows it.
        m_ui.stateChips->showState(std::nullopt);
        viewRow = viewRowOf(view, m_salesModel->viewRowOf(row));
    }
    if (viewRow < 0)
        return; // the row is gone
    view->selectRow(viewRow);
    view->scrollTo(view->model()->index(viewRow, 0));
    activateWindow();
    raise();
}

void MainWindow::openCarrierTable(const QString& name) {
    auto* window = new CarrierWindow(config().workingFolder, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!name.isEmpty())
        window->fillName(name);
    window->show();
    window->raise();
}

} // namespace dropship
