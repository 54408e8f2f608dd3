// The spreadsheet buttons in the real window: 导入 with the file dialog answered by the test's
// hook, and 导出到EXCEL writing a workbook into the working folder.

#include "../sheets/sheet_fixtures.h"
#include "app/sheet_wiring.h"
#include "app/window_notices.h"
#include "app_test_support.h"
#include "listmodel/order_table_model.h"
#include "model/order_columns.h"
#include "sheets/xlsx_reader.h"

#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>

namespace dropship {

using namespace test;

// Every test function gets a new working folder and window from init, so lists, files and open
// boxes never carry from one test into the next; the helpers below look widgets up by object name
// in the current window.
class SheetCommandsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    // Held by pointer so that init can build a new window over each test's folder and cleanup can
    // destroy it before the folder is removed.
    std::unique_ptr<TestWindow> m_window;

    // The working folder as a path: the import test expects the file dialog to start here, and the
    // export is expected to write its workbook here.
    std::filesystem::path folder() const { return m_folder->path().toStdString(); }
    QPushButton* button(const QString& name) { return child<QPushButton>(*m_window, name); }
    // The box that shows the chosen file's name; when the dialog is cancelled, the name typed in
    // it is imported instead.
    QLineEdit* importBox() { return child<QLineEdit>(*m_window, QStringLiteral("编辑框文件地址")); }

  private slots:
    // Runs before each test function: a fresh folder, a window configured on it, and the sheet
    // commands wired onto the window's application before any button is pressed.
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        m_window = std::make_unique<TestWindow>(windowConfig(*m_folder));
        wireSheetCommands(m_window->app());
    }
    // The window goes first, then the folder it was configured on.
    void cleanup() {
        m_window.reset();
        m_folder.reset();
    }

    // Imports a two-row workbook twice: the first import adds 2 rows, the second adds 0 and leaves
    // 2 unchanged, and the activity log records both counts in that order.
    void importButtonAppendsTheChosenFile() {
        const std::filesystem::path file = folder() / "订单.xlsx";
        // The first mobile has a leading apostrophe, and it reads back as 13800138000, so the
        // apostrophe is dropped on import.
        writeXlsxFixture(file, {{text("收货人姓名"), text("订单编号"), text("联系手机")},
                                {text("张三"), text("1234567890123456"), text("'13800138000")},
                                {text("李四"), text("1234567890123457"), text("13900139000")}});
        std::vector<std::filesystem::path> dialogFolders;
        // Records the folder the dialog would start in and answers with the fixture file, as if
        // the user had chosen it.
        m_window->setFileChooser([&](const std::filesystem::path& start) {
            dialogFolders.push_back(start);
            return std::optional<std::filesystem::path>(file);
        });
        button(QStringLiteral("导入"))->click();

        // One press opens the dialog once, starting in the working folder.
        QCOMPARE(dialogFolders.size(), std::size_t{1});
        QCOMPARE(dialogFolders[0], folder());
        QCOMPARE(importBox()->text(), QString::fromStdString(file.string()));
        // Read on a thread of its own: the rows come once the whole file is read.
        QTRY_COMPARE(m_window->sales().rowCount(), 2);
        QCOMPARE(fromGbk(m_window->sales().cell(0, SalesColumn::Recipient)), QStringLiteral("张三"));
        QCOMPARE(fromGbk(m_window->sales().cell(0, SalesColumn::Mobile)), QStringLiteral("13800138000"));
        QCOMPARE(fromGbk(m_window->sales().cell(1, SalesColumn::OrderNumber)),
                 QStringLiteral("1234567890123457"));
        // The table model catches up after the store, so it is waited for separately.
        QTRY_COMPARE(m_window->salesModel().rowCount(), 2); // the view shows them
        QMessageBox* box = nullptr;
        // The box comes only after the background read has finished, so it is polled for.
        QTRY_VERIFY((box = openBox(WindowNotices::informationBoxName())));
        QCOMPARE(box->text(), QStringLiteral("导入完成：新增 2 行，更新 0 行，未变 0 行"));
        box->close();

        // The same file again: merged by order number, nothing added; the activity log has the counts.
        button(QStringLiteral("导入"))->click();
        QTRY_VERIFY((box = openBox(WindowNotices::informationBoxName())));
        QCOMPARE(box->text(), QStringLiteral("导入完成：新增 0 行，更新 0 行，未变 2 行"));
        box->close();
        QCOMPARE(m_window->sales().rowCount(), 2);
        // Only lines with the import prefix are kept, so other activity in the log cannot disturb
        // the comparison.
        std::vector<std::string> counts;
        for (const CollectingActivity::Line& line : m_window->app().activity()->activityLines())
            if (line.text.starts_with("导入订单："))
                counts.push_back(line.text);
        QCOMPARE(counts, (std::vector<std::string>{"导入订单：新增 2 行，更新 0 行，未变 0 行",
                                                   "导入订单：新增 0 行，更新 0 行，未变 2 行"}));
    }

    // 停止 while a large file is read: nothing is appended, and the owner is told so.
    void stopEndsAnImportWithoutAddingAnything() {
        // 60000 rows make the read last long enough for the progress dialog to appear and be
        // stopped.
        const std::filesystem::path file = folder() / "大文件.xlsx";
        FixtureRows rows{{text("订单编号"), text("收货人姓名"), text("收货地址")}};
        // Consecutive order numbers from 3575689891878861 keep every row distinct; the LL suffix
        // is needed because the value does not fit in an int.
        for (int n = 0; n < 60000; ++n)
            rows.push_back({text(std::to_string(3575689891878861LL + n)), text("收件人"),
                            text("浙江省 杭州市 西湖区 文三路 " + std::to_string(n) + " 号")});
        writeXlsxFixture(file, rows);
        m_window->setFileChooser(
            [&](const std::filesystem::path&) { return std::optional<std::filesystem::path>(file); });
        button(QStringLiteral("导入"))->click();
        QProgressDialog* progress = nullptr;
        // The progress dialog appears only after the read has started, so it is polled for by its
        // object name.
        QTRY_VERIFY((progress = m_window->findChild<QProgressDialog*>(QStringLiteral("导入进度"))));
        QVERIFY(progress->isVisible());
        // The first push button inside the dialog is taken as its stop button; the text check
        // below confirms it.
        QPushButton* stop = progress->findChild<QPushButton*>();
        QVERIFY(stop);
        QCOMPARE(stop->text(), QStringLiteral("停止"));
        stop->click();
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = openBox(WindowNotices::informationBoxName())));
        QCOMPARE(box->text(), QStringLiteral("导入已停止，没有添加任何订单"));
        box->close();
        // The stopped import leaves no partial rows behind.
        QCOMPARE(m_window->sales().rowCount(), 0);

        // The next import of the same file runs to its end.
        button(QStringLiteral("导入"))->click();
        // The full 60000-row read is given up to 30 s.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->sales().rowCount(), 60000, 30000);
        QTRY_VERIFY((box = openBox(WindowNotices::informationBoxName())));
        QCOMPARE(box->text(), QStringLiteral("导入完成：新增 60000 行，更新 0 行，未变 0 行"));
        box->close();
    }

    // With the dialog cancelled, the name in the box is imported if the file exists; a name that
    // does not exist brings a warning and adds nothing.
    void cancelledDialogImportsTheNameInTheBoxOrWarns() {
        const std::filesystem::path file = folder() / "orders.csv";
        // A GBK CSV holding a single order column and one row, 7.
        writeCsvFixture(file, {{text("订单编号")}, {text("7")}}, CsvEncoding::Gbk);
        // Returning nullopt plays the part of a cancelled dialog.
        m_window->setFileChooser([](const std::filesystem::path&) { return std::nullopt; });
        importBox()->setText(QString::fromStdString(file.string()));
        button(QStringLiteral("导入"))->click();
        QTRY_COMPARE(m_window->sales().rowCount(), 1);
        QCOMPARE(importBox()->text(), QString::fromStdString(file.string()));
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = openBox(WindowNotices::informationBoxName())));
        box->close();

        importBox()->setText(QStringLiteral("不存在.xlsx"));
        button(QStringLiteral("导入"))->click();
        QMessageBox* warning = nullptr;
        // Scans the top-level widgets for a visible message box with a warning icon, keeping the
        // last one found; it returns false until one appears, so QTRY polls it.
        auto findWarning = [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* candidate = qobject_cast<QMessageBox*>(widget);
                    candidate && candidate->isVisible() && candidate->icon() == QMessageBox::Warning)
                    warning = candidate;
            return warning != nullptr;
        };
        QTRY_VERIFY(findWarning());
        // The failed import keeps the one row from before and shows no information box.
        QCOMPARE(m_window->sales().rowCount(), 1);
        QVERIFY2(warning->text().contains(QStringLiteral("不存在.xlsx")), qPrintable(warning->text()));
        QVERIFY(!openBox(WindowNotices::informationBoxName()));
        warning->close();
    }

    // The workbooks of the purchase export in the working folder, those being written included.
    std::vector<std::filesystem::path> exportFiles() const {
        // Matching on a substring of the name also catches a file that is still being written, so
        // a stopped export that left a partial file would show up here.
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder()))
            if (entry.path().filename().string().find("买家订单详情") != std::string::npos)
                found.push_back(entry.path());
        return found;
    }
    // Null once no progress dialog of that name is left in the window; the tests wait on that as
    // the end of an export.
    QProgressDialog* exportProgress() {
        return m_window->findChild<QProgressDialog*>(QStringLiteral("导出进度"));
    }

    void exportButtonWritesTheWorkbook() {
        // One row sized to the purchase columns, empty except for the order and waybill numbers.
        std::vector<std::string> cells(PurchaseColumn::Count);
        cells[PurchaseColumn::OrderNumber] = "1234567890123456";
        cells[PurchaseColumn::WaybillNumber] = "773012345678901";
        m_window->purchases().appendRows({cells});
        button(QStringLiteral("按钮1导出到EXCEL"))->click();
        // Written on a thread of its own from the list as it stood at the click: a row a job adds
        // meanwhile is not in it.
        QVERIFY(exportProgress());
        // Added while the export runs; the workbook is expected to hold only the first row.
        cells[PurchaseColumn::OrderNumber] = "2234567890123456";
        m_window->purchases().appendRows({cells});
        QTRY_VERIFY(!exportProgress());

        const std::vector<std::filesystem::path> written = exportFiles();
        QCOMPARE(written.size(), std::size_t{1});
        QCOMPARE(written[0].extension().string(), std::string(".xlsx"));
        // The workbook reads back with exactly one row, its values at the PurchaseColumn indexes.
        const SheetRead read = readXlsx(written[0]);
        QVERIFY2(read.ok(), read.error.c_str());
        QCOMPARE(read.sheet.rowCount(), 1);
        QCOMPARE(read.sheet.text(0, PurchaseColumn::OrderNumber), std::string("1234567890123456"));
        QCOMPARE(read.sheet.text(0, PurchaseColumn::WaybillNumber), std::string("773012345678901"));
        QVERIFY(!openBox(WindowNotices::informationBoxName())); // no message on success
    }

    void stoppedExportLeavesNoFile() {
        // 20000 rows of x keep the export running long enough to press stop; the label is expected
        // to show the count.
        std::vector<std::vector<std::string>> rows(20000,
                                                   std::vector<std::string>(PurchaseColumn::Count, "x"));
        m_window->purchases().appendRows(std::move(rows));
        button(QStringLiteral("按钮1导出到EXCEL"))->click();
        QProgressDialog* progress = exportProgress();
        QVERIFY(progress);
        QVERIFY(progress->isVisible());
        QVERIFY(progress->labelText().contains(QStringLiteral("20000 条")));
        // A second press while it runs starts nothing more.
        button(QStringLiteral("按钮1导出到EXCEL"))->click();
        // There is still exactly one export progress dialog.
        QCOMPARE(m_window->findChildren<QProgressDialog*>(QStringLiteral("导出进度")).size(), 1);
        auto* stop = progress->findChild<QPushButton*>();
        QCOMPARE(stop->text(), QStringLiteral("停止"));
        stop->click();
        // The stop may take up to 20 s to end the writing thread and close the dialog.
        QTRY_VERIFY_WITH_TIMEOUT(!exportProgress(), 20000);
        // Empty, which means no partial workbook was left behind either.
        QCOMPARE(exportFiles(), std::vector<std::filesystem::path>{});
        QVERIFY(!openBox(WindowNotices::informationBoxName()));

        // The next press exports again.
        button(QStringLiteral("按钮1导出到EXCEL"))->click();
        // The earlier stop does not block a new export, which writes exactly one file.
        QTRY_VERIFY_WITH_TIMEOUT(!exportProgress(), 20000);
        QCOMPARE(exportFiles().size(), std::size_t{1});
    }
};

} // namespace dropship

DROPSHIP_WINDOW_TEST_MAIN(dropship::SheetCommandsTest)
#include "sheet_commands_test.moc"
