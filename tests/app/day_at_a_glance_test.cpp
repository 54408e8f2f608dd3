// Where each sales order stands and the day at a glance: the state of a row from the preview's word
// and its 状态 cell, the counts and the journal's last 30 days, the chips above the sales list that
// narrow it, 导出未匹配订单, and the 概览 tab with its chart; screenshots at 1366 x 768 on request.

#include "app/desk_summary.h"
#include "app/desk_summary_watch.h"
#include "app/job_chain.h"
#include "app/job_controller.h"
#include "app/list_search_bar.h"
#include "app/overview_panel.h"
#include "app/state_chips.h"
#include "app/window_notices.h"
#include "app_test_support.h"
#include "clock/manual_clock.h"
#include "model/order_columns.h"
#include "sales/sales_merge.h"
#include "sheets/xlsx_reader.h"
#include "shipping/shipping_journal.h"
#include "shipping/shipping_rows.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <thread>

namespace dropship::test {

using namespace std::chrono_literals;

namespace {

// Turns a clock reading into a local calendar day, so summaries are asked about the same day the
// manual clock shows.
std::chrono::year_month_day dayOf(Clock::WallTime time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    // localtime_r fills the caller's tm instead of a shared static one, so a summary computed on
    // another thread cannot overwrite it.
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0, hence the offsets: tm_year 124, tm_mon 4,
    // tm_mday 3 gives 2024-05-03.
    return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                       std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                       std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

// Sales: 1001 pairs with a purchase (待发货), 1002 has none (未匹配), 1003's purchase has no waybill yet
// (未匹配, waiting for it), 1004 is shipped, 1005 failed, 1006 waits to be confirmed.
void fillLists(OrderList& sales, OrderList& purchases) {
    // The status words are the same ones the shipping code writes into the 状态 cell, so these rows
    // look exactly like rows a run left behind.
    const ShippingTexts& texts = shippingTexts();
    // The first cell is rowCount()+1 at the time of the call, so the six sales get the numbers 1
    // to 6; the Chinese texts are converted to GBK, the encoding the lists hold, and the carrier
    // and status fill the last two cells.
    auto sale = [&](const char* order, const char* name, const char* mobile, std::string status = {},
                    const char* carrier = "") {
        sales.appendRows(
            {{std::to_string(sales.rowCount() + 1), "2024-05-01 10:00:00", order, utf8ToGbk("连衣裙"),
              utf8ToGbk(name), mobile, utf8ToGbk("杭州"), "", utf8ToGbk(carrier), status}});
    };
    // 1001 to 1003 carry no status, so only the pairing decides their state.
    sale("1001", "张三", "13800001111");
    sale("1002", "李四", "13900002222");
    sale("1003", "王五", "13700003333");
    // The only sale with a carrier written in, which on its own makes it shipped.
    sale("1004", "赵六", "13600004444", texts.salesShipped, "圆通速递");
    sale("1005", "钱七", "13500005555", texts.salesFailed);
    sale("1006", "孙八", "13400006666", texts.salesUnconfirmed);
    // Purchases carry a masked mobile with only the first three and the last four digits shown,
    // and every one of them names the same carrier.
    auto purchase = [&](const char* order, const char* name, const char* mobile, const char* waybill) {
        purchases.appendRows(
            {{std::to_string(purchases.rowCount() + 1), "2024-05-02 10:00:00", utf8ToGbk("淘宝"), order, "",
              utf8ToGbk(name), mobile, "", waybill, utf8ToGbk("圆通速递")}});
    };
    // No purchase exists for 1002 or 1004; P3's empty waybill is what gives 1003 the NoWaybill
    // reason checked in countsAndTheJournalsDays.
    purchase("P1", "张三", "138****1111", "YT0000000000001");
    purchase("P3", "王五", "137****3333", "");
    purchase("P5", "钱七", "135****5555", "YT0000000000005");
    purchase("P6", "孙八", "134****6666", "YT0000000000006");
}

// 1001 pairs with a plausible waybill; 1002's waybill carries another carrier's prefix.
void fillListsWithAHeldPair(OrderList& sales, OrderList& purchases) {
    // These rows stop at the mobile column, with no status and no carrier, so only the pairing and
    // the checks decide the state of each row.
    sales.appendRows({{"1", "2024-05-01 10:00:00", "1001", "", utf8ToGbk("张三"), "13800001111"},
                      {"2", "2024-05-01 10:00:00", "1002", "", utf8ToGbk("李四"), "13900002222"}});
    // P2's waybill starts with SF although its carrier is 圆通速递, which is the contradiction
    // heldPairsAreNotToShip expects as PrefixContradicts.
    purchases.appendRows({{"1", "2024-05-02 10:00:00", utf8ToGbk("淘宝"), "P1", "", utf8ToGbk("张三"),
                           "138****1111", "", "YT0000000000001", utf8ToGbk("圆通速递")},
                          {"2", "2024-05-02 10:00:00", utf8ToGbk("淘宝"), "P2", "", utf8ToGbk("李四"),
                           "139****2222", "", "SF0000000000002", utf8ToGbk("圆通速递")}});
}

} // namespace

class DayAtAGlanceTest : public QObject {
    Q_OBJECT

  private slots:
    // The status travels as an int and the cell as UTF-8 text so that the data table only needs
    // column types QtTest already knows; stateOfARow converts both back.
    void stateOfARow_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("state");
        const auto row = [](const char* name, PreviewStatus status, const std::string& cell,
                            const char* state) {
            QTest::newRow(name) << static_cast<int>(status) << QString::fromStdString(gbkToUtf8(cell))
                                << QString::fromUtf8(state);
        };
        const ShippingTexts& texts = shippingTexts();
        // The rows go from the preview's word alone to a status cell that overrides it: a cell
        // marked as found shipped, as failed or as unconfirmed wins over WouldShip.
        row("a pair a run would submit", PreviewStatus::WouldShip, "", "待发货");
        row("no purchase", PreviewStatus::NoPurchase, "", "未匹配");
        row("no waybill yet", PreviewStatus::NoWaybill, "", "未匹配");
        row("no full order time", PreviewStatus::InvalidOrderTime, "", "未匹配");
        row("a carrier written", PreviewStatus::HasCarrier, "", "已发货");
        row("marked shipped by hand", PreviewStatus::WouldShip, texts.salesFoundShipped, "已发货");
        row("the journal's shipment", PreviewStatus::InJournal, "", "已发货");
        row("the last attempt failed, pairs still", PreviewStatus::WouldShip, texts.salesFailed, "失败");
        row("pressed, not seen", PreviewStatus::WouldShip, texts.salesUnconfirmed, "待确认");
        row("the journal does not know", PreviewStatus::OutcomeUnknown, "", "待确认");
        row("a closed trade", PreviewStatus::Closed, "", "其他");
        // The address-changed flag stands first in the cell and is joined to an earlier result
        // with a full-width semicolon; the state follows that result, while the flag alone changes
        // nothing.
        const std::string flag = utf8ToGbk(kAddressChangedFlag);
        row("address changed, failed before", PreviewStatus::WouldShip,
            flag + utf8ToGbk("；") + texts.salesFailed, "失败");
        row("address changed, pressed before", PreviewStatus::WouldShip,
            flag + utf8ToGbk("；") + texts.salesUnconfirmed, "待确认");
        row("address changed alone", PreviewStatus::NoPurchase, flag, "未匹配");
        // Held by the checks before submission: nothing a run submits, whatever an earlier attempt did;
        // only an earlier press whose outcome is not known yet stays to be confirmed.
        row("held by the checks", PreviewStatus::Held, "", "未匹配");
        row("held, failed before", PreviewStatus::Held, texts.salesFailed, "未匹配");
        row("held, pressed before", PreviewStatus::Held, texts.salesUnconfirmed, "待确认");
        row("held, address changed", PreviewStatus::Held, flag, "未匹配");
    }
    void stateOfARow() {
        QFETCH(int, status);
        QFETCH(QString, cell);
        QFETCH(QString, state);
        // The cell is converted back to GBK, the form salesStateOf reads, and the caption comes
        // back as UTF-8 to be compared with the expected word.
        QCOMPARE(QString::fromUtf8(salesStateCaption(
                     salesStateOf(static_cast<PreviewStatus>(status), utf8ToGbk(cell.toStdString())))),
                 state);
    }

    void countsAndTheJournalsDays() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        OrderList sales(SalesColumn::Count);
        OrderList purchases(PurchaseColumn::Count);
        fillLists(sales, purchases);
        // Two days ago one shipped; yesterday one shipped and one failed; today two shipped.
        ManualClock clock;
        const std::filesystem::path file = listPath(folder, kShippingJournalFile);
        {
            std::string error;
            // The journal is given the manual clock, so each attempt is stamped with the clock's
            // time and the advances below move attempts onto earlier days.
            auto journal = ShippingJournal::open(file, error, clock);
            QVERIFY2(journal, error.c_str());
            auto attempt = [&](const char* order, AttemptOutcome outcome) {
                // begin returns an optional id that has to be present before the outcome can be
                // recorded against it with finish.
                const auto id = journal->begin({order, "", "P", "YT", utf8ToGbk("圆通速递"), "YTO"});
                QVERIFY(id && journal->finish(*id, outcome));
            };
            attempt("9001", AttemptOutcome::Shipped);
            clock.advance(24h);
            attempt("9002", AttemptOutcome::Shipped);
            attempt("9003", AttemptOutcome::Failed);
            clock.advance(24h);
            attempt("9004", AttemptOutcome::Shipped);
            // ConfirmedLater counts as shipped: today's total of 2 is 9004 plus 9005, while the
            // pending 9006 is counted neither way.
            attempt("9005", AttemptOutcome::ConfirmedLater);
            attempt("9006", AttemptOutcome::Pending); // neither shipped nor failed
        }
        // Asked after the two advances of 24 hours, so the first attempt lies two days back and
        // the second and third lie one day back.
        const auto today = dayOf(clock.wallNow());
        // The journal object was destroyed when the block closed, so everything written is in the
        // file that summarizeDesk reads.
        const std::optional<DeskSummary> summary = summarizeDesk(sales, purchases, file, today);
        QVERIFY(summary);
        QCOMPARE(summary->salesRows, 6);
        const auto count = [&](SalesState state) { return summary->counts[static_cast<std::size_t>(state)]; };
        // From fillLists: 1001 to ship, 1002 and 1003 unmatched, 1004 shipped, 1005 failed, 1006
        // unconfirmed.
        QCOMPARE(count(SalesState::ToShip), 1);
        QCOMPARE(count(SalesState::Unmatched), 2);
        QCOMPARE(count(SalesState::Shipped), 1);
        QCOMPARE(count(SalesState::Failed), 1);
        QCOMPARE(count(SalesState::Unconfirmed), 1);
        QCOMPARE(summary->waitingForWaybill, 1);
        // Rows are looked up by row id, not by position; rowId(2) is the third sale, 1003.
        QCOMPARE(summary->rows.at(sales.rowId(2)).reason, PreviewStatus::NoWaybill);

        QVERIFY(summary->journalRead);
        QCOMPARE(summary->shippedToday, 2);
        QCOMPARE(summary->failedToday, 0);
        // One entry per day, oldest first, so the last entry is today and kSummaryDays - 2 is
        // yesterday.
        QCOMPARE(static_cast<int>(summary->lastDays.size()), kSummaryDays);
        const DayShipments& last = summary->lastDays.back();
        const DayShipments& yesterday = summary->lastDays[kSummaryDays - 2];
        const DayShipments& before = summary->lastDays[kSummaryDays - 3];
        QCOMPARE(std::tuple(last.shipped, last.failed), std::tuple(2, 0));
        QCOMPARE(std::tuple(yesterday.shipped, yesterday.failed), std::tuple(1, 1));
        QCOMPARE(std::tuple(before.shipped, before.failed), std::tuple(1, 0));
        // This week counts from Monday on.
        const unsigned sinceMonday =
            (std::chrono::weekday(std::chrono::sys_days(today)).c_encoding() + 6) % 7;
        const int shippedThisWeek = 2 + (sinceMonday >= 1 ? 1 : 0) + (sinceMonday >= 2 ? 1 : 0);
        QCOMPARE(summary->shippedThisWeek, shippedThisWeek);
        // The only failure is yesterday's 9003, which counts only if yesterday was still this
        // week.
        QCOMPARE(summary->failedThisWeek, sinceMonday >= 1 ? 1 : 0);
    }

    // A pair the checks before submission hold is no order to ship: it counts as unmatched, held,
    // with its reason; the pair beside it with a plausible waybill stays to ship.
    void heldPairsAreNotToShip() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        OrderList sales(SalesColumn::Count);
        OrderList purchases(PurchaseColumn::Count);
        fillListsWithAHeldPair(sales, purchases);
        using namespace std::chrono;
        // The day is given directly because no journal is written here; the file does not exist in
        // the fresh folder, and a summary is still expected.
        const std::optional<DeskSummary> summary =
            summarizeDesk(sales, purchases, listPath(folder, kShippingJournalFile), 2024y / May / 3d);
        QVERIFY(summary);
        const auto count = [&](SalesState state) { return summary->counts[static_cast<std::size_t>(state)]; };
        QCOMPARE(count(SalesState::ToShip), 1);
        QCOMPARE(count(SalesState::Unmatched), 1);
        // The held pair counts under Unmatched and is also counted separately as held.
        QCOMPARE(summary->held, 1);
        QCOMPARE(summary->rows.at(sales.rowId(1)).state, SalesState::Unmatched);
        QCOMPARE(summary->rows.at(sales.rowId(1)).reason, PreviewStatus::Held);
        QCOMPARE(summary->rows.at(sales.rowId(1)).hold, WaybillHold::PrefixContradicts);
        QCOMPARE(summary->rows.at(sales.rowId(0)).state, SalesState::ToShip);
    }

    void chipsNarrowTheListAndUnmatchedOrdersAreExported() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        TestWindow window(windowConfig(folder));
        fillLists(window.sales(), window.purchases());
        window.show();
        // The summary is computed asynchronously after the window shows, so the test waits, for up
        // to 10 seconds, until it exists, covers all six rows and has settled.
        QTRY_VERIFY_WITH_TIMEOUT(window.deskSummary().latest() &&
                                     window.deskSummary().latest()->salesRows == 6 &&
                                     window.deskSummary().isSettled(),
                                 10000);
        // Each chip is found by the prefix 状态_ and its state's caption; its text is the caption
        // followed by that state's count.
        auto chip = [&](const char* name) {
            return child<QPushButton>(window, QStringLiteral("状态_") + QString::fromUtf8(name));
        };
        QCOMPARE(chip("全部")->text(), QStringLiteral("全部 6"));
        QCOMPARE(chip("待发货")->text(), QStringLiteral("待发货 1"));
        QCOMPARE(chip("未匹配")->text(), QStringLiteral("未匹配 2"));
        QCOMPARE(chip("已发货")->text(), QStringLiteral("已发货 1"));
        QCOMPARE(chip("失败")->text(), QStringLiteral("失败 1"));
        QCOMPARE(chip("待确认")->text(), QStringLiteral("待确认 1"));

        auto* view = child<QTableView>(window, QStringLiteral("超级列表框_卖订单"));
        // Reads the rows the view shows now, which after a chip click are only that chip's rows,
        // in list order.
        auto shownOrders = [view] {
            QStringList orders;
            for (int row = 0; row < view->model()->rowCount(); ++row)
                orders << view->model()->index(row, SalesColumn::OrderNumber).data().toString();
            return orders.join(u',');
        };
        chip("未匹配")->click();
        QCOMPARE(shownOrders(), QStringLiteral("1002,1003"));
        chip("待发货")->click();
        QCOMPARE(shownOrders(), QStringLiteral("1001"));
        // The search walks only the rows the chip shows.
        auto* search = child<QLineEdit>(window, QStringLiteral("搜索卖家订单"));
        // Every order number contains 100, yet only the one row under 待发货 is searched, so exactly
        // one row is selected.
        search->setText(QStringLiteral("100"));
        // The search bar settles asynchronously, so the selection is read only after it has.
        QTRY_VERIFY(qobject_cast<ListSearchBar*>(search->parentWidget())->isSettled());
        QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(view->selectionModel()
                     ->selectedRows()
                     .first()
                     .siblingAtColumn(SalesColumn::OrderNumber)
                     .data()
                     .toString(),
                 QStringLiteral("1001"));
        search->clear();
        // A job's new row joins its state's chip with the next summary.
        window.sales().appendRows(
            {{"7", "2024-05-01 10:00:00", "1007", "", utf8ToGbk("周九"), "13300007777"}});
        // Seven rows in total once the summary has taken in the appended row.
        QTRY_VERIFY_WITH_TIMEOUT(chip("全部")->text() == QStringLiteral("全部 7"), 10000);
        chip("未匹配")->click();
        QCOMPARE(shownOrders(), QStringLiteral("1002,1003,1007"));
        chip("全部")->click();
        QCOMPARE(view->model()->rowCount(), 7);

        // Three unmatched rows (1002, 1003 and 1007) are exported, plus a header row, which makes
        // 4 rows in the sheet.
        child<QPushButton>(window, QStringLiteral("导出未匹配订单"))->click();
        QTRY_VERIFY(openBox(WindowNotices::informationBoxName()));
        const QString told = openBox(WindowNotices::informationBoxName())->text();
        QVERIFY2(told.startsWith(QStringLiteral("已导出 3 条到 ")) && told.endsWith(QStringLiteral(".xlsx")),
                 qPrintable(told));
        openBox(WindowNotices::informationBoxName())->close();
        // The path is whatever follows the fixed prefix of the message, so the message has to end
        // with the path.
        const SheetRead workbook = readXlsx(told.mid(QStringLiteral("已导出 3 条到 ").size()).toStdString());
        QVERIFY2(workbook.ok(), workbook.error.c_str());
        QCOMPARE(workbook.sheet.rowCount(), 4);
        QCOMPARE(workbook.sheet.text(0, SalesColumn::OrderNumber), std::string("订单号"));
        // The reason goes in one column past the last sales column, at index SalesColumn::Count.
        QCOMPARE(workbook.sheet.text(0, SalesColumn::Count), std::string("未匹配原因"));
        QCOMPARE(workbook.sheet.text(1, SalesColumn::OrderNumber), std::string("1002"));
        QCOMPARE(workbook.sheet.text(1, SalesColumn::Count), std::string("没有同一收件人的采购单"));
        QCOMPARE(workbook.sheet.text(2, SalesColumn::Count), std::string("采购单没有快递单号"));
        for (const auto& row : workbook.sheet.rows) // every cell a text: no order number turns into a number
            for (const SheetCell& cell : row)
                QCOMPARE(cell.kind, CellKind::Text);
        // The export is also written to the activity log, as its last line.
        QVERIFY(
            window.app().activity()->activityLines().back().text.starts_with("导出未匹配订单：已导出 3 条"));
    }

    // An order the checks hold is exported with what they said of it, as the preview shows it, so
    // the owner knows what to put right with the supplier.
    void aHeldOrderIsExportedWithWhatTheChecksSaid() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        TestWindow window(windowConfig(folder));
        fillListsWithAHeldPair(window.sales(), window.purchases());
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(window.deskSummary().latest() &&
                                     window.deskSummary().latest()->salesRows == 2 &&
                                     window.deskSummary().isSettled(),
                                 10000);
        child<QPushButton>(window, QStringLiteral("导出未匹配订单"))->click();
        QTRY_VERIFY(openBox(WindowNotices::informationBoxName()));
        const QString told = openBox(WindowNotices::informationBoxName())->text();
        openBox(WindowNotices::informationBoxName())->close();
        QVERIFY2(told.startsWith(QStringLiteral("已导出 1 条到 ")), qPrintable(told));
        // A header plus the one held order; its reason carries the same 被拦下： wording as the
        // preview's result column.
        const SheetRead workbook = readXlsx(told.mid(QStringLiteral("已导出 1 条到 ").size()).toStdString());
        QVERIFY2(workbook.ok(), workbook.error.c_str());
        QCOMPARE(workbook.sheet.rowCount(), 2);
        QCOMPARE(workbook.sheet.text(1, SalesColumn::OrderNumber), std::string("1002"));
        QCOMPARE(workbook.sheet.text(1, SalesColumn::Count),
                 std::string("被拦下：快递单号的开头与快递公司不符"));
    }

    void theOverviewTabShowsTheDay() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        {
            // Three attempts written before the window opens: two shipped and one failed.
            std::string error;
            auto journal = ShippingJournal::open(listPath(folder, kShippingJournalFile), error);
            QVERIFY2(journal, error.c_str());
            for (const char* order : {"9001", "9002", "9003"}) {
                const auto id = journal->begin({order, "", "P", "YT", utf8ToGbk("圆通速递"), "YTO"});
                QVERIFY(id && journal->finish(*id, order == std::string("9003") ? AttemptOutcome::Failed
                                                                                : AttemptOutcome::Shipped));
            }
        }
        TestWindow window(windowConfig(folder));
        fillLists(window.sales(), window.purchases());
        window.resize(1366, 768 - 40 - 30);
        window.show();
        auto* tabs = child<QTabWidget>(window, QStringLiteral("选择夹1"));
        // The fourth tab, at index 3, is 概览.
        QCOMPARE(tabs->tabText(3), QStringLiteral("概览"));
        auto* overview = child<OverviewPanel>(window, QStringLiteral("概览"));
        // Polled for up to 10 seconds because the figures appear only once the first summary is
        // done.
        QTRY_VERIFY_WITH_TIMEOUT(overview->figure(QStringLiteral("待发货")) == QStringLiteral("1"), 10000);
        QCOMPARE(overview->figure(QStringLiteral("今天发货")), QStringLiteral("2"));
        QCOMPARE(overview->figure(QStringLiteral("今天失败")), QStringLiteral("1"));
        QCOMPARE(overview->figure(QStringLiteral("未匹配")), QStringLiteral("2"));
        QCOMPARE(overview->figure(QStringLiteral("等待快递单号")), QStringLiteral("1"));
        // No pair in fillLists carries a contradicting waybill, so nothing is held.
        QCOMPARE(overview->figure(QStringLiteral("被拦下")), QStringLiteral("0"));
        QCOMPARE(overview->figure(QStringLiteral("待确认")), QStringLiteral("1"));
        // The schedule is off, so the figure shows 未定时 instead of a time.
        QCOMPARE(overview->figure(QStringLiteral("下次自动运行")), QStringLiteral("未定时"));
        // The time alone beside its caption, not the status bar's text with the caption again.
        child<QCheckBox>(window, QStringLiteral("scheduleEnabled"))->setChecked(true);
        // Only a month-day and hour-minute time may stand in the figure, such as 05-03 14:30.
        QTRY_VERIFY2(QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d \\d\\d:\\d\\d$"))
                         .match(overview->figure(QStringLiteral("下次自动运行")))
                         .hasMatch(),
                     qPrintable(overview->figure(QStringLiteral("下次自动运行"))));
        QCOMPARE(overview->dayAxis()->count(), kSummaryDays);
        // The last bar is today; the first bar is kSummaryDays - 1 days back, before any attempt
        // was written, so it is zero.
        QCOMPARE(overview->shippedBars()->at(kSummaryDays - 1), 2.0);
        QCOMPARE(overview->failedBars()->at(kSummaryDays - 1), 1.0);
        QCOMPARE(overview->shippedBars()->at(0), 0.0);

        // A job that ends brings the journal's new shipments in.
        {
            std::string error;
            auto journal = ShippingJournal::open(listPath(folder, kShippingJournalFile), error);
            const auto id = journal->begin({"9004", "", "P", "YT", utf8ToGbk("圆通速递"), "YTO"});
            QVERIFY(id && journal->finish(*id, AttemptOutcome::Shipped));
        }
        // A routine that only enables the start button again and returns, so the batch job ends at
        // once and triggers the refresh.
        window.setJobRoutine(JobKind::BatchShipping, [](JobContext& job) { job.enableStartButton(); });
        child<QPushButton>(window, QStringLiteral("按钮1批量发货2"))->click();
        answerBatchConfirmation();
        // 3 is the two shipments from before plus 9004.
        QTRY_VERIFY_WITH_TIMEOUT(overview->figure(QStringLiteral("今天发货")) == QStringLiteral("3"), 10000);
        QCOMPARE(overview->shippedBars()->at(kSummaryDays - 1), 3.0);

        // Without this environment variable the test ends here; the screenshots are taken only on
        // request.
        const QString outDir = qEnvironmentVariable("DROPSHIP_SCREENSHOT_DIR");
        if (outDir.isEmpty())
            return;
        // The three views the owner looks at, at a laptop's size, during a scheduled run: the search,
        // the chips and 概览.
        for (int kind = 0; kind < kJobKindCount; ++kind)
            window.setJobRoutine(static_cast<JobKind>(kind), [](JobContext& job) {
                job.progress("发货：订单 3100000000000123", 3, 40);
                while (!job.stopRequested())
                    std::this_thread::sleep_for(10ms);
            });
        child<QCheckBox>(window, QStringLiteral("scheduleEnabled"))->setChecked(true);
        QVERIFY(window.chain().start({std::begin(kChainOrder), std::end(kChainOrder)}));
        QTRY_VERIFY(window.jobs().anyRunning());
        // The guard stops every job and waits until none is running, whichever way the function is
        // left, including through a failed QVERIFY below.
        auto stopJobs = qScopeGuard([&window] {
            for (int kind = 0; kind < kJobKindCount; ++kind)
                window.jobs().stop(static_cast<JobKind>(kind));
            QTRY_VERIFY(!window.jobs().anyRunning());
        });
        QTest::qWait(300); // the status bar shows the run's progress
        tabs->setCurrentIndex(3);
        // Processing events lets the tab switch take effect before the window is grabbed.
        QCoreApplication::processEvents();
        QVERIFY(window.grab().save(QDir(outDir).filePath(QStringLiteral("overview-1366.png"))));
        // Back to the sales tab, where the chips and the search are.
        tabs->setCurrentIndex(2);
        child<QPushButton>(window, QStringLiteral("状态_未匹配"))->click();
        QCoreApplication::processEvents();
        QVERIFY(window.grab().save(QDir(outDir).filePath(QStringLiteral("state-chips-1366.png"))));
        child<QPushButton>(window, QStringLiteral("状态_全部"))->click();
        auto* search = child<QLineEdit>(window, QStringLiteral("搜索卖家订单"));
        search->setText(QStringLiteral("李四"));
        QTRY_VERIFY(qobject_cast<ListSearchBar*>(search->parentWidget())->isSettled());
        QCoreApplication::processEvents();
        QVERIFY(window.grab().save(QDir(outDir).filePath(QStringLiteral("search-1366.png"))));
    }
};

} // namespace dropship::test

DROPSHIP_WINDOW_TEST_MAIN(dropship::test::DayAtAGlanceTest)
#include "day_at_a_glance_test.moc"
