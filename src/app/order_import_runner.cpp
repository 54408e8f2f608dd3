#include "app/order_import_runner.h"

#include "guicall/gui_poster.h"
#include "sales/sales_merge.h"
#include "sheets/order_import.h"
#include "text/gbk.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace dropship {

OrderImportRunner::OrderImportRunner(std::shared_ptr<SalesMerge> merge, std::shared_ptr<OrderList> sales,
                                     std::shared_ptr<JobActivity> activity,
                                     std::filesystem::path workingFolder)
    : m_merge(std::move(merge)), m_sales(std::move(sales)), m_activity(std::move(activity)),
      m_workingFolder(std::move(workingFolder)), m_timer(new QTimer(this)) {
    // The reader's progress is read on a timer: the reading thread never waits for the window.
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_progress && m_permille)
            m_progress->setValue(m_permille->load());
    });
}

OrderImportRunner::~OrderImportRunner() {
    if (m_gate)
        m_gate->requestStop();
    if (m_thread.joinable())
        m_thread.join();
}

void OrderImportRunner::start(CommandViews& views) {
    assertOnThreadOf(this);
    if (m_running)
        return;
    std::string name;
    const std::filesystem::path file = chosenImportFile(views, m_workingFolder, name);
    if (m_thread.joinable())
        m_thread.join(); // the last import's thread has ended: its outcome was shown
    auto* window = dynamic_cast<QWidget*>(&views);
    m_views = &views;
    m_window = window;
    m_running = true;
    m_gate = std::make_shared<JobGate>();
    m_permille = std::make_shared<std::atomic<int>>(0);

    m_progress =
        new QProgressDialog(QStringLiteral("正在导入订单…"), QStringLiteral("停止"), 0, 1000, window);
    m_progress->setObjectName(QStringLiteral("导入进度"));
    m_progress->setWindowTitle(QStringLiteral("导入订单"));
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(0);
    connect(m_progress, &QProgressDialog::canceled, this, &OrderImportRunner::stop);
    m_progress->show();
    m_timer->start();

    // The thread gets everything by value; what it hands back reaches this object only through a
    // queued call, which is dropped once this object is gone.
    QPointer<OrderImportRunner> self(this);
    m_thread = std::jthread([self, file, name, sales = m_sales, merge = m_merge, activity = m_activity,
                             gate = m_gate, permille = m_permille] {
        ReadControl control{gate->token(), [permille](int done) { permille->store(done); }};
        OrderFileImport import = readOrderFile(file, control);
        MergeCounts merged;
        bool mergedAll = false;
        if (import.ok()) {
            ImportMerge done = mergeImportedRows(import.found, *sales, *merge, *gate);
            merged = done.counts;
            mergedAll = done.done;
            // The import's lines go with the sales fetch's: both write the sales list.
            if (activity && done.done) {
                for (std::string& line : done.activityLines)
                    activity->activity(JobKind::SalesFetch, std::move(line));
                activity->activity(JobKind::SalesFetch, "导入订单：" + merged.text());
            }
        }
        bool warning = false;
        std::string notice = importNotice(import, merged, warning);
        if (!import.ok())
            notice = "无法导入订单文件“" + name + "”：" + notice;
        // A stop that came after the rows were merged changes nothing: the notice says what was done.
        if (gate->stopRequested() && !mergedAll) {
            notice = "导入已停止，没有添加任何订单";
            warning = false;
        }
        QMetaObject::invokeMethod(
            self,
            [self, notice, warning] {
                if (self)
                    self->finish(notice, warning);
            },
            Qt::QueuedConnection);
    });
}

void OrderImportRunner::stop() {
    if (!m_running || !m_gate)
        return;
    m_gate->requestStop(); // once it returns, the import appends nothing
    if (m_progress)
        m_progress->setLabelText(QStringLiteral("正在停止…"));
}

void OrderImportRunner::finish(const std::string& utf8Notice, bool warning) {
    m_running = false;
    m_timer->stop();
    if (m_progress)
        m_progress->deleteLater();
    m_progress = nullptr;
    if (m_thread.joinable())
        m_thread.join(); // it only had the queued call left to make
    if (!m_window || !m_views)
        return;
    if (warning)
        m_views->showWarning(utf8ToGbk(utf8Notice));
    else
        m_views->showInformation(utf8ToGbk(utf8Notice));
}

} // namespace dropship
