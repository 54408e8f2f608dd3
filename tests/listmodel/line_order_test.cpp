// Which lines of a table show and in which order: a text in any cell (ASCII letters in either case,
// never across a character's bytes), the caller's own test, and a sort by one column in the list
// views' cell order, equal cells in the table's order.
#include "listmodel/line_order.h"
#include "listmodel/line_table_model.h"
#include "text/gbk.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace dropship {

namespace {

TextLines table() {
    return {{"10", utf8ToGbk("张三"), "YT100"},
            {"9", utf8ToGbk("李四"), "yt200"},
            {"100", utf8ToGbk("王五"), ""},
            {"9", utf8ToGbk("赵六"), "SF1"}};
}

QString joined(const std::optional<std::vector<int>>& order) {
    if (!order)
        return QStringLiteral("stopped");
    QStringList indexes;
    for (const int index : *order)
        indexes << QString::number(index);
    return indexes.join(u',');
}

} // namespace

class LineOrderTest : public QObject {
    Q_OBJECT

  private slots:
    void order_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withWaybillOnly");
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("expected");
        QTest::newRow("everything in the table's order") << "" << false << -1 << false << "0,1,2,3";
        QTest::newRow("a text in any cell, any letter case") << "Yt" << false << -1 << false << "0,1";
        QTest::newRow("Chinese text") << "李四" << false << -1 << false << "1";
        QTest::newRow("numbers by value, equal ones in table order")
            << "" << false << 0 << false << "1,3,0,2";
        QTest::newRow("descending, equal ones still in table order") << "" << false << 0 << true << "2,0,1,3";
        QTest::newRow("the caller's test and a sort") << "" << true << 2 << false << "3,0,1";
        QTest::newRow("no line holds it") << "XYZ" << false << 0 << false << "";
    }
    void order() {
        QFETCH(QString, text);
        QFETCH(bool, withWaybillOnly);
        QFETCH(int, sortColumn);
        QFETCH(bool, descending);
        QFETCH(QString, expected);
        LineOrderRequest request;
        request.gbkText = utf8ToGbk(text.toStdString());
        if (withWaybillOnly)
            request.keep = [](const std::vector<std::string>& line) { return !line[2].empty(); };
        request.sortColumn = sortColumn;
        request.descending = descending;
        QCOMPARE(joined(lineOrder(table(), request)), expected);
    }

    // A GBK character's second byte can be an ASCII letter: "乑" is 81 5A, whose 5A is "Z".
    void aTextNeverMatchesInsideACharacter() {
        QVERIFY(!cellHolds(utf8ToGbk("乑"), "Z"));
        QVERIFY(!cellHolds(utf8ToGbk("乑"), "z"));
        QVERIFY(cellHolds(utf8ToGbk("乑Z"), "z"));
    }

    void aStopEndsIt() {
        std::stop_source stop;
        stop.request_stop();
        QCOMPARE(joined(lineOrder(table(), LineOrderRequest{}, stop.get_token())), QStringLiteral("stopped"));
    }

    void theModelShowsTheLinesInTheOrderGiven() {
        LineTableModel model({QStringLiteral("NO"), QStringLiteral("收件人"), QStringLiteral("快递单号")});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto lines = std::make_shared<const TextLines>(table());
        model.setLines(lines, {3, 0});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("赵六"));
        QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral("YT100"));
        QCOMPARE(model.shownLines(), (TextLines{table()[3], table()[0]}));
        model.setOrder({2});
        QCOMPARE(model.index(0, 2).data().toString(), QString());
        // A header click only asks for the order; the owner works it out.
        int asked = -1;
        connect(&model, &LineTableModel::sortRequested, this, [&asked](int column) { asked = column; });
        model.sort(1, Qt::DescendingOrder);
        QCOMPARE(asked, 1);
        QCOMPARE(model.rowCount(), 1);
    }
};

} // namespace dropship

QTEST_GUILESS_MAIN(dropship::LineOrderTest)
#include "line_order_test.moc"
