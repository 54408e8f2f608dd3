// The sorting proxy and its cell order: numbers by value, GBK texts in pinyin order for common
// characters, the list untouched; checked under QAbstractItemModelTester.
#include "listmodel/cell_order.h"
#include "listmodel/order_sort_proxy.h"
#include "listmodel/order_table_model.h"
#include "text/gbk.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace dropship {

class OrderSortProxyTest : public QObject {
    Q_OBJECT

  private slots:
    // Each row gives two cells in UTF-8 and the sign compareCells must return for a against b: -1
    // before, 0 equal, 1 after.
    void cellOrder_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("9 before 10") << "9"
                                     << "10" << -1;
        // Compared as text, "3" before "9" would give -1; compared by value, the 16-digit number
        // is the larger, so the result is 1.
        QTest::newRow("long order numbers") << "3100000000000123"
                                            << "999999999999999" << 1;
        // The values are equal, yet the pair does not compare equal: "007" still comes first, so
        // the result is -1, not 0.
        QTest::newRow("leading zeros, same value") << "007"
                                                   << "7" << -1;
        QTest::newRow("equal") << "12"
                               << "12" << 0;
        // An empty cell sorts before any text, even "0".
        QTest::newRow("empty first") << ""
                                     << "0" << -1;
        QTest::newRow("digits before letters") << "10"
                                               << "A" << -1;
        QTest::newRow("dates in time order") << "2024-05-09 10:00:00"
                                             << "2024-05-10 09:00:00" << -1;
        QTest::newRow("pinyin: li before zhang") << "李四"
                                                 << "张三" << -1;
        QTest::newRow("pinyin: an before ba") << "安"
                                              << "八" << -1;
        // An ASCII letter sorts before a Chinese character, even "Z" before 阿.
        QTest::newRow("ASCII before Chinese") << "Z"
                                              << "阿" << -1;
    }
    void cellOrder() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        // compareCells works on GBK bytes, as the list stores them, so both texts are converted
        // first.
        const std::string gbkA = utf8ToGbk(a.toStdString());
        const std::string gbkB = utf8ToGbk(b.toStdString());
        QCOMPARE(compareCells(gbkA, gbkB), expected);
        // Swapping the arguments must flip the sign, so every case also checks that the order is
        // antisymmetric; for "equal", -0 is still 0.
        QCOMPARE(compareCells(gbkB, gbkA), -expected);
    }

    void sortsTheViewOnlyAndFollowsChanges() {
        auto list = std::make_shared<OrderList>(2);
        // Two columns per row, the number and the GBK name; the list's order is 10, 9, 100.
        list->appendRows({{"10", utf8ToGbk("张三")}, {"9", utf8ToGbk("李四")}, {"100", utf8ToGbk("王五")}});
        OrderTableModel model(list, {QStringLiteral("NO"), QStringLiteral("收件人")});
        OrderSortProxy proxy(&model);
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto column = [&proxy](int c) {
            QStringList texts;
            for (int row = 0; row < proxy.rowCount(); ++row)
                texts << proxy.index(row, c).data().toString();
            return texts.join(u',');
        };
        // Before any sort the proxy shows the list's own order.
        QCOMPARE(column(0), QStringLiteral("10,9,100"));
        proxy.sort(0, Qt::AscendingOrder);
        QCOMPARE(column(0), QStringLiteral("9,10,100"));
        proxy.sort(1, Qt::DescendingOrder);
        // Descending pinyin order: zhang, wang, li.
        QCOMPARE(column(1), QStringLiteral("张三,王五,李四"));
        // The sort reorders only the proxy's rows; the list's first row still holds "10".
        QCOMPARE(list->cell(0, 0), std::string("10"));

        // A job's row and a job's write take their places in the order shown.
        list->appendRows({{"11", utf8ToGbk("赵六")}});
        // List row 1 (9, 李四) becomes 周七 (zhou), which comes ahead of 赵六 (zhao) and 张三 (zhang) in
        // the descending sort.
        list->setCell(1, 1, utf8ToGbk("周七"));
        // The model applies the list's changes only when the event loop runs; without this turn
        // the proxy would still show the three old rows.
        QCoreApplication::processEvents();
        QCOMPARE(column(1), QStringLiteral("周七,赵六,张三,王五"));
        // The appended row sits at the list's end; only the view placed it elsewhere.
        QCOMPARE(list->cell(3, 0), std::string("11"));

        // Column -1 drops the sort, so the proxy returns to the list's order with the new row
        // last.
        proxy.sort(-1);
        QCOMPARE(column(0), QStringLiteral("10,9,100,11"));
    }

    // The sorted column's texts are kept here: they must follow every removal, restore and write,
    // or rows would be placed by another row's text.
    void keptTextsFollowRemovalsRestoresAndWrites() {
        auto list = std::make_shared<OrderList>(2);
        // The names sort a, b, c, d, e, f, which belong to rows 4, 2, 6, 1, 5, 3.
        list->appendRows({{"1", "d"}, {"2", "b"}, {"3", "f"}, {"4", "a"}, {"5", "e"}, {"6", "c"}});
        OrderTableModel model(list, {QStringLiteral("NO"), QStringLiteral("收件人")});
        OrderSortProxy proxy(&model);
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto numbers = [&proxy] {
            QStringList texts;
            for (int row = 0; row < proxy.rowCount(); ++row)
                texts << proxy.index(row, 0).data().toString();
            return texts.join(u',');
        };
        proxy.sort(1);
        QCOMPARE(numbers(), QStringLiteral("4,2,6,1,5,3"));

        TakenRows second = list->takeRow(list->rowId(1)); // "b"
        // flushChanges applies the pending changes at once, in place of a turn of the event loop.
        model.flushChanges();
        QCOMPARE(numbers(), QStringLiteral("4,6,1,5,3"));
        // "0" is a digit, so it sorts before every letter, and row 5 moves to the front.
        list->setCell(3, 1, "0"); // row 5, now at index 3: "e" becomes "0"
        model.flushChanges();
        QCOMPARE(numbers(), QStringLiteral("5,4,6,1,3"));
        // Row 2 returns with its text "b" and lands between "a" and "c".
        list->restoreRows(std::move(second));
        model.flushChanges();
        QCOMPARE(numbers(), QStringLiteral("5,4,2,6,1,3"));

        TakenRows all = list->takeAll();
        model.flushChanges();
        QCOMPARE(proxy.rowCount(), 0);
        list->appendRows({{"7", "bb"}});
        // By text, "bb" falls between "b" and "c": the order is 0, a, b, bb, c, d, f.
        list->restoreRows(std::move(all));
        model.flushChanges();
        QCOMPARE(numbers(), QStringLiteral("5,4,2,7,6,1,3"));
        // "z" sorts after "f", so row 1 moves to the end.
        list->setCell(0, 1, "z"); // row 1
        model.flushChanges();
        QCOMPARE(numbers(), QStringLiteral("5,4,2,7,6,3,1"));
    }
};

} // namespace dropship

QTEST_MAIN(dropship::OrderSortProxyTest)
#include "order_sort_proxy_test.moc"
