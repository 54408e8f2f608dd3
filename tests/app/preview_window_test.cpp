// 预览匹配 in the window: the button next to 批量发货 shows what a run would do, sortable,
// filterable and exported; nothing is shipped or written into the lists.

#include "app/desk_summary_watch.h"
#include "app/preview_window.h"
#include "app/table_export_runner.h"
#include "app_test_support.h"
#include "listmodel/line_table_model.h"
#include "model/order_columns.h"
#include "sheets/xlsx_reader.h"
#include "shipping/match_preview.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>

namespace dropship::test {

class PreviewWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void showsTheRunToComeWithoutShipping() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        TestWindow window(windowConfig(folder));
        window.show();
        auto addSale = [&](const char* order, const char* name, const char* mobile) {
            const RowId row = window.sales().appendRow().id;
            window.sales().setCell(row, SalesColumn::OrderNumber, order);
            window.sales().setCell(row, SalesColumn::OrderTime, "2024-05-01 10:00:00");
            window.sales().setCell(row, SalesColumn::Recipient, utf8ToGbk(name));
            window.sales().setCell(row, SalesColumn::Mobile, mobile);
        };
        auto addPurchase = [&](const char* order, const char* name, const char* mobile, const char* waybill) {
            const RowId row = window.purchases().appendRow().id;
            window.purchases().setCell(row, PurchaseColumn::OrderNumber, order);
            window.purchases().setCell(row, PurchaseColumn::OrderTime, "2024-05-02 10:00:00");
            window.purchases().setCell(row, PurchaseColumn::Recipient, utf8ToGbk(name));
            window.purchases().setCell(row, PurchaseColumn::Mobile, mobile);
            window.purchases().setCell(row, PurchaseColumn::WaybillNumber, waybill);
            window.purchases().setCell(row, PurchaseColumn::Carrier, utf8ToGbk("圆通速递"));
        };
        addSale("1001", "张三", "13800001111");
        addSale("1002", "李四", "13900002222");
        addSale("1003", "王五", "13700003333");
        addPurchase("P1", "张*", "138****1111", "YT0000000000001");
        addPurchase("P2", "张三", "138****1111", "YT0000000000002");
        addPurchase("P3", "李四", "139****2222", "");
        const auto before = window.sales().snapshot();

        child<QPushButton>(window, QStringLiteral("按钮预览匹配"))->click();
        auto* preview = window.findChild<PreviewWindow*>(QStringLiteral("匹配预览窗口"));
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
        // Worked out on a thread of its own; the table fills when it is ready.
        QTRY_VERIFY(preview->isSettled());
        QAbstractItemModel* table = preview->table()->model();
        auto cell = [table](int row, int column) { return table->index(row, column).data().toString(); };
        QCOMPARE(table->rowCount(), 4); // two pairs of 1001, one line each for 1002 and 1003
        QCOMPARE(cell(0, 2), QStringLiteral("将发货"));
        QCOMPARE(cell(0, 4), QStringLiteral("YT0000000000001"));
        QCOMPARE(cell(0, 7), QStringLiteral("是"));
        QVERIFY(cell(0, 8).contains(QStringLiteral("一个订单配多个采购单")));
        QVERIFY(cell(0, 8).contains(QStringLiteral("打码的名字配上多个采购单")));
        QCOMPARE(cell(2, 2), QStringLiteral("采购单没有快递单号"));
        QCOMPARE(cell(3, 2), QStringLiteral("没有同一收件人的采购单"));
        QCOMPARE(window.sales().snapshot(), before); // nothing written

        // A click on a header sorts (descending order numbers: 1003, 1002, then 1001's two lines in
        // their own order); a second click on the third state shows the preview's own order.
        preview->table()->sortByColumn(0, Qt::DescendingOrder);
        QTRY_VERIFY(preview->isSettled());
        QCOMPARE(cell(0, 0), QStringLiteral("1003"));
        QCOMPARE(cell(2, 4), QStringLiteral("YT0000000000001"));
        QCOMPARE(cell(3, 4), QStringLiteral("YT0000000000002"));
        preview->table()->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        QTRY_VERIFY(preview->isSettled());
        QCOMPARE(cell(0, 4), QStringLiteral("YT0000000000001"));

        child<QCheckBox>(*preview, QStringLiteral("只看有风险的"))->setChecked(true);
        QTRY_VERIFY(preview->isSettled());
        QCOMPARE(table->rowCount(), 2);
        // Typing filters after a short pause, in any letter case.
        QTest::keyClicks(child<QLineEdit>(*preview, QStringLiteral("筛选")),
                         QStringLiteral("yt0000000000002"));
        QVERIFY(!preview->isSettled());
        QTRY_VERIFY(preview->isSettled());
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(preview->status()->text(), QStringLiteral("共 4 条，显示 1 条"));
        // Written on a thread of its own: the buttons wait, a bar runs, the outcome follows.
        QSignalSpy finished(preview, &PreviewWindow::exportFinished);
        auto* csvButton = child<QPushButton>(*preview, QStringLiteral("导出CSV"));
        csvButton->click();
        QVERIFY(finished.isEmpty());
        QVERIFY(!csvButton->isEnabled());
        QVERIFY(preview->exports()->bar()->isVisible());
        QCOMPARE(preview->status()->text(), QStringLiteral("正在导出 1 条…"));
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(csvButton->isEnabled());
        QVERIFY(!preview->exports()->bar()->isVisible());
        const std::filesystem::path exported = finished[0][0].toString().toStdString();
        QVERIFY(!exported.empty());
        const std::string csv = gbkToUtf8(fileBytes(exported).toStdString());
        QVERIFY(csv.find("\"YT0000000000002\"") != std::string::npos);
        QVERIFY(csv.find("\"YT0000000000001\"") == std::string::npos);
        // The workbook holds the same lines under the captions, every cell as text.
        child<QPushButton>(*preview, QStringLiteral("导出Excel"))->click();
        QTRY_COMPARE(finished.count(), 2);
        const QString status = preview->status()->text();
        QVERIFY2(status.startsWith(QStringLiteral("已导出 1 条到 ")) &&
                     status.endsWith(QStringLiteral(".xlsx")),
                 qPrintable(status));
        const SheetRead workbook =
            readXlsx(status.mid(QStringLiteral("已导出 1 条到 ").size()).toStdString());
        QVERIFY2(workbook.ok(), workbook.error.c_str());
        QCOMPARE(workbook.sheet.rowCount(), 2);
        QCOMPARE(workbook.sheet.text(0, 0), previewColumnCaptions()[0]);
        QCOMPARE(QString::fromStdString(workbook.sheet.text(1, 2)), cell(0, 2));
        child<QCheckBox>(*preview, QStringLiteral("只看有风险的"))->setChecked(false);
        child<QLineEdit>(*preview, QStringLiteral("筛选"))->clear();
        QTRY_VERIFY(preview->isSettled());
        QCOMPARE(table->rowCount(), 4);

        const QImage image = preview->grab().toImage();
        QVERIFY(!image.isNull());
        const QString outDir = qEnvironmentVariable("DROPSHIP_SCREENSHOT_DIR");
        if (!outDir.isEmpty())
            QVERIFY(image.save(QDir(outDir).filePath(QStringLiteral("preview.png"))));

        // Closed, the window goes, and its lines with it.
        const std::weak_ptr<const TextLines> lines = preview->model()->lines();
        QVERIFY(!lines.expired());
        QPointer<PreviewWindow> closed = preview;
        preview->close();
        QTRY_VERIFY(!closed);
        QVERIFY(lines.expired());
    }

    // A double click on a line shows its order in the sales list, the row selected, even when a state
    // chip had narrowed the list; on a line whose carrier the table lacks it opens the carrier table
    // instead.
    void aDoubleClickShowsTheLinesOrderInTheList() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        TestWindow window(windowConfig(folder));
        window.show();
        for (const auto& [order, name, mobile] :
             {std::tuple{"1001", "张三", "13800001111"}, std::tuple{"1002", "李四", "13900002222"},
              std::tuple{"1003", "王五", "13700003333"}})
            addRow(window.sales(), {{SalesColumn::OrderTime, "2024-05-01 10:00:00"},
                                    {SalesColumn::OrderNumber, order},
                                    {SalesColumn::Recipient, name},
                                    {SalesColumn::Mobile, mobile}});
        addRow(window.purchases(), {{PurchaseColumn::OrderTime, "2024-05-02 10:00:00"},
                                    {PurchaseColumn::Recipient, "王五"},
                                    {PurchaseColumn::Mobile, "137****3333"},
                                    {PurchaseColumn::WaybillNumber, "JT1234567890123"},
                                    {PurchaseColumn::Carrier, "某某快运"}});
        // Narrowed to the orders to ship, which 1002 is not.
        QTRY_VERIFY_WITH_TIMEOUT(window.deskSummary().latest() && window.deskSummary().isSettled(), 10000);
        child<QPushButton>(window, QStringLiteral("状态_待发货"))->click();
        child<QPushButton>(window, QStringLiteral("按钮预览匹配"))->click();
        auto* preview = window.findChild<PreviewWindow*>(QStringLiteral("匹配预览窗口"));
        QVERIFY(preview);
        QTRY_VERIFY(preview->isSettled());
        preview->table()->sortByColumn(0, Qt::DescendingOrder); // lines in another order than the list's
        QTRY_VERIFY(preview->isSettled());
        QTableView* table = preview->table();
        int line = -1;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            if (table->model()->index(row, 0).data().toString() == QStringLiteral("1002"))
                line = row;
        QCOMPARE(line, 1);
        auto* tabs = child<QTabWidget>(window, QStringLiteral("选择夹1"));
        tabs->setCurrentIndex(0);
        // A double click as the view receives it: the press that makes the line current, then the
        // double click on it.
        const auto doubleClick = [table](int row) {
            const QPoint at = table->visualRect(table->model()->index(row, 0)).center();
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        };
        doubleClick(line);
        QCOMPARE(tabs->currentIndex(), 2);
        QCOMPARE(window.currentSalesRow(), 1);
        QVERIFY(!window.findChild<QWidget*>(QStringLiteral("快递公司表窗口")));

        // 1003's carrier is not in the table: its line opens the carrier table with the name.
        const int unknown = 0;
        QCOMPARE(table->model()->index(unknown, 0).data().toString(), QStringLiteral("1003"));
        doubleClick(unknown);
        QTRY_VERIFY(window.findChild<QWidget*>(QStringLiteral("快递公司表窗口")));
    }

    // Closing the window while the preview is still being worked out stops that work; nothing
    // reaches the window afterwards.
    void closingWhileWorkingOut() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        TestWindow window(windowConfig(folder));
        std::vector<std::vector<std::string>> rows;
        for (int n = 0; n < 20000; ++n)
            rows.push_back({std::to_string(n), "2024-05-01 10:00:00", std::to_string(5000000 + n), "",
                            utf8ToGbk("张三"), "1380000" + std::to_string(1000 + n % 9000)});
        window.sales().appendRows(rows);
        child<QPushButton>(window, QStringLiteral("按钮预览匹配"))->click();
        QPointer<PreviewWindow> preview = window.findChild<PreviewWindow*>(QStringLiteral("匹配预览窗口"));
        QVERIFY(preview);
        QVERIFY(!preview->isSettled());
        preview->close();
        QTRY_VERIFY(!preview);
    }
};

} // namespace dropship::test

DROPSHIP_WINDOW_TEST_MAIN(dropship::test::PreviewWindowTest)
#include "preview_window_test.moc"
