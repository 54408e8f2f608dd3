// The list maintenance commands: find, the row shown on the purchase tab, the popup menus, the
// mark, delete and copy commands. All run on the window's thread. They address rows by the row
// ids of the view, so a job appending or writing at the same time cannot make them hit another row.

#include "app/journal_window.h"
#include "app/list_view_setup.h"
#include "app/main_window.h"
#include "listmodel/order_table_model.h"
#include "model/list_commands.h"
#include "model/order_columns.h"
#include "shipping/shipping_journal.h"
#include "text/gbk.h"
#include "text/gbk_qstring.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QWebEngineView>

namespace dropship {

// Every menu item below is found by its object name, which buildMenus sets to the item's own text.
// A caption changed in one place and not the other gives findChild a null action and leaves that
// item with no connection.
void MainWindow::wireCommands() {
    connect(m_ui.visit, &QPushButton::clicked, this,
            [this] { m_ui.loginBrowser->setUrl(QUrl(m_ui.address->text())); });
    connect(m_ui.find, &QPushButton::clicked, this, &MainWindow::findNextPurchase);
    // A click on a purchase row shows it in the display box and makes it the place the next find
    // continues from.
    connect(m_ui.purchaseView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::showSelectedPurchase);
    connect(m_ui.purchaseView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { popUpMenu(m_ui.purchaseView, m_ui.purchaseMenu, position); });
    connect(m_ui.salesView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { popUpMenu(m_ui.salesView, m_ui.salesMenu, position); });
    connect(m_ui.purchaseClear, &QPushButton::clicked, this,
            [this] { deleteAllRows(*m_purchaseModel, *m_purchases, "全部清空"); });
    connect(m_ui.salesClear, &QPushButton::clicked, this,
            [this] { deleteAllRows(*m_salesModel, *m_sales, "清空全部订单"); });
    connect(m_ui.clearScanned, &QPushButton::clicked, this, &MainWindow::clearScanColumn);
    // When the application supplies no export command, the click does nothing and nothing is
    // logged. The row count is logged before the command runs.
    connect(m_ui.exportExcel, &QPushButton::clicked, this, [this] {
        if (const auto& command = m_app.exportCommand()) {
            logCommand("导出到EXCEL：买家订单 " + std::to_string(m_purchases->rowCount()) + " 行");
            command(*this);
        }
    });
    connect(m_ui.shippingJournal, &QPushButton::clicked, this, [this] {
        // Each click opens one more journal window as a child of this one. WA_DeleteOnClose frees
        // it on closing, so repeated opens do not pile up hidden windows.
        auto* window =
            new JournalWindow(config().workingFolder / kShippingJournalFile, config().workingFolder, this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    });
    // What a batch run would do now, with the journal's word on each order; nothing is shipped.
    connect(findChild<QPushButton*>(QStringLiteral("按钮预览匹配")), &QPushButton::clicked, this,
            &MainWindow::showMatchPreview);
    connect(m_ui.carrierTable, &QPushButton::clicked, this, [this] { openCarrierTable(); });
    connect(m_ui.importOrders, &QPushButton::clicked, this, [this] {
        if (const auto& command = m_app.importCommand()) {
            logCommand("导入订单");
            command(*this);
        }
    });

    // The menu is the connection's context, so each connection lasts as long as its menu.
    auto onItem = [](QMenu* menu, const char16_t* item, auto action) {
        QObject::connect(menu->findChild<QAction*>(QString::fromUtf16(item)), &QAction::triggered, menu,
                         action);
    };
    // The lambdas copy these view pointers ([=]) and still reach the lists and models through
    // this.
    QTableView* sales = m_ui.salesView;
    QTableView* purchases = m_ui.purchaseView;
    // Not shipped clears status, waybill number and carrier together; shipped writes only the
    // status, converted to GBK as the list holds it.
    onItem(m_ui.salesMenu, u"标记为未发货", [=, this] {
        setCurrentCells(
            sales, *m_salesModel, *m_sales, "标记为未发货",
            {{SalesColumn::Status, ""}, {SalesColumn::WaybillNumber, ""}, {SalesColumn::Carrier, ""}});
    });
    onItem(m_ui.salesMenu, u"标记为已发货", [=, this] {
        setCurrentCells(sales, *m_salesModel, *m_sales, "标记为已发货",
                        {{SalesColumn::Status, utf8ToGbk("已发货")}});
    });
    onItem(m_ui.salesMenu, u"删除全部", [this] { deleteAllRows(*m_salesModel, *m_sales, "删除全部"); });
    onItem(m_ui.salesMenu, u"删除此条",
           [=, this] { deleteCurrentRow(sales, *m_salesModel, *m_sales, "删除此条"); });
    // The row id goes to the command as it is, including 0 when no row is selected.
    onItem(m_ui.salesMenu, u"手动发货", [=, this] {
        if (const auto& command = m_app.manualShipping())
            command(*this, currentRowId(sales, *m_salesModel));
    });
    onItem(m_ui.salesMenu, u"复制订单号",
           [=, this] { copyCurrentCell(sales, *m_salesModel, *m_sales, SalesColumn::OrderNumber); });
    onItem(m_ui.purchaseMenu, u"复制本订单快递单号", [=, this] {
        copyCurrentCell(purchases, *m_purchaseModel, *m_purchases, PurchaseColumn::WaybillNumber);
    });
    onItem(m_ui.purchaseMenu, u"去除\"已操作\"", [=, this] {
        setCurrentCells(purchases, *m_purchaseModel, *m_purchases, "去除\"已操作\"",
                        {{PurchaseColumn::Status, ""}});
    });
    onItem(m_ui.purchaseMenu, u"标记\"已操作\"", [=, this] {
        setCurrentCells(purchases, *m_purchaseModel, *m_purchases, "标记\"已操作\"",
                        {{PurchaseColumn::Status, utf8ToGbk("已操作")}});
    });
    onItem(m_ui.purchaseMenu, u"删除全部订单",
           [this] { deleteAllRows(*m_purchaseModel, *m_purchases, "删除全部订单"); });
    onItem(m_ui.purchaseMenu, u"删除本条订单",
           [=, this] { deleteCurrentRow(purchases, *m_purchaseModel, *m_purchases, "删除本条订单"); });
    onItem(m_ui.purchaseMenu, u"复制订单号码", [=, this] {
        copyCurrentCell(purchases, *m_purchaseModel, *m_purchases, PurchaseColumn::OrderNumber);
    });
}

// Going through the row id gives the list's index of the selected row even when rows were appended
// or removed since the view was last flushed.
int MainWindow::currentPurchaseRow() const {
    return m_purchases->rowIndex(currentRowId(m_ui.purchaseView, *m_purchaseModel));
}

int MainWindow::currentSalesRow() const {
    return m_sales->rowIndex(currentRowId(m_ui.salesView, *m_salesModel));
}

// The row id the model holds for the view's selected row. The commands below treat 0 as no row
// selected.
RowId MainWindow::currentRowId(QTableView* view, const OrderTableModel& model) const {
    return model.rowIdAt(selectedSourceRow(view));
}

// The find text is converted to GBK because the list cells hold GBK. The search starts from
// m_findPosition, and its result is stored there, so each click moves on to the next match.
void MainWindow::findNextPurchase() {
    m_ui.purchaseDisplay->clear();
    const std::string text = utf8ToGbk(m_ui.findText->text().toStdString());
    const int found = findNextPurchaseRow(*m_purchases, text, m_findPosition);
    m_findPosition = found;
    m_ui.purchaseDisplay->setText(fromGbk(purchaseRowDisplay(*m_purchases, found)));

    // The search ran on the list itself; bring the view up to date before selecting in it.
    m_purchaseModel->flushChanges();
    QTableView* view = m_ui.purchaseView;
    // Two mappings: the row id to the model's row, then that row to the view's row. The result is
    // -1 when the found row has no place in the view, and the selection is then cleared.
    const int viewRow = viewRowOf(view, m_purchaseModel->viewRowOf(m_purchases->rowId(found)));
    if (viewRow >= 0) {
        view->selectRow(viewRow);
        view->scrollTo(view->model()->index(viewRow, 0));
    } else {
        view->clearSelection();
    }
    view->setFocus();
}

// The selected row becomes the find position, so a later find continues from the row the user
// clicked rather than from the last match.
void MainWindow::showSelectedPurchase() {
    m_ui.purchaseDisplay->clear();
    m_findPosition = currentPurchaseRow();
    m_ui.purchaseDisplay->setText(fromGbk(purchaseRowDisplay(*m_purchases, m_findPosition)));
}

// The position arrives in viewport coordinates and is mapped to the screen for the popup. A click
// below the last row leaves the earlier selection, and the menu then acts on that row.
void MainWindow::popUpMenu(QTableView* view, QMenu* menu, const QPoint& position) {
    // As in a report list, the right click first selects the row under the pointer.
    const QModelIndex under = view->indexAt(position);
    if (under.isValid())
        view->selectRow(under.row());
    menu->popup(view->viewport()->mapToGlobal(position));
}

// With no activity log the line is dropped.
void MainWindow::logCommand(const std::string& utf8Line) {
    if (const auto& activity = m_app.activity())
        activity->command(utf8Line);
}

// Any list other than the sales list is named as the purchase list.
std::string MainWindow::listName(const OrderList& list) const {
    return &list == m_sales.get() ? "卖家订单" : "买家订单";
}

// The cell is stored in GBK; the log is written in UTF-8.
std::string MainWindow::orderNumberOf(const OrderList& list, RowId row) const {
    const int column = &list == m_sales.get() ? static_cast<int>(SalesColumn::OrderNumber)
                                              : static_cast<int>(PurchaseColumn::OrderNumber);
    return gbkToUtf8(list.cell(row, column));
}

// Row 0 means nothing is selected, and nothing changes. The undo stack writes the cells and keeps
// the old ones. The line is logged only when setCells reports a change, but the flush and the undo
// action update run either way.
void MainWindow::setCurrentCells(QTableView* view, OrderTableModel& model, OrderList& list, const char* label,
                                 std::vector<std::pair<int, std::string>> cells) {
    const RowId row = currentRowId(view, model);
    if (row == 0)
        return;
    if (m_undo.setCells(list, row, cells, label))
        logCommand(std::string(label) + "：" + listName(list) + " 订单号 " + orderNumberOf(list, row));
    model.flushChanges();
    updateUndoAction();
}

void MainWindow::copyCurrentCell(QTableView* view, OrderTableModel& model, OrderList& list, int column) {
    const RowId row = currentRowId(view, model);
    // With no row selected the clipboard is emptied rather than left holding older text.
    QGuiApplication::clipboard()->setText(row == 0 ? QString() : fromGbk(list.cell(row, column)));
}

// The deleting and clearing commands keep what they take, for undo.
void MainWindow::deleteCurrentRow(QTableView* view, OrderTableModel& model, OrderList& list,
                                  const char* label) {
    const RowId row = currentRowId(view, model);
    if (row == 0)
        return;
    // The dated copy of the whole list is taken before the undo stack removes the row.
    keepCopyBeforeRemoval(list);
    // Read before the delete: once the row is gone there is no order number left to log.
    const std::string order = orderNumberOf(list, row);
    if (m_undo.deleteRow(list, row, label))
        logCommand(std::string(label) + "：" + listName(list) + " 订单号 " + order);
    model.flushChanges();
    updateUndoAction();
}

void MainWindow::deleteAllRows(OrderTableModel& model, OrderList& list, const char* label) {
    // The copy is kept even when the list is already empty.
    keepCopyBeforeRemoval(list);
    // Counted before the delete, because afterwards the count is 0.
    const int rows = list.rowCount();
    if (m_undo.deleteAll(list, label))
        logCommand(std::string(label) + "：" + listName(list) + " " + std::to_string(rows) + " 行");
    model.flushChanges();
    updateUndoAction();
}

// No copy is kept, because no rows go. Every Scanned cell becomes empty through the undo stack, so
// the change can be undone.
void MainWindow::clearScanColumn() {
    if (m_undo.setColumn(*m_sales, SalesColumn::Scanned, std::string(), "清空扫描列"))
        logCommand("清空扫描列：卖家订单 " + std::to_string(m_sales->rowCount()) + " 行");
    m_salesModel->flushChanges();
    updateUndoAction();
}

} // namespace dropship
