// The journal window: opened from the sales tab, it shows the journal of the working folder,
// filters it and exports what it shows.

#include "app/journal_window.h"
#include "app_test_support.h"
#include "shipping/shipping_journal.h"
#include "text/date_time_text.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace dropship::test {

class JournalWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void opensFromTheSalesTabFiltersAndExports() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::filesystem::path file = listPath(folder, kShippingJournalFile);
        {
            std::string error;
            auto journal = ShippingJournal::open(file, error);
            QVERIFY2(journal, error.c_str());
            const auto shipped =
                journal->begin({"1001", utf8ToGbk("张三"), "P1", "YT100", utf8ToGbk("圆通速递"), "YTO"});
            const auto failed =
                journal->begin({"1002", utf8ToGbk("李四"), "P2", "ZT200", utf8ToGbk("中通快递"), "ZTO"});
            QVERIFY(shipped && failed);
            QVERIFY(journal->finish(*shipped, AttemptOutcome::Shipped));
            QVERIFY(journal->finish(*failed, AttemptOutcome::Failed));
            QVERIFY(journal->begin({"2001", utf8ToGbk("王五"), "P3", "YT300", utf8ToGbk("圆通速递"), "YTO"}));
        }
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
        outcome->setCurrentIndex(outcome->findText(QStringLiteral("发货成功")));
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

        const std::optional<std::filesystem::path> exported = journalWindow->exportShown();
        QVERIFY(exported);
        QCOMPARE(exported->parent_path(), std::filesystem::path(folder.path().toStdString()));
        const std::string csv = gbkToUtf8(fileBytes(*exported).toStdString());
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
};

} // namespace dropship::test

DROPSHIP_WINDOW_TEST_MAIN(dropship::test::JournalWindowTest)
#include "journal_window_test.moc"
