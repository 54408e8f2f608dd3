// The list view adapter: mirrors the row store, takes changes from any thread and applies them on
// the window's thread in batches; checked under QAbstractItemModelTester throughout.

#include "listmodel/order_table_model.h"
#include "text/gbk.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <thread>

namespace dropship {

class OrderTableModelTest : public QObject {
    Q_OBJECT

    std::shared_ptr<OrderList> m_list;
    // Held by pointer so that each test chooses when to attach the model, before or after filling
    // the list, and cleanup can destroy it.
    std::unique_ptr<OrderTableModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    // Three headers, one for each column of the list that init creates.
    void attach() {
        m_model = std::make_unique<OrderTableModel>(
            m_list, QStringList{QStringLiteral("NO"), QStringLiteral("订单号"), QStringLiteral("收件人")});
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    // Queued list changes reach the model only in the event loop, so each flush applies one batch.
    void flush() { QCoreApplication::processEvents(); }
    QString shown(int row, int column) { return m_model->data(m_model->index(row, column)).toString(); }

  private slots:
    // A fresh three-column list before each test; the test attaches the model itself.
    void init() { m_list = std::make_shared<OrderList>(3); }
    void cleanup() {
        // The tester watches the model, so it is destroyed first; after both resets the list has
        // no observer left.
        m_tester.reset();
        m_model.reset();
    }

    void showsRowsPresentAtAttachAndGbkAsChinese() {
        // Rows already in the list when the model attaches are shown without waiting for the event
        // loop.
        m_list->appendRows({{"1", "A100", utf8ToGbk("张三")}, {"2", "A200", ""}});
        attach();
        QCOMPARE(m_model->rowCount(), 2);
        QCOMPARE(m_model->columnCount(), 3);
        // The cell holds GBK bytes; data() returns them as Chinese text.
        QCOMPARE(shown(0, 2), QStringLiteral("张三"));
        QCOMPARE(shown(1, 1), QStringLiteral("A200"));
        QCOMPARE(m_model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("订单号"));
    }

    void changesWaitForTheEventLoopAndComeInOneBatch() {
        attach();
        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        // Each new row gets its 1-based index in column 0, so row 499 holds "500".
        for (int i = 0; i < 500; ++i) {
            const auto row = m_list->appendRow();
            m_list->setCell(row.id, 0, std::to_string(row.index + 1));
        }
        QCOMPARE(m_model->rowCount(), 0); // nothing applied outside the event loop
        flush();
        QCOMPARE(m_model->rowCount(), 500);
        // 500 appends in one turn arrive as a single insertion.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(changed.count(), 0); // rows written in the turn they were added need no repaint of their own
        QCOMPARE(shown(499, 0), QStringLiteral("500"));

        // Two cells far apart, written in one turn, give one dataChanged whose rectangle covers
        // both: at least rows 10 to 20 and columns 1 to 2.
        m_list->setCell(10, 1, "X");
        m_list->setCell(20, 2, "Y");
        flush();
        QCOMPARE(changed.count(), 1);
        const auto topLeft = changed.first().at(0).value<QModelIndex>();
        const auto bottomRight = changed.first().at(1).value<QModelIndex>();
        QVERIFY(topLeft.row() <= 10 && bottomRight.row() >= 20);
        QVERIFY(topLeft.column() <= 1 && bottomRight.column() >= 2);
    }

    void removalsAndClearFollowTheList() {
        m_list->appendRows({{"1"}, {"2"}, {"3"}, {"4"}});
        attach();
        // The id of the row holding "3", taken before the removals shift its index from 2 to 0.
        const RowId third = m_list->rowId(2);
        m_list->removeRow(1);
        m_list->removeRow(0);
        flush();
        QCOMPARE(m_model->rowCount(), 2);
        QCOMPARE(shown(0, 0), QStringLiteral("3"));
        QCOMPARE(m_model->viewRowOf(third), 0);
        QCOMPARE(m_model->rowIdAt(0), third);
        // An index past the last row gives the null id 0.
        QCOMPARE(m_model->rowIdAt(5), RowId{0});

        // Rows appended and the list emptied in the same turn leave an empty view.
        m_list->appendRow();
        m_list->clear();
        m_list->appendRows({{"9"}});
        flush();
        QCOMPARE(m_model->rowCount(), 1);
        QCOMPARE(shown(0, 0), QStringLiteral("9"));
        QCOMPARE(m_model->viewRowOf(third), -1);
    }

    void changesFromOtherThreadsArriveInOrder() {
        attach();
        std::thread writer([list = m_list] {
            for (int i = 0; i < 2000; ++i) {
                const auto row = list->appendRow();
                list->setCell(row.id, 1, "N" + std::to_string(i));
                if (i % 100 == 99)
                    list->removeRow(0);
            }
        });
        // 2000 appends, with one removal after every hundredth, leave 1980 rows; the loop turns
        // the event loop until the view holds as many rows as the list.
        while (m_model->rowCount() < 1980 || m_list->rowCount() != m_model->rowCount()) {
            QCoreApplication::processEvents();
            if (!writer.joinable())
                break;
            if (m_list->rowCount() == 1980 && m_model->rowCount() == 1980)
                break;
        }
        writer.join();
        flush();
        QCOMPARE(m_model->rowCount(), 1980);
        QCOMPARE(m_list->rowCount(), 1980);
        // The first, middle and last rows are checked against the list's own cells.
        for (int row : {0, 990, 1979})
            QCOMPARE(shown(row, 1), QString::fromStdString(m_list->cell(row, 1)));
    }

    // Rows put back (undo) appear where their ids sort: a few places as insertions, many at once
    // as one reset; the view's rows then match the list's.
    void rowsPutBackAppearInTheirPlaces_data() {
        QTest::addColumn<QList<int>>("kept");
        QTest::addColumn<int>("insertions"); // 0: one reset
        // Putting the rest back puts rows 0 to 3 before row 4 and rows 5 to 39 after it: two
        // blocks, so two insertions.
        QTest::newRow("around one row") << QList<int>{4} << 2;
        QTest::newRow("between first and last") << QList<int>{0, 9} << 2;
        // Here the rest fill 19 separate gaps, which the model applies as one reset instead of 19
        // insertions.
        QTest::newRow("between every other row")
            << QList<int>{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35} << 0;
    }
    void rowsPutBackAppearInTheirPlaces() {
        QFETCH(QList<int>, kept);
        QFETCH(int, insertions);
        for (int n = 0; n < 40; ++n)
            m_list->appendRows({{std::to_string(n), "A" + std::to_string(n), ""}});
        attach();
        // Rows deleted one by one, then the rest at once, while a job appends.
        std::vector<TakenRows> single;
        for (int index : kept)
            single.push_back(m_list->takeRow(m_list->rowId(index - static_cast<int>(single.size()))));
        TakenRows rest = m_list->takeAll();
        // Row 40 is appended while the others are out; once they return it stays last, as row 453
        // checks.
        m_list->appendRows({{"40", "A40", ""}});
        flush();
        QCOMPARE(m_model->rowCount(), 1);

        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
        for (TakenRows& row : single)
            m_list->restoreRows(std::move(row));
        flush();
        // Each single row put back is one insertion.
        QCOMPARE(inserted.count(), kept.size());
        inserted.clear();
        m_list->restoreRows(std::move(rest));
        flush();
        QCOMPARE(inserted.count(), insertions);
        QCOMPARE(reset.count(), insertions == 0 ? 1 : 0);
        QCOMPARE(m_model->rowCount(), 41);
        // After the put-backs, the view and the list agree row by row, and the numbers run from 0
        // to 40 in order.
        for (int row = 0; row < 41; ++row) {
            QCOMPARE(m_model->rowIdAt(row), m_list->rowId(row));
            QCOMPARE(shown(row, 0), QString::number(row));
        }
    }

    void detachesFromTheListWhenDestroyed() {
        attach();
        QVERIFY(m_list->hasObserver());
        // Destroys the tester and the model mid-test; the framework's own cleanup afterwards finds
        // both pointers already empty.
        cleanup();
        // A model left attached would be called through a dangling pointer by the next change.
        QVERIFY(!m_list->hasObserver());
        // With the model gone, this change reaches no observer, and the list alone takes the row.
        m_list->appendRow();
        flush();
        QCOMPARE(m_list->rowCount(), 1);
    }
};

} // namespace dropship

QTEST_MAIN(dropship::OrderTableModelTest)
#include "order_table_model_test.moc"
