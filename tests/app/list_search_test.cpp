// The search box above each list: any cell, either letter case, as the owner types; the cells that
// hold the text highlighted; "未找到" on a miss; Enter and Shift+Enter walk the rows that hold it in
// the order the view shows them; the find command of the purchase tab stays as it was.

#include "app/list_search_bar.h"
#include "app/search_highlight.h"
#include "app_test_support.h"
#include "model/order_columns.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace dropship {

using namespace test;

class ListSearchTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<TestWindow> m_window;

    QTableView* salesView() { return child<QTableView>(*m_window, QStringLiteral("超级列表框_卖订单")); }
    ListSearchBar* salesSearch() {
        return qobject_cast<ListSearchBar*>(
            child<QLineEdit>(*m_window, QStringLiteral("搜索卖家订单"))->parentWidget());
    }
    // Types into the sales list's box as a person does and waits for the search.
    void type(const QString& text) {
        QLineEdit* box = salesSearch()->edit();
        box->clear();
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(box, c.toLatin1());
            else
                box->insert(QString(c)); // as an input method commits a character
        }
        QTRY_VERIFY(salesSearch()->isSettled());
    }
    void press(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(salesSearch()->edit(), Qt::Key_Return, modifiers);
    }
    // The NO of the selected row, or "" when none is.
    QString selectedNo() {
        const QModelIndexList rows = salesView()->selectionModel()->selectedRows();
        return rows.isEmpty() ? QString() : rows.first().siblingAtColumn(SalesColumn::No).data().toString();
    }

  private slots:
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        m_window = std::make_unique<TestWindow>(windowConfig(*m_folder));
        // NO 1..6; "YT" waybills in rows 2 and 5 (one in small letters), 李四 in rows 3 and 6;
        // row 4's title holds 乑, whose second byte is the letter Z.
        m_window->sales().appendRows({
            {"1", "2024-05-01 10:00:00", "1001", utf8ToGbk("连衣裙"), utf8ToGbk("张三")},
            {"2", "2024-05-02 10:00:00", "1002", "", utf8ToGbk("王五"), "", "", "YT123"},
            {"3", "2024-05-03 10:00:00", "1003", "", utf8ToGbk("李四")},
            {"4", "2024-05-04 10:00:00", "1004", utf8ToGbk("乑"), utf8ToGbk("赵六")},
            {"5", "2024-05-05 10:00:00", "1005", "", utf8ToGbk("钱七"), "", "", "yt456"},
            {"6", "2024-05-06 10:00:00", "1006", "", utf8ToGbk("李四")},
        });
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() { m_window.reset(); }

    void typingFindsAndEnterWalks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("walk"); // NO selected after typing, then after each Enter
        QTest::newRow("either letter case, any column") << "yt"
                                                        << "2 行"
                                                        << "2,5,2";
        QTest::newRow("Chinese text") << "李四"
                                      << "2 行"
                                      << "3,6,3";
        QTest::newRow("part of a cell") << "00"
                                        << "6 行"
                                        << "1,2,3";
        QTest::newRow("a miss") << "顺丰"
                                << "未找到"
                                << ",";
        QTest::newRow("never inside a character") << "Z"
                                                  << "未找到"
                                                  << "";
    }
    void typingFindsAndEnterWalks() {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QFETCH(QString, walk);
        type(text);
        QCOMPARE(salesSearch()->result()->text(), result);
        const QStringList steps = walk.split(u',');
        QCOMPARE(selectedNo(), steps.first());
        for (qsizetype step = 1; step < steps.size(); ++step) {
            press();
            QCOMPARE(selectedNo(), steps[step]);
        }
    }

    void walksInTheOrderTheViewShows() {
        salesView()->sortByColumn(SalesColumn::No, Qt::DescendingOrder);
        type(QStringLiteral("李四"));
        QCOMPARE(selectedNo(), QStringLiteral("6"));
        press();
        QCOMPARE(selectedNo(), QStringLiteral("3"));
        press(Qt::ShiftModifier);
        QCOMPARE(selectedNo(), QStringLiteral("6"));
        press(Qt::ShiftModifier);
        QCOMPARE(selectedNo(), QStringLiteral("3")); // round from the top to the bottom
    }

    void cellsHoldingTheTextAreHighlighted() {
        type(QStringLiteral("YT"));
        auto* highlight = qobject_cast<SearchHighlight*>(salesView()->itemDelegate());
        QVERIFY(highlight);
        QAbstractItemModel* shown = salesView()->model();
        QVERIFY(highlight->highlights(shown->index(1, SalesColumn::WaybillNumber)));
        QVERIFY(highlight->highlights(shown->index(4, SalesColumn::WaybillNumber)));
        QVERIFY(!highlight->highlights(shown->index(1, SalesColumn::Recipient)));
        QVERIFY(!highlight->highlights(shown->index(0, SalesColumn::WaybillNumber)));
        type(QString());
        QVERIFY(!highlight->highlights(shown->index(1, SalesColumn::WaybillNumber)));
        QCOMPARE(salesSearch()->result()->text(), QString());
    }

    // A row a job appends after the search is found by the next Enter.
    void rowsAppendedLaterAreFound() {
        type(QStringLiteral("钱七"));
        QCOMPARE(selectedNo(), QStringLiteral("5"));
        m_window->sales().appendRows({{"7", "", "1007", "", utf8ToGbk("钱七")}});
        QCoreApplication::processEvents();
        press();
        QCOMPARE(selectedNo(), QStringLiteral("7"));
        QCOMPARE(salesSearch()->result()->text(), QStringLiteral("2 行"));
    }

    // The purchase tab's find command is untouched: whole cells only, its own box and button.
    void theFindCommandStays() {
        m_window->purchases().appendRows({{"1", "", "", "P100"}, {"2", "", "", "P1"}});
        QCoreApplication::processEvents();
        child<QLineEdit>(*m_window, QStringLiteral("编辑框查找买"))->setText(QStringLiteral("P1"));
        child<QPushButton>(*m_window, QStringLiteral("按钮查找"))->click();
        QCOMPARE(m_window->findPosition(), 1);
        QVERIFY(child<QLineEdit>(*m_window, QStringLiteral("搜索买家订单")));
    }
};

} // namespace dropship

DROPSHIP_WINDOW_TEST_MAIN(dropship::ListSearchTest)
#include "list_search_test.moc"
