#include "app/purchase_export_runner.h"

#include "app/list_copy.h"
#include "guicall/gui_poster.h"
#include "sheets/purchase_export.h"

#include <QProgressDialog>
#include <QWidget>

namespace dropship {

PurchaseExportRunner::PurchaseExportRunner(std::shared_ptr<const OrderList> purchases,
                                           std::filesystem::path workingFolder, std::function<DateTime()> now)
    : m_purchases(std::move(purchases)), m_workingFolder(std::move(workingFolder)), m_now(std::move(now)) {}

PurchaseExportRunner::~PurchaseExportRunner() {
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

void PurchaseExportRunner::start(CommandViews& views) {
    assertOnThreadOf(this);
    if (m_running)
        return;
    if (m_thread.joinable())
        m_thread.join(); // the last export's thread has ended: its outcome was shown
    auto* window = dynamic_cast<QWidget*>(&views);
    m_views = &views;
    m_window = window;
    m_running = true;
    std::shared_ptr<const OrderList> rows = copyOfList(*m_purchases);

    // The writer tells no progress: the bar runs to and fro until the workbook is in place.
    m_progress = new QProgressDialog(QStringLiteral("正在导出 %1 条买家订单到EXCEL…").arg(rows->rowCount()),
                                     QStringLiteral("停止"), 0, 0, window);
    m_progress->setObjectName(QStringLiteral("导出进度"));
    m_progress->setWindowTitle(QStringLiteral("导出到EXCEL"));
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(0);
    connect(m_progress, &QProgressDialog::canceled, this, &PurchaseExportRunner::stop);
    m_progress->show();

    // What the thread hands back reaches this object only through a queued call, which is dropped
    // once this object is gone.
    QPointer<PurchaseExportRunner> self(this);
    m_thread = std::jthread([self, rows, folder = m_workingFolder, now = m_now()](std::stop_token stop) {
        ExportResult result = exportPurchaseList(*rows, folder, now, stop);
        QMetaObject::invokeMethod(
            self,
            [self, result = std::move(result)] {
                if (self)
                    self->finish(result);
            },
            Qt::QueuedConnection);
    });
}

void PurchaseExportRunner::stop() {
    if (!m_running || !m_thread.joinable())
        return;
    m_thread.request_stop(); // once the workbook is written, it is thrown away
    if (m_progress)
        m_progress->setLabelText(QStringLiteral("正在停止…"));
}

void PurchaseExportRunner::finish(const ExportResult& result) {
    m_running = false;
    if (m_progress)
        m_progress->deleteLater();
    m_progress = nullptr;
    if (m_thread.joinable())
        m_thread.join(); // it only had the queued call left to make
    if (m_window && m_views)
        showPurchaseExportOutcome(*m_views, result);
    emit finished();
}

} // namespace dropship
