// The list files at start and before rows go: both files read in the background while the window
// shows (leftovers of a killed save removed, a damaged file read whole with its original kept and the
// owner told), their rows moved into the window's lists after its first paint, and a dated copy of a
// list before a command removes its rows.

#include "app/list_copy.h"
#include "app/lists_at_start.h"
#include "app/main_window.h"
#include "clock/clock.h"
#include "guicall/gui_poster.h"
#include "listmodel/order_table_model.h"
#include "model/list_backup.h"
#include "model/list_file.h"
#include "shipping/shipping_journal.h"
#include "text/gbk.h"

#include <QPointer>
#include <QStatusBar>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <sys/resource.h>
#include <unistd.h>

namespace dropship {

namespace {

const QString kReadingLists = QStringLiteral("正在读取列表…");

// What the owner is told of a list file the load had to mend, and where its original is.
QString repairNotice(const std::filesystem::path& file, const LoadedList& loaded) {
    QStringList found;
    if (loaded.load.blankedNulBytes > 0)
        found << QStringLiteral("%1 个空字节（NUL）读作空格").arg(loaded.load.blankedNulBytes);
    if (loaded.load.linesWithCellsPastTheLastColumn > 0)
        found << QStringLiteral("%1 行超出最后一列的内容没有读入")
                     .arg(loaded.load.linesWithCellsPastTheLastColumn);
    if (loaded.load.charactersCutByALineEnd > 0)
        found << QStringLiteral("%1 个在行尾被截断的字符，保存时写作“?”")
                     .arg(loaded.load.charactersCutByALineEnd);
    QString text =
        QStringLiteral("%1 需要修复：%2。")
            .arg(QString::fromStdString(file.filename().string()), found.join(QStringLiteral("，")));
    if (!loaded.original.path.empty())
        text += QStringLiteral("原文件保存在 %1，可用它恢复。")
                    .arg(QString::fromStdString(loaded.original.path.string()));
    else
        text +=
            QStringLiteral("原文件没能备份（%1），请在程序保存之前自己复制一份 %2。")
                .arg(QString::fromStdString(loaded.original.error), QString::fromStdString(file.string()));
    return text;
}

} // namespace

std::chrono::system_clock::time_point MainWindow::wallNow() const {
    return (config().clock ? *config().clock : systemClock()).wallNow();
}

std::filesystem::path MainWindow::backupFolder() const {
    return config().workingFolder / kBackupFolder;
}

void MainWindow::beginListRead() {
    setListCommandsEnabled(false);
    m_ui.statusBar->showMessage(kReadingLists);
    ListsAtStartPlace place{config().workingFolder,
                            backupFolder(),
                            config().workingFolder / kShippingJournalFile,
                            wallNow(),
                            m_purchases->columnCount(),
                            m_sales->columnCount(),
                            config().beforeListsRead};
    m_listRead = std::jthread([place = std::move(place), poster = m_poster,
                               window = QPointer<MainWindow>(this)](std::stop_token stop) {
        // Behind the window's thread, which paints the window meanwhile: on a busy machine the
        // read otherwise takes half the CPU time the first paint needs (Linux: per thread).
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
        std::shared_ptr<ListsAtStart> lists = readListsAtStart(place, stop);
        if (lists)
            poster->post([window, lists] {
                if (window)
                    window->receiveListsAtStart(lists);
            });
    });
}

void MainWindow::receiveListsAtStart(std::shared_ptr<ListsAtStart> lists) {
    assertOnThreadOf(this);
    if (m_listReadStopped || m_listsLoaded)
        return;
    m_readLists = std::move(lists);
    // After the first paint: the owner sees the window first, then the rows. A window shown but
    // never painted (started minimised) gets them a moment later all the same.
    if (isVisible() && !isMinimized() && !m_painted) {
        QTimer::singleShot(std::chrono::seconds(1), this, &MainWindow::fillListsAtStart);
        return;
    }
    fillListsAtStart();
}

void MainWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (m_painted)
        return;
    m_painted = true;
    if (m_readLists) // not inside the paint: on the next turn of the event loop
        QTimer::singleShot(0, this, &MainWindow::fillListsAtStart);
}

void MainWindow::fillListsAtStart() {
    if (!m_readLists || m_listReadStopped || m_listsLoaded)
        return;
    const std::shared_ptr<ListsAtStart> lists = std::exchange(m_readLists, nullptr);
    // What the journal wrote back is not in the files yet, nor is a row put in a list before its
    // file was read: the next save must write them.
    const bool purchasesAsInTheFile = !lists->purchasesChangedByJournal && m_purchases->changeCount() == 0;
    const bool salesAsInTheFile = !lists->salesChangedByJournal && m_sales->changeCount() == 0;
    // A move of the packed rows, not a copy of their cells: the window's thread stays free.
    m_purchases->appendRows(std::move(lists->purchases));
    m_sales->appendRows(std::move(lists->sales));
    m_purchaseModel->flushChanges();
    m_salesModel->flushChanges();
    constexpr std::uint64_t kNotInTheFile = ~std::uint64_t{0};
    m_savedChanges = {purchasesAsInTheFile ? m_purchases->changeCount() : kNotInTheFile,
                      salesAsInTheFile ? m_sales->changeCount() : kNotInTheFile};
    if (!lists->journalError.empty())
        qWarning("dropship-desk: the shipping journal could not be read: %s", lists->journalError.c_str());
    m_listsLoaded = true;
    if (m_ui.statusBar->currentMessage() == kReadingLists)
        m_ui.statusBar->clearMessage();
    setListCommandsEnabled(true);
    showRowCounts();
    for (const auto& [loaded, name] :
         {std::pair{&lists->purchaseLoad, kPurchaseListFile}, std::pair{&lists->salesLoad, kSalesListFile}}) {
        if (!loaded->load.needsRepair())
            continue;
        const QString notice = repairNotice(config().workingFolder / name, *loaded);
        qWarning("%s", qUtf8Printable(notice)); // also where an unattended run is read
        showWarning(utf8ToGbk(notice.toStdString()));
    }
    emit listsLoaded();
}

void MainWindow::stopListRead() {
    m_listReadStopped = true;
    m_readLists.reset();
    if (m_listRead.joinable()) {
        // The read looks at the stop before each file: the join waits for one file at most.
        m_listRead.request_stop();
        m_listRead.join();
    }
}

// The commands that read or change the lists wait for them: the list tabs and the overview are
// disabled until the rows are in (the login tab, the menus of the shop and the view stay usable).
void MainWindow::setListCommandsEnabled(bool enabled) {
    for (int tab = 1; tab < m_ui.tabs->count(); ++tab)
        m_ui.tabs->widget(tab)->setEnabled(enabled);
}

void MainWindow::keepCopyBeforeRemoval(const OrderList& list) {
    const bool purchases = &list == m_purchases.get();
    const std::filesystem::path file =
        config().workingFolder / (purchases ? kPurchaseListFile : kSalesListFile);
    // Copied here, before the command removes the rows; written and flushed on the copies' thread.
    removalCopies().keep(copyOfList(list), file, backupFolder(), wallNow());
}

RemovalCopies& MainWindow::removalCopies() {
    if (!m_removalCopies)
        m_removalCopies = std::make_unique<RemovalCopies>();
    return *m_removalCopies;
}

} // namespace dropship
