// The journal window: opened from the sales tab, it shows the journal of the working folder,
// filters it and exports what it shows.

#include "app/journal_window.h"
#include "app/plain_file_icons.h"
#include "app_test_support.h"
#include "shipping/shipping_journal.h"
#include "text/date_time_text.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

namespace dropship::test {

// Writes the attempts into the journal file, each finished with its outcome (Pending: left open).
void recordAttempts(const std::filesystem::path& file,
                    const std::vector<std::pair<AttemptRecord, AttemptOutcome>>& attempts) {
    std::string error;
    auto journal = ShippingJournal::open(file, error);
    QVERIFY2(journal, error.c_str());
    for (const auto& [record, outcome] : attempts) {
        const auto id = journal->begin(record);
        QVERIFY(id);
        if (outcome != AttemptOutcome::Pending)
            QVERIFY(journal->finish(*id, outcome));
    }
}

// How many POSIX locks this process holds on the file (from /proc/locks): SQLite's locks on the
// journal, which any open and close of the file elsewhere in the process would drop.
int locksHeldOn(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return -1;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return -1;
    int held = 0;
    const QString self = QString::number(::getpid());
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QStringList fields = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
        if (fields.size() >= 6 && fields[1] == QStringLiteral("POSIX") && fields[4] == self &&
            fields[5].section(QLatin1Char(':'), 2).toULongLong() == status.st_ino)
            ++held;
    }
    return held;
}

class JournalWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void opensFromTheSalesTabFiltersAndExports() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::filesystem::path file = listPath(folder, kShippingJournalFile);
        recordAttempts(file, {{{"1001", utf8ToGbk("张三"), "P1", "YT100", utf8ToGbk("圆通速递"), "YTO"},
                               AttemptOutcome::Shipped},
                              {{"1002", utf8ToGbk("李四"), "P2", "ZT200", utf8ToGbk("中通快递"), "ZTO"},
                               AttemptOutcome::Failed},
                              {{"2001", utf8ToGbk("王五"), "P3", "YT300", utf8ToGbk("圆通速递"), "YTO"},
                               AttemptOutcome::Pending}});
        TestWindow window(windowConfig(folder));
        window.show();
        child<QPushButton>(window, QStringLiteral("按钮发货记录"))->click();
        auto* journalWindow = window.findChild<JournalWindow*>(QStringLiteral("发货记录窗口"));
        QVERIFY(journalWindow);
        QVERIFY(journalWindow->isVisible());
        QTableWidget* table = journalWindow->table();
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("张三"));
        QCOMPARE(table->item(1, 7)->text(), QStringLiteral("发货失败"));
        QCOMPARE(table->item(2, 7)->text(), QStringLiteral("结果不明"));

        child<QLineEdit>(*journalWindow, QStringLiteral("快递单号"))->setText(QStringLiteral("YT"));
        QCOMPARE(table->rowCount(), 2);
        auto* outcome = child<QComboBox>(*journalWindow, QStringLiteral("结果"));
        outcome->setCurrentIndex(outcome->findText(QStringLiteral("提交后确认已发货")));
        QVERIFY(outcome->currentIndex() > 0);
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("1001"));
        const QString today = QString::fromStdString(dateTimeText(currentDateTime(), 1, 1));
        child<QLineEdit>(*journalWindow, QStringLiteral("从日期"))->setText(today);
        QCOMPARE(table->rowCount(), 1);
        child<QLineEdit>(*journalWindow, QStringLiteral("从日期"))->setText(QStringLiteral("9999-01-01"));
        QCOMPARE(table->rowCount(), 0);
        child<QLineEdit>(*journalWindow, QStringLiteral("从日期"))->clear();
        outcome->setCurrentIndex(0);

        // Sorting by a column reorders the view only.
        table->sortItems(1, Qt::DescendingOrder);
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("2001"));

        // Written on a thread of its own: the buttons wait meanwhile, the outcome follows.
        QSignalSpy finished(journalWindow, &JournalWindow::exportFinished);
        auto* csvButton = child<QPushButton>(*journalWindow, QStringLiteral("导出CSV"));
        csvButton->click();
        QVERIFY(!csvButton->isEnabled());
        QCOMPARE(journalWindow->status()->text(), QStringLiteral("正在导出 2 条…"));
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(csvButton->isEnabled());
        const std::filesystem::path exported = finished[0][0].toString().toStdString();
        QCOMPARE(exported.parent_path(), std::filesystem::path(folder.path().toStdString()));
        const std::string csv = gbkToUtf8(fileBytes(exported).toStdString());
        QVERIFY(csv.find("\"1001\"") != std::string::npos);
        QVERIFY(csv.find("\"2001\"") != std::string::npos);
        QVERIFY(csv.find("\"1002\"") == std::string::npos); // filtered out by its waybill
        QVERIFY(journalWindow->status()->text().contains(QStringLiteral("已导出 2 条")));

        const QString outDir = qEnvironmentVariable("DROPSHIP_SCREENSHOT_DIR");
        const QImage image = journalWindow->grab().toImage();
        QVERIFY(!image.isNull());
        if (!outDir.isEmpty())
            QVERIFY(image.save(QDir(outDir).filePath(QStringLiteral("journal.png"))));
    }

    // 允许再次发货: the selected line's order, after a Yes in the confirmation, is held back no more;
    // a No changes nothing.
    void releasesTheSelectedOrderAfterAConfirmation() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::filesystem::path file = listPath(folder, kShippingJournalFile);
        recordAttempts(file, {{{"1001", "", "", "YT1", "", "YTO"}, AttemptOutcome::Shipped},
                              {{"1002", "", "", "YT1", "", "YTO"}, AttemptOutcome::Shipped}});
        JournalWindow window(file, folder.path().toStdString());
        window.show();
        QTableWidget* table = window.table();
        QVERIFY(!window.releaseSelectedOrder());  // nothing selected
        table->sortItems(1, Qt::DescendingOrder); // the lines' order is the view's, not the journal's
        table->selectRow(1);
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("1001"));
        const auto standing = [&](const char* order) {
            std::string error;
            auto journal = ShippingJournal::open(file, error);
            return journal ? journal->standing(order) : std::nullopt;
        };
        for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
            QVERIFY(window.releaseSelectedOrder());
            QTRY_VERIFY(openBox(QStringLiteral("允许再次发货确认")));
            QMessageBox* box = openBox(QStringLiteral("允许再次发货确认"));
            QVERIFY(box->text().contains(QStringLiteral("1001")));
            box->button(answer)->click();
            QTRY_VERIFY(!openBox(QStringLiteral("允许再次发货确认")));
            QCOMPARE(standing("1001"), std::optional(answer == QMessageBox::Yes ? OrderStanding::Clear
                                                                                : OrderStanding::Shipped));
        }
        QCOMPARE(standing("1002"), std::optional(OrderStanding::Shipped));
        QCOMPARE(window.status()->text(), QStringLiteral("订单 1001 已允许再次发货"));
        bool releaseShown = false;
        for (int row = 0; row < table->rowCount(); ++row)
            releaseShown = releaseShown || (table->item(row, 1)->text() == QStringLiteral("1001") &&
                                            !table->item(row, 10)->text().isEmpty());
        QVERIFY(releaseShown);
    }

    // The window's file dialog watches the working folder (the program's current folder) from the
    // start. When the folder changes it must not open the journal's files to learn their types:
    // that dropped the locks the batch run's connection held, and other programs then read the
    // journal without its new records.
    void theWindowLeavesTheJournalsLocksAlone() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        {
            TestWindow window(windowConfig(folder));
            window.show();
            // Where the program's dialog starts: the current folder (here another test's last
            // folder could be remembered instead).
            auto* picker = child<QFileDialog>(window, QStringLiteral("通用对话框1"));
            QVERIFY(picker);
            picker->setDirectory(folder.path());
            std::string error;
            const auto journal = ShippingJournal::open(listPath(folder, kShippingJournalFile), error);
            QVERIFY2(journal, error.c_str());
            QVERIFY(journal->begin({"1001", "", "", "YT1", "", "YTO"}));
            const std::filesystem::path sharedMemory = listPath(folder, "发货记录.db-shm");
            QVERIFY(locksHeldOn(sharedMemory) > 0);
            for (int change = 0; change < 3; ++change) {
                writeFile(listPath(folder, "changed.txt"), std::string(change + 1, 'x'));
                QTest::qWait(700); // the dialog's watcher reports the change, its model looks again
            }
            QVERIFY(locksHeldOn(sharedMemory) > 0);
        }
        QDir::setCurrent(before);
    }

    // The import asks for its file through the window's own picker, the one that never opens the
    // folder's files; a dialog of Qt's making would, and drop the journal's locks while it is open
    // during a batch run.
    void theImportAsksThroughThePickerThatLeavesLocksAlone() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        TestWindow window(windowConfig(folder));
        window.show();
        // What the dialog was, read while it is up: a dialog of Qt's making is gone once it returns.
        QString shownName;
        bool shownWithPlainIcons = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &window, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return; // not up yet
            look.stop();
            shownName = modal->objectName();
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            shownWithPlainIcons = dialog && dialog->iconProvider() == &plainFileIcons();
            QMetaObject::invokeMethod(modal, "reject"); // cancelled: a slot, protected for callers
        });
        look.start(10);
        const auto chosen = window.chooseOrderFile(folder.path().toStdString());
        QCOMPARE(shownName, QStringLiteral("通用对话框1"));
        QVERIFY(shownWithPlainIcons);
        QVERIFY(!chosen); // cancelled: nothing to import
    }

    void anUnreadableJournalIsToldInTheWindow() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::filesystem::path file = listPath(folder, kShippingJournalFile);
        writeFile(file, std::string(4096, 'x')); // not a database
        JournalWindow window(file, folder.path().toStdString());
        QCOMPARE(window.table()->rowCount(), 0);
        QVERIFY2(window.status()->text().startsWith(QStringLiteral("发货记录读不出来")),
                 qPrintable(window.status()->text()));
    }

    // A date box that holds no real day is not used as a text to compare with (which showed nothing,
    // or everything, without a word): the window says so and filters without it.
    void impossibleDatesAreRefusedWithAWord_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("refused");
        QTest::newRow("30 February") << "从日期"
                                     << "2024-02-30" << 1 << true;
        QTest::newRow("month 13") << "到日期"
                                  << "2024-13-01" << 1 << true;
        QTest::newRow("words") << "从日期"
                               << "明天" << 1 << true;
        QTest::newRow("a day after every attempt") << "从日期"
                                                   << "9999-01-01" << 0 << false;
        QTest::newRow("a day before every attempt") << "到日期"
                                                    << "2000-01-01" << 0 << false;
    }
    void impossibleDatesAreRefusedWithAWord() {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(int, rows);
        QFETCH(bool, refused);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::filesystem::path file = listPath(folder, kShippingJournalFile);
        {
            std::string error;
            auto journal = ShippingJournal::open(file, error);
            QVERIFY2(journal, error.c_str());
            QVERIFY(journal->begin({"1001", utf8ToGbk("张三"), "P1", "YT100", utf8ToGbk("圆通速递"), "YTO"}));
        }
        JournalWindow window(file, folder.path().toStdString());
        child<QLineEdit>(window, box)->setText(text);
        QCOMPARE(window.table()->rowCount(), rows);
        QCOMPARE(window.status()->text().contains(QStringLiteral("不是有效日期")), refused);
        if (refused)
            QVERIFY(window.status()->text().contains(text));
    }
};

} // namespace dropship::test

DROPSHIP_WINDOW_TEST_MAIN(dropship::test::JournalWindowTest)
#include "journal_window_test.moc"
