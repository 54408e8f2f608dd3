// Lists you cannot lose and can read: undo of every deleting and clearing command (also of a
// 100,000-row list, byte for byte, while a job appends), the Delete key, dated backups (of the
// saves at a job's end, of a list before rows are removed, of a file that needed repair, told to
// the owner), leftovers of a killed save removed, row counts, tooltips of cut cells, remembered
// widths, and sorting that changes only what the view shows.

#include "app/cut_cell_tooltip.h"
#include "app/job_controller.h"
#include "app_test_support.h"
#include "listmodel/order_table_model.h"
#include "model/list_backup.h"
#include "model/order_columns.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QToolTip>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

namespace dropship {

using namespace test;

namespace {

std::vector<std::string> salesRow(int n) {
    return {std::to_string(n),
            "2024-06-" + std::to_string(10 + n % 20) + " 10:00:00",
            std::to_string(3'100'000'000'000'000 + n * 7919 % 100'000),
            utf8ToGbk("夏季新款雪纺连衣裙") + std::to_string(n),
            utf8ToGbk(n % 2 ? "张三" : "李四"),
            "138" + std::to_string(10'000'000 + n),
            utf8ToGbk("浙江省杭州市西湖区文三路") + std::to_string(n) + utf8ToGbk("号"),
            n % 3 ? "YT" + std::to_string(900'000 + n) : "",
            n % 3 ? utf8ToGbk("圆通速递") : "",
            n % 5 ? "" : utf8ToGbk("已发货"),
            "",
            n % 4 ? utf8ToGbk("已扫描") : "",
            ""};
}

std::vector<std::vector<std::string>> salesRows(int first, int count) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int n = first; n < first + count; ++n)
        rows.push_back(salesRow(n));
    return rows;
}

std::vector<std::vector<std::string>> purchaseRows(int count) {
    std::vector<std::vector<std::string>> rows;
    for (int n = 1; n <= count; ++n)
        rows.push_back({std::to_string(n), "2024-05-01", utf8ToGbk("淘宝"), "P" + std::to_string(n),
                        utf8ToGbk("标题"), "", "", "", "SF" + std::to_string(n), utf8ToGbk("顺丰"),
                        n % 2 ? utf8ToGbk("已操作") : ""});
    return rows;
}

QByteArray savedBytes(const OrderList& list, const QTemporaryDir& folder, const char* name) {
    const std::filesystem::path file = listPath(folder, name);
    if (!saveList(list, file).ok)
        return {};
    return fileBytes(file);
}

} // namespace

class ListViewsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

    std::unique_ptr<MainWindow> makeWindow() { return std::make_unique<TestWindow>(windowConfig(*m_folder)); }
    QTableView* view(MainWindow& window, bool purchases) {
        return child<QTableView>(window, purchases ? QStringLiteral("超级列表框_买订单")
                                                   : QStringLiteral("超级列表框_卖订单"));
    }
    void run(MainWindow& window, const QString& command) {
        if (auto* button = child<QPushButton>(window, command)) {
            button->click();
            return;
        }
        for (QMenu* menu : window.findChildren<QMenu*>())
            if (auto* action = menu->findChild<QAction*>(command)) {
                action->trigger();
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no command ") + command));
    }
    std::filesystem::path backupFolder() const {
        return std::filesystem::path(m_folder->path().toStdString()) / kBackupFolder;
    }
    static void writeFile(const std::filesystem::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static bool showsWindow(MainWindow& window) {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

  private slots:
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    // ---- undo ----

    void undoOfDeleteAllOver100000RowsRestoresEveryRowByteForByte() {
        auto window = makeWindow();
        window->sales().appendRows(salesRows(1, 100'000));
        QCoreApplication::processEvents();
        const QByteArray before = savedBytes(window->sales(), *m_folder, "before.txt");
        QVERIFY(before.size() > 10'000'000);

        run(*window, QStringLiteral("删除全部"));
        QCOMPARE(window->sales().rowCount(), 0);
        QCOMPARE(view(*window, false)->model()->rowCount(), 0);
        QVERIFY(window->undoAction()->isEnabled());
        QCOMPARE(window->undoAction()->text(), QStringLiteral("撤销“删除全部”"));

        // A job goes on appending meanwhile: its rows stay, after the rows brought back.
        window->sales().appendRows(salesRows(100'001, 3));
        QVERIFY(showsWindow(*window));
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(window->sales().rowCount(), 100'003);
        QCOMPARE(view(*window, false)->model()->rowCount(), 100'003);
        QVERIFY(!window->undoAction()->isEnabled());

        OrderList expected(SalesColumn::Count);
        expected.appendRows(salesRows(1, 100'003));
        QCOMPARE(savedBytes(window->sales(), *m_folder, "after.txt"),
                 savedBytes(expected, *m_folder, "expected.txt"));
        QVERIFY(savedBytes(window->sales(), *m_folder, "after.txt").startsWith(before));
    }

    void everyDeletingCommandCanBeUndone_data() {
        QTest::addColumn<bool>("purchases");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("removesRows");
        QTest::newRow("删除此条") << false << QStringLiteral("删除此条") << 2 << true;
        QTest::newRow("删除全部") << false << QStringLiteral("删除全部") << -1 << true;
        QTest::newRow("清空全部订单") << false << QStringLiteral("按钮2清空订单") << -1 << true;
        QTest::newRow("清空扫描列") << false << QStringLiteral("按钮1") << -1 << false;
        QTest::newRow("标记为未发货") << false << QStringLiteral("标记为未发货") << 1 << false;
        QTest::newRow("标记为已发货") << false << QStringLiteral("标记为已发货") << 0 << false;
        QTest::newRow("删除本条订单") << true << QStringLiteral("删除本条订单") << 4 << true;
        QTest::newRow("删除全部订单") << true << QStringLiteral("删除全部订单") << -1 << true;
        QTest::newRow("全部清空") << true << QStringLiteral("按钮_全部清空") << -1 << true;
        QTest::newRow("去除已操作") << true << QStringLiteral("去除\"已操作\"") << 0 << false;
        QTest::newRow("标记已操作") << true << QStringLiteral("标记\"已操作\"") << 1 << false;
    }
    // Undo takes a command back in the window; a command that removes rows also leaves a dated
    // copy of the list as the window held it (rows no save has written yet included) for after.
    void everyDeletingCommandCanBeUndone() {
        QFETCH(bool, purchases);
        QFETCH(QString, command);
        QFETCH(int, selected);
        QFETCH(bool, removesRows);
        auto window = makeWindow();
        window->purchases().appendRows(purchaseRows(8));
        window->sales().appendRows(salesRows(1, 6));
        QCoreApplication::processEvents();
        OrderList& list = purchases ? window->purchases() : window->sales();
        const auto before = list.snapshot();
        if (selected >= 0)
            view(*window, purchases)->selectRow(selected);

        run(*window, command);
        QVERIFY(list.snapshot() != before);
        QTRY_VERIFY(window->removalCopies().isIdle()); // written on a thread of their own
        std::vector<Backup> copies =
            backupsOf(listPath(*m_folder, purchases ? kPurchaseListFile : kSalesListFile), backupFolder());
        std::erase_if(copies, [](const Backup& backup) { return backup.kind != BackupKind::BeforeRemoval; });
        QCOMPARE(copies.size(), std::size_t(removesRows ? 1 : 0));
        if (removesRows) {
            OrderList copy(list.columnCount());
            loadList(copy, copies.front().path);
            QCOMPARE(copy.snapshot(), before);
        }
        QVERIFY(window->undoAction()->isEnabled());
        window->undoAction()->trigger();
        QCOMPARE(list.snapshot(), before);
        QCOMPARE(view(*window, purchases)->model()->rowCount(), static_cast<int>(before.size()));
        // The list taken back is shown, with the row it brought back selected.
        QCOMPARE(child<QTabWidget>(*window, QStringLiteral("选择夹1"))->currentIndex(), purchases ? 1 : 2);
        if (selected >= 0)
            QCOMPARE(purchases ? window->currentPurchaseRow() : window->currentSalesRow(), selected);
        QVERIFY(!window->undoAction()->isEnabled());
    }

    // The copy before 删除全部 is written off the window's thread from the rows as they were (rows
    // no save has written included): the command goes on at once, and what the owner does meanwhile
    // (undo, a change) does not reach the copy.
    void theCopyBeforeRemovalHoldsTheRowsAsTheyWere() {
        auto window = makeWindow();
        window->sales().appendRows(salesRows(1, 1000));
        QCoreApplication::processEvents();
        const QByteArray before = savedBytes(window->sales(), *m_folder, "before.txt");
        const auto copies = [&] {
            std::vector<Backup> kept = backupsOf(listPath(*m_folder, kSalesListFile), backupFolder());
            std::erase_if(kept,
                          [](const Backup& backup) { return backup.kind != BackupKind::BeforeRemoval; });
            return kept;
        };
        window->removalCopies().hold();
        run(*window, QStringLiteral("删除全部"));
        QCOMPARE(window->sales().rowCount(), 0);
        QVERIFY(copies().empty()); // the command did not wait for its copy
        window->undoAction()->trigger();
        window->sales().setCell(0, SalesColumn::Recipient, utf8ToGbk("改过的"));
        window->removalCopies().release();
        QTRY_VERIFY(window->removalCopies().isIdle());
        QCOMPARE(copies().size(), std::size_t(1));
        QCOMPARE(fileBytes(copies().front().path), before);
    }

    void undoStepsComeBackNewestFirstAcrossBothLists() {
        auto window = makeWindow();
        window->purchases().appendRows(purchaseRows(3));
        window->sales().appendRows(salesRows(1, 4));
        QCoreApplication::processEvents();
        const auto purchasesBefore = window->purchases().snapshot();
        const auto salesBefore = window->sales().snapshot();
        view(*window, false)->selectRow(1);
        run(*window, QStringLiteral("删除此条"));
        run(*window, QStringLiteral("删除全部订单"));
        view(*window, false)->selectRow(0);
        run(*window, QStringLiteral("删除此条"));
        QCOMPARE(window->listUndo().size(), 3u);
        window->undoAction()->trigger();
        QCOMPARE(window->sales().rowCount(), 3);
        QCOMPARE(window->purchases().rowCount(), 0);
        window->undoAction()->trigger();
        QCOMPARE(window->purchases().snapshot(), purchasesBefore);
        QCOMPARE(window->undoAction()->text(), QStringLiteral("撤销“删除此条”"));
        window->undoAction()->trigger();
        QCOMPARE(window->sales().snapshot(), salesBefore);
    }

    void deleteKeyDeletesTheFocusedListsRow() {
        auto window = makeWindow();
        window->purchases().appendRows(purchaseRows(3));
        window->sales().appendRows(salesRows(1, 4));
        QCoreApplication::processEvents();
        QVERIFY(showsWindow(*window));
        auto* tabs = child<QTabWidget>(*window, QStringLiteral("选择夹1"));
        tabs->setCurrentIndex(2);
        QTableView* sales = view(*window, false);
        sales->selectRow(2);
        sales->setFocus();
        QTRY_VERIFY(sales->hasFocus());
        const std::string third = window->sales().cell(2, SalesColumn::OrderNumber);
        QTest::keyClick(sales, Qt::Key_Delete);
        QCOMPARE(window->sales().rowCount(), 3);
        QCOMPARE(window->purchases().rowCount(), 3);
        QVERIFY(window->sales().cell(2, SalesColumn::OrderNumber) != third);

        tabs->setCurrentIndex(1);
        QTableView* purchases = view(*window, true);
        purchases->selectRow(0);
        purchases->setFocus();
        QTRY_VERIFY(purchases->hasFocus());
        QTest::keyClick(purchases, Qt::Key_Delete);
        QCOMPARE(window->purchases().rowCount(), 2);
        QCOMPARE(window->sales().rowCount(), 3);
        QCOMPARE(window->purchases().cell(0, PurchaseColumn::No), std::string("2"));
    }

    // ---- saves and backups ----

    void jobEndSavesTheListsAndBackupsRotate() {
        auto window = makeWindow();
        std::atomic<int> runs{0};
        window->setJobRoutine(JobKind::AddressQuery, [&runs](JobContext& job) {
            const int n = ++runs;
            const std::vector<std::string> cells = salesRow(n);
            const std::vector<std::string_view> views(cells.begin(), cells.end());
            job.sales().appendRow(views);
        });
        QSignalSpy ended(&window->jobs(), &JobController::jobEnded);
        const std::filesystem::path file = listPath(*m_folder, kSalesListFile);
        std::vector<QByteArray> saved;
        for (int n = 1; n <= 13; ++n) {
            QVERIFY(window->jobs().start(JobKind::AddressQuery, true));
            QTRY_COMPARE(ended.count(), n);
            // Saved at the job's end, not only at close.
            QCOMPARE(window->sales().rowCount(), n);
            saved.push_back(fileBytes(file));
            QCOMPARE(saved.back(), savedBytes(window->sales(), *m_folder, "expected.txt"));
        }
        const auto backups = listBackups(file, backupFolder());
        // The last ten saves: the newest backup is the file before the last save, the oldest of
        // them the one nine saves before. Before them the first backup of the day (of each day,
        // should the test run over midnight), the file of the first save.
        QVERIFY(backups.size() == 11 || backups.size() == 12);
        for (std::size_t n = 0; n < 10; ++n)
            QCOMPARE(fileBytes(backups[backups.size() - 10 + n]), saved[2 + n]);
        QCOMPARE(fileBytes(backups.front()), saved[0]);
        // The purchase list had no change: it was neither written nor backed up.
        QVERIFY(!std::filesystem::exists(listPath(*m_folder, kPurchaseListFile)));
    }

    // A list file with a NUL byte in row 2 of 5: every row is read, the owner is told that the file
    // needed repair and where its original is, and that backup holds it byte for byte.
    void damagedListFileIsReadWholeAndTheOwnerIsTold() {
        const std::string separator = "\xA1\xFB\xA1\xFA";
        std::string original;
        for (int row = 1; row <= 5; ++row)
            original += std::to_string(row) + separator + (row == 2 ? std::string("a\0b", 3) : "x") +
                        separator + "\r\n";
        writeFile(listPath(*m_folder, kSalesListFile), original);
        auto window = makeWindow();
        QCOMPARE(window->sales().rowCount(), 5);
        QCOMPARE(window->sales().cell(1, 1), std::string("a b"));
        QCOMPARE(window->sales().cell(4, 0), std::string("5"));

        std::vector<Backup> originals = backupsOf(listPath(*m_folder, kSalesListFile), backupFolder());
        QCOMPARE(originals.size(), std::size_t(1));
        QCOMPARE(originals.front().kind, BackupKind::BeforeRepair);
        QCOMPARE(fileBytes(originals.front().path), QByteArray::fromStdString(original));
        QStringList told;
        for (const QMessageBox* box : window->findChildren<QMessageBox*>())
            told << box->text();
        QCOMPARE(told.size(), 1);
        QVERIFY2(
            told.front().contains(QStringLiteral("卖家订单保存.txt 需要修复：1 个空字节（NUL）读作空格")),
            qPrintable(told.front()));
        QVERIFY(told.front().contains(QString::fromStdString(originals.front().path.string())));
    }

    // Hidden files a killed save left (here and among the backups) are gone after a start; a young
    // one may be another program's save in progress and stays.
    void leftoversOfAKilledSaveAreRemovedAtStart() {
        std::filesystem::create_directories(backupFolder());
        const std::filesystem::path old[] = {listPath(*m_folder, ".买家订单保存.txt.q1W2e3"),
                                             backupFolder() / ".卖家订单保存-20250101-000000-000.txt.a1B2c3"};
        const std::filesystem::path young = listPath(*m_folder, ".卖家订单保存.txt.z9Y8x7");
        for (const auto& file : old) {
            writeFile(file, "partial");
            const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        }
        writeFile(young, "being written");
        auto window = makeWindow();
        for (const auto& file : old)
            QVERIFY(!std::filesystem::exists(file));
        QVERIFY(std::filesystem::exists(young));
    }

    // ---- readable lists ----

    void statusBarCountsTheRowsOfEachList() {
        auto window = makeWindow();
        auto* purchases = child<QLabel>(*window, QStringLiteral("买家订单行数"));
        auto* sales = child<QLabel>(*window, QStringLiteral("卖家订单行数"));
        QVERIFY(purchases && sales);
        QCOMPARE(purchases->text(), QStringLiteral("买家订单 0 行"));
        window->purchases().appendRows(purchaseRows(12));
        window->sales().appendRows(salesRows(1, 3));
        QTRY_COMPARE(purchases->text(), QStringLiteral("买家订单 12 行"));
        QTRY_COMPARE(sales->text(), QStringLiteral("卖家订单 3 行"));
        run(*window, QStringLiteral("删除全部订单"));
        QTRY_COMPARE(purchases->text(), QStringLiteral("买家订单 0 行"));
        window->undoAction()->trigger();
        QTRY_COMPARE(purchases->text(), QStringLiteral("买家订单 12 行"));
    }

    void cutCellShowsItsWholeTextAsTooltip() {
        auto window = makeWindow();
        std::vector<std::string> row = salesRow(100'000);
        row[SalesColumn::No] = "100000";
        row[SalesColumn::ItemTitle] = utf8ToGbk("<b>夏季新款雪纺连衣裙女装中长款显瘦气质碎花裙子</b>");
        row[SalesColumn::Scanned] = "";
        window->sales().appendRows({row});
        QCoreApplication::processEvents();
        QVERIFY(showsWindow(*window));
        child<QTabWidget>(*window, QStringLiteral("选择夹1"))->setCurrentIndex(2);
        QTableView* sales = view(*window, false);
        auto tooltipAt = [sales](int column) -> QString {
            QToolTip::hideText();
            if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
                return QStringLiteral("(the last tooltip stays)");
            const QPoint at = sales->visualRect(sales->model()->index(0, column)).center();
            QHelpEvent event(QEvent::ToolTip, at, sales->viewport()->mapToGlobal(at));
            QApplication::sendEvent(sales->viewport(), &event);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        // The title is cut at 120 pixels: the tooltip holds it whole, as text, not markup.
        QCOMPARE(tooltipAt(SalesColumn::ItemTitle),
                 QStringLiteral("<qt>&lt;b&gt;夏季新款雪纺连衣裙女装中长款显瘦气质碎花裙子&lt;/b&gt;"));
        // Six digits fit the NO column at its first width; at the old 40 pixels they did not.
        QCOMPARE(tooltipAt(SalesColumn::No), QString());
        sales->setColumnWidth(SalesColumn::No, 40);
        QCOMPARE(tooltipAt(SalesColumn::No), QStringLiteral("<qt>100000"));
        sales->setColumnWidth(SalesColumn::ItemTitle, 900);
        QCOMPARE(tooltipAt(SalesColumn::ItemTitle), QString());
        QToolTip::hideText();
    }

    void columnWidthsAreRememberedBetweenStarts() {
        {
            auto window = makeWindow();
            view(*window, true)->horizontalHeader()->resizeSection(PurchaseColumn::Address, 333);
            view(*window, false)->horizontalHeader()->resizeSection(SalesColumn::No, 61);
        }
        auto window = makeWindow();
        QCOMPARE(view(*window, true)->columnWidth(PurchaseColumn::Address), 333);
        QCOMPARE(view(*window, true)->columnWidth(PurchaseColumn::Mobile), 100);
        QCOMPARE(view(*window, false)->columnWidth(SalesColumn::No), 61);
        QCOMPARE(view(*window, false)->columnWidth(SalesColumn::Address), 180);
    }

    void sortedViewLeavesTheListAndItsFileInTheirOrder() {
        auto window = makeWindow();
        // NO 1..12 with 9 before 10 as numbers; recipients out of order.
        window->sales().appendRows(salesRows(1, 12));
        QCoreApplication::processEvents();
        const QByteArray unsorted = savedBytes(window->sales(), *m_folder, "unsorted.txt");
        QTableView* sales = view(*window, false);
        QHeaderView* header = sales->horizontalHeader();

        header->setSortIndicator(SalesColumn::No, Qt::DescendingOrder);
        QCOMPARE(sales->model()->index(0, SalesColumn::No).data().toString(), QStringLiteral("12"));
        QCOMPARE(sales->model()->index(3, SalesColumn::No).data().toString(), QStringLiteral("9"));
        QCOMPARE(window->sales().cell(0, SalesColumn::No), std::string("1"));

        // A job's row takes its place in the order shown, the list gets it at the end.
        window->sales().appendRows({salesRow(13)});
        QTRY_COMPARE(sales->model()->rowCount(), 13);
        QCOMPARE(sales->model()->index(0, SalesColumn::No).data().toString(), QStringLiteral("13"));
        QCOMPARE(window->sales().cell(12, SalesColumn::No), std::string("13"));

        // Commands act on the row the user sees selected.
        sales->selectRow(1); // NO 12
        QCOMPARE(window->currentSalesRow(), 11);
        run(*window, QStringLiteral("删除此条"));
        QCOMPARE(window->sales().rowCount(), 12);
        QCOMPARE(window->sales().cell(11, SalesColumn::No), std::string("13"));
        window->undoAction()->trigger();
        QCOMPARE(window->currentSalesRow(), 11);
        QCOMPARE(sales->model()->index(1, SalesColumn::No).data().toString(), QStringLiteral("12"));

        // The saved file keeps the list's order, and so does the close.
        window->sales().removeRow(12);
        QCoreApplication::processEvents();
        QCOMPARE(savedBytes(window->sales(), *m_folder, "sorted.txt"), unsorted);
        // Clicking the header again, then once more, shows the list's own order again.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(SalesColumn::No) + 5, 5));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(sales->model()->index(0, SalesColumn::No).data().toString(), QStringLiteral("1"));
        QCOMPARE(sales->model()->index(8, SalesColumn::No).data().toString(), QStringLiteral("9"));
        header->setSortIndicator(SalesColumn::Recipient, Qt::AscendingOrder);
        QCOMPARE(sales->model()->index(0, SalesColumn::Recipient).data().toString(), QStringLiteral("李四"));
        header->setSortIndicator(-1, Qt::AscendingOrder);
        for (int row = 0; row < 12; ++row)
            QCOMPARE(sales->model()->index(row, SalesColumn::No).data().toString(), QString::number(row + 1));
        window->saveListsOnce();
        QCOMPARE(fileBytes(listPath(*m_folder, kSalesListFile)), unsorted);
    }

    // A 100,000-row sales list sorted by recipient, with a cut title's tooltip up. With
    // DROPSHIP_SCREENSHOT_DIR set the window is saved as lists.png there; with
    // DROPSHIP_SCREENSHOT_HOLD_MS it stays on screen that long (for a screen grab under Xvfb).
    void screenshotOfASortedBigList() {
        auto window = makeWindow();
        window->sales().appendRows(salesRows(1, 100'000));
        window->purchases().appendRows(purchaseRows(12));
        QCoreApplication::processEvents();
        window->show(); // exposed is enough: a screen without a window manager activates nothing
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        child<QTabWidget>(*window, QStringLiteral("选择夹1"))->setCurrentIndex(2);
        QTableView* sales = view(*window, false);
        sales->horizontalHeader()->setSortIndicator(SalesColumn::No, Qt::DescendingOrder);
        sales->selectRow(2);
        QCOMPARE(sales->model()->index(0, SalesColumn::No).data().toString(), QStringLiteral("100000"));
        QCOMPARE(child<QLabel>(*window, QStringLiteral("卖家订单行数"))->text(),
                 QStringLiteral("卖家订单 100000 行"));
        const QPoint at = sales->visualRect(sales->model()->index(1, SalesColumn::ItemTitle)).center();
        QHelpEvent event(QEvent::ToolTip, at, sales->viewport()->mapToGlobal(at));
        QApplication::sendEvent(sales->viewport(), &event);
        QVERIFY(QToolTip::isVisible());
        const QString outDir = qEnvironmentVariable("DROPSHIP_SCREENSHOT_DIR");
        if (!outDir.isEmpty())
            QVERIFY(window->grab().save(QDir(outDir).filePath(QStringLiteral("lists.png"))));
        if (const int hold = qEnvironmentVariableIntValue("DROPSHIP_SCREENSHOT_HOLD_MS"); hold > 0)
            QTest::qWait(hold);
        QToolTip::hideText();
    }
};

} // namespace dropship

DROPSHIP_WINDOW_TEST_MAIN(dropship::ListViewsTest)
#include "list_views_test.moc"
