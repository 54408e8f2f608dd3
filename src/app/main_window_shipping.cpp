// The window's shipping commands beside the batch run itself: the confirmation before a run started
// by hand, 预览匹配, and the carrier table. The preview and the confirmation count the same preview
// of the lists as they are, with the journal's word and the owner's carriers.

#include "app/carrier_window.h"
#include "app/job_controller.h"
#include "app/main_window.h"
#include "app/preview_window.h"
#include "shipping/carrier_file.h"
#include "shipping/match_preview.h"
#include "shipping/shipping_journal.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace dropship {
namespace {

struct ListsPreview {
    std::vector<PreviewRow> rows;
    std::string carrierProblems; // UTF-8, "第 N 行：…" per skipped line of the carrier file
};

ListsPreview previewLists(const std::filesystem::path& folder, const OrderList& sales,
                          const OrderList& purchases) {
    ListsPreview preview;
    std::string error;
    const std::unique_ptr<ShippingJournal> journal =
        ShippingJournal::open(folder / kShippingJournalFile, error);
    CarrierFileRead read;
    const CarrierTable carriers = carrierTableIn(folder, &read);
    preview.rows = previewMatches(sales, purchases, journal.get(), carriers);
    preview.carrierProblems = carrierProblemsText(read.problems);
    return preview;
}

} // namespace

QString MainWindow::batchConfirmationName() {
    return QStringLiteral("批量发货确认");
}

void MainWindow::confirmBatchRun() {
    const ListsPreview preview = previewLists(config().workingFolder, *m_sales, *m_purchases);
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("批量发货"),
                                QString::fromStdString(confirmationText(previewCounts(preview.rows))),
                                QMessageBox::NoButton, this);
    box->setObjectName(batchConfirmationName());
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (!preview.carrierProblems.empty())
        box->setInformativeText(QStringLiteral("快递公司表中有读不懂的行，已跳过：\n") +
                                QString::fromStdString(preview.carrierProblems).trimmed());
    QPushButton* start = box->addButton(QStringLiteral("开始发货"), QMessageBox::AcceptRole);
    QPushButton* look = box->addButton(QStringLiteral("预览匹配"), QMessageBox::ActionRole);
    QPushButton* cancel = box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::buttonClicked, this, [this, start, look](QAbstractButton* clicked) {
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
    const ListsPreview preview = previewLists(config().workingFolder, *m_sales, *m_purchases);
    auto* window = new PreviewWindow(previewTable(preview.rows), config().workingFolder, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setSummary(
        QString::fromStdString(confirmationText(previewCounts(preview.rows))) +
        (preview.carrierProblems.empty() ? QString() : QStringLiteral("；快递公司表中有读不懂的行，已跳过")));
    window->setCarrierAction([this](const QString& name) { openCarrierTable(name); });
    window->show();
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
