// The lists you cannot lose and can read: sorting views, tooltips and remembered widths, the Edit
// menu with undo of the list commands, the Delete key, the row counts in the status bar, and the
// saves when a job ends.

#include "app/elided_label.h"
#include "app/job_controller.h"
#include "app/job_monitor.h"
#include "app/list_view_setup.h"
#include "app/main_window.h"
#include "listmodel/order_table_model.h"
#include "model/order_columns.h"
#include "purchases/account_name.h"
#include "web/cookie_ops.h"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>

namespace dropship {

namespace {

QString viewSettingsPath(const AppConfig& config) {
    if (!config.viewSettingsFile.empty())
        return QString::fromStdString(config.viewSettingsFile.string());
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/dropship-desk");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/views.ini");
}

} // namespace

void MainWindow::setUpListViews() {
    m_viewSettings = std::make_unique<QSettings>(viewSettingsPath(config()), QSettings::IniFormat);
    struct List {
        QTableView* view;
        OrderTableModel* model;
        const char* key;
    };
    for (const List& list : {List{m_ui.purchaseView, m_purchaseModel, "purchaseList/columnWidths"},
                             List{m_ui.salesView, m_salesModel, "salesList/columnWidths"}}) {
        makeListReadable(list.view, list.model);
        // NO is written once per row and reaches six digits in a big list.
        list.view->setColumnWidth(0, numberColumnWidth(list.view, list.view->columnWidth(0)));
        keepColumnWidths(list.view, m_viewSettings.get(), QString::fromLatin1(list.key));
    }
    buildEditMenuAndStatusBar();
}

void MainWindow::buildEditMenuAndStatusBar() {
    m_ui.menuBar = new QMenuBar(this);
    m_ui.menuBar->setObjectName(QStringLiteral("菜单栏"));
    QMenu* edit = m_ui.menuBar->addMenu(QStringLiteral("编辑(&E)"));
    edit->setObjectName(QStringLiteral("编辑菜单"));
    m_ui.undo = edit->addAction(QStringLiteral("撤销"));
    m_ui.undo->setObjectName(QStringLiteral("撤销"));
    m_ui.undo->setShortcut(QKeySequence::Undo);
    m_ui.undo->setEnabled(false);
    connect(m_ui.undo, &QAction::triggered, this, &MainWindow::undoListCommand);
    layout()->setMenuBar(m_ui.menuBar);

    m_ui.statusBar = new QStatusBar(this);
    m_ui.statusBar->setObjectName(QStringLiteral("状态栏"));
    // Every label of the status bar gives way before the window would grow (see ElidedLabel).
    m_ui.purchaseRows = new ElidedLabel(QStringLiteral("买家订单行数"), 160, m_ui.statusBar);
    m_ui.salesRows = new ElidedLabel(QStringLiteral("卖家订单行数"), 160, m_ui.statusBar);
    m_ui.purchaseRows->keepWhole();
    m_ui.salesRows->keepWhole();
    m_ui.statusBar->addPermanentWidget(m_ui.purchaseRows);
    m_ui.statusBar->addPermanentWidget(m_ui.salesRows);
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->addWidget(m_ui.statusBar);
    for (OrderTableModel* model : {m_purchaseModel, m_salesModel}) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &MainWindow::showRowCounts);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &MainWindow::showRowCounts);
        connect(model, &QAbstractItemModel::modelReset, this, &MainWindow::showRowCounts);
    }
    showRowCounts();
}

void MainWindow::wireListSafety() {
    // The Delete key in a list runs its delete-this-row command; the menus show the key.
    for (const auto& [view, menu, item] : {std::tuple{m_ui.purchaseView, m_ui.purchaseMenu, u"删除本条订单"},
                                           std::tuple{m_ui.salesView, m_ui.salesMenu, u"删除此条"}}) {
        QAction* remove = menu->findChild<QAction*>(QString::fromUtf16(item));
        remove->setShortcut(QKeySequence::Delete);
        remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        view->addAction(remove);
    }
    // A job's rows reach the disk when it ends, not only at close: a crash or a power cut then
    // costs at most the rows of the jobs still running.
    connect(m_jobs.get(), &JobController::jobStarted, this, [this](JobKind kind) { m_lastJob = kind; });
    connect(m_jobs.get(), &JobController::jobEnded, this, [this] { saveLists(true); });
}

// The jobs' progress and the session in the status bar; the activity panel under the lists,
// shown from the View menu.
void MainWindow::watchJobs() {
    m_ui.jobProgress = new ElidedLabel(QStringLiteral("任务进度"), 900, m_ui.statusBar);
    m_ui.statusBar->addWidget(m_ui.jobProgress, 1);
    m_ui.session = new ElidedLabel(QStringLiteral("登录状态"), 220, m_ui.statusBar);
    m_ui.statusBar->addPermanentWidget(m_ui.session);

    m_ui.activityPanel = new QPlainTextEdit(this);
    m_ui.activityPanel->setObjectName(QStringLiteral("活动记录"));
    m_ui.activityPanel->setReadOnly(true);
    m_ui.activityPanel->setMaximumBlockCount(20000); // the file keeps everything
    m_ui.activityPanel->setVisible(false);
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->insertWidget(box->indexOf(m_ui.statusBar), m_ui.activityPanel);
    QMenu* view = m_ui.menuBar->addMenu(QStringLiteral("查看(&V)"));
    view->setObjectName(QStringLiteral("查看菜单"));
    m_ui.showActivity = view->addAction(QStringLiteral("活动记录"));
    m_ui.showActivity->setObjectName(QStringLiteral("显示活动记录"));
    m_ui.showActivity->setCheckable(true);
    connect(m_ui.showActivity, &QAction::toggled, m_ui.activityPanel, &QWidget::setVisible);

    m_monitor = std::make_unique<JobMonitor>(
        *m_jobs, m_app.activity(),
        [this] {
            const std::string cookies = readCookies(m_app.cookies(), config().endpoints.cookieDomain);
            return JobMonitor::SessionCookies{accountNameFromCookies(cookies), cookies};
        },
        config().workingFolder, JobMonitor::Views{m_ui.jobProgress, m_ui.session, m_ui.activityPanel},
        config().clock ? *config().clock : systemClock());
}

void MainWindow::showRowCounts() {
    if (!m_listsLoaded) { // not "0 行": the owner's rows are on their way
        m_ui.purchaseRows->setText(QStringLiteral("买家订单 读取中"));
        m_ui.salesRows->setText(QStringLiteral("卖家订单 读取中"));
        return;
    }
    m_ui.purchaseRows->setText(QStringLiteral("买家订单 %1 行").arg(m_purchaseModel->rowCount()));
    m_ui.salesRows->setText(QStringLiteral("卖家订单 %1 行").arg(m_salesModel->rowCount()));
}

void MainWindow::updateUndoAction() {
    m_ui.undo->setEnabled(m_undo.canUndo());
    m_ui.undo->setText(m_undo.canUndo()
                           ? QStringLiteral("撤销“%1”").arg(QString::fromStdString(m_undo.nextLabel()))
                           : QStringLiteral("撤销"));
}

void MainWindow::undoListCommand() {
    const int rowsBefore = m_purchases->rowCount() + m_sales->rowCount();
    const std::optional<ListUndo::Undone> undone = m_undo.undo();
    updateUndoAction();
    if (!undone)
        return;
    const int restored = m_purchases->rowCount() + m_sales->rowCount() - rowsBefore;
    logCommand("撤销“" + undone->label + "”：" + listName(*undone->list) +
               (restored > 0 ? " 恢复 " + std::to_string(restored) + " 行" : std::string()));
    showUndoneRow(*undone);
}

// Shows the list the undo changed and selects the first row it brought back.
void MainWindow::showUndoneRow(const ListUndo::Undone& undone) {
    const bool purchases = undone.list == m_purchases.get();
    OrderTableModel* model = purchases ? m_purchaseModel : m_salesModel;
    QTableView* view = purchases ? m_ui.purchaseView : m_ui.salesView;
    model->flushChanges();
    m_ui.tabs->setCurrentIndex(purchases ? 1 : 2);
    const int viewRow = viewRowOf(view, model->viewRowOf(undone.row));
    if (viewRow < 0)
        return;
    view->selectRow(viewRow);
    view->scrollTo(view->model()->index(viewRow, 0));
}

} // namespace dropship
