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
#include <QPushButton>

namespace dropship {

using namespace test;

class SheetCommandsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<TestWindow> m_window;

    std::filesystem::path folder() const { return m_folder->path().toStdString(); }
    QPushButton* button(const QString& name) { return child<QPushButton>(*m_window, name); }
    QLineEdit* importBox() { return child<QLineEdit>(*m_window, QStringLiteral("编辑框文件地址")); }

  private slots:
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        m_window = std::make_unique<TestWindow>(windowConfig(*m_folder));
        wireSheetCommands(m_window->app());
    }
    void cleanup() {
        m_window.reset();
        m_folder.reset();
    }

    void importButtonAppendsTheChosenFile() {
        const std::filesystem::path file = folder() / "订单.xlsx";
        writeXlsxFixture(file, {{text("收货人姓名"), text("订单编号"), text("联系手机")},
                                {text("张三"), text("1234567890123456"), text("'13800138000")},
                                {text("李四"), text("1234567890123457"), text("13900139000")}});
        std::vector<std::filesystem::path> dialogFolders;
        m_window->setFileChooser([&](const std::filesystem::path& start) {
            dialogFolders.push_back(start);
            return std::optional<std::filesystem::path>(file);
        });
        button(QStringLiteral("导入"))->click();

        QCOMPARE(dialogFolders.size(), std::size_t{1});
        QCOMPARE(dialogFolders[0], folder());
        QCOMPARE(importBox()->text(), QString::fromStdString(file.string()));
        QCOMPARE(m_window->sales().rowCount(), 2);
        QCOMPARE(fromGbk(m_window->sales().cell(0, SalesColumn::Recipient)), QStringLiteral("张三"));
        QCOMPARE(fromGbk(m_window->sales().cell(0, SalesColumn::Mobile)), QStringLiteral("13800138000"));
        QCOMPARE(fromGbk(m_window->sales().cell(1, SalesColumn::OrderNumber)),
                 QStringLiteral("1234567890123457"));
        QTRY_COMPARE(m_window->salesModel().rowCount(), 2); // the view shows them
        QMessageBox* box = openBox(WindowNotices::informationBoxName());
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("导入完成：新增 2 个订单"));
        box->close();
    }

    void cancelledDialogImportsTheNameInTheBoxOrWarns() {
        const std::filesystem::path file = folder() / "orders.csv";
        writeCsvFixture(file, {{text("订单编号")}, {text("7")}}, CsvEncoding::Gbk);
        m_window->setFileChooser([](const std::filesystem::path&) { return std::nullopt; });
        importBox()->setText(QString::fromStdString(file.string()));
        button(QStringLiteral("导入"))->click();
        QCOMPARE(m_window->sales().rowCount(), 1);
        QCOMPARE(importBox()->text(), QString::fromStdString(file.string()));
        if (QMessageBox* box = openBox(WindowNotices::informationBoxName()))
            box->close();

        importBox()->setText(QStringLiteral("不存在.xlsx"));
        button(QStringLiteral("导入"))->click();
        QCOMPARE(m_window->sales().rowCount(), 1);
        QMessageBox* warning = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<QMessageBox*>(widget);
                candidate && candidate->isVisible() && candidate->icon() == QMessageBox::Warning)
                warning = candidate;
        QVERIFY(warning);
        QVERIFY2(warning->text().contains(QStringLiteral("不存在.xlsx")), qPrintable(warning->text()));
        QVERIFY(!openBox(WindowNotices::informationBoxName()));
        warning->close();
    }

    void exportButtonWritesTheWorkbook() {
        std::vector<std::string> cells(PurchaseColumn::Count);
        cells[PurchaseColumn::OrderNumber] = "1234567890123456";
        cells[PurchaseColumn::WaybillNumber] = "773012345678901";
        m_window->purchases().appendRows({cells});
        button(QStringLiteral("按钮1导出到EXCEL"))->click();

        std::vector<std::filesystem::path> written;
        for (const auto& entry : std::filesystem::directory_iterator(folder()))
            if (entry.path().filename().string().starts_with("买家订单详情"))
                written.push_back(entry.path());
        QCOMPARE(written.size(), std::size_t{1});
        QCOMPARE(written[0].extension().string(), std::string(".xlsx"));
        const SheetRead read = readXlsx(written[0]);
        QVERIFY2(read.ok(), read.error.c_str());
        QCOMPARE(read.sheet.text(0, PurchaseColumn::OrderNumber), std::string("1234567890123456"));
        QCOMPARE(read.sheet.text(0, PurchaseColumn::WaybillNumber), std::string("773012345678901"));
        QVERIFY(!openBox(WindowNotices::informationBoxName())); // no message on success
    }
};

} // namespace dropship

DROPSHIP_WINDOW_TEST_MAIN(dropship::SheetCommandsTest)
#include "sheet_commands_test.moc"
