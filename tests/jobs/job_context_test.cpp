#include "jobs/job_context.h"
#include "jobs/scaled_pacer.h"
#include "model/order_list.h"

#include <gtest/gtest.h>
#include <vector>

namespace dropship {
namespace {

struct RecordingNotices : Notices {
    std::vector<std::string> shown;
    std::vector<std::string> clipboard;
    std::vector<std::stop_token> tokens; // what each clipboard write was given to cancel it
    void information(const std::string& text, std::stop_token) override { shown.push_back("i:" + text); }
    void reminder(const std::string& text, std::stop_token) override { shown.push_back("r:" + text); }
    void setClipboardText(const std::string& text, std::stop_token stop) override {
        clipboard.push_back(text);
        tokens.push_back(stop);
    }
};

// The context's effects before and after a stop: everything before it happens, nothing after.
TEST(JobContext, EffectsStopWithTheJob) {
    JobGate gate;
    RecordingNotices notices;
    ScaledPacer pacer(0.0);
    int enabled = 0;
    OrderList purchases(14);
    OrderList sales(13);
    JobContext context(gate, notices, pacer, purchases, sales, JobInputs{"a", "b", true}, [&] { ++enabled; });
    EXPECT_EQ(&context.purchases().list(), &purchases);
    EXPECT_EQ(&context.sales().list(), &sales);

    EXPECT_EQ(context.inputs().startTime, "a");
    EXPECT_TRUE(context.inputs().includeWholesale);
    context.information("done");
    context.reminder("hint");
    context.setClipboardText("123");
    context.enableStartButton();
    EXPECT_TRUE(context.wait(std::chrono::milliseconds(5)));

    context.stopSelf();
    EXPECT_TRUE(context.stopRequested());
    EXPECT_TRUE(context.stopToken().stop_requested());
    context.information("late");
    context.reminder("late");
    context.setClipboardText("late");
    context.enableStartButton();
    EXPECT_FALSE(context.wait(std::chrono::milliseconds(5)));

    EXPECT_EQ(notices.shown, (std::vector<std::string>{"i:done", "r:hint"}));
    EXPECT_EQ(notices.clipboard, std::vector<std::string>{"123"});
    // The write that went out before the stop carries the job's token, so a window that queues
    // it can still drop it when the stop arrives first.
    ASSERT_EQ(notices.tokens.size(), 1u);
    EXPECT_TRUE(notices.tokens[0].stop_requested());
    EXPECT_EQ(enabled, 1);
}

// Every write of the lists' job handles goes through the gate: before the stop it lands, after it
// nothing does, whichever write it is.
TEST(JobList, WritesLandUntilTheStopAndNeverAfter) {
    JobGate gate;
    OrderList list(4);
    list.appendRows({{"a", "b", "c", "d"}});
    JobList handle(list, gate);
    const RowId row = handle.rowId(0);
    const std::string_view cells[] = {"x", "y"};

    EXPECT_TRUE(handle.setCell(row, 1, "B"));
    EXPECT_TRUE(handle.setCells(row, {{2, "C"}, {3, "D"}}));
    ASSERT_TRUE(handle.appendRow(cells, 3).has_value());
    EXPECT_TRUE(handle.appendRows({{"p"}}));
    EXPECT_EQ(list.snapshot(), (std::vector<std::vector<std::string>>{
                                   {"a", "B", "C", "D"}, {"x", "y", "", "2"}, {"p", "", "", ""}}));

    gate.requestStop();
    EXPECT_FALSE(handle.setCell(row, 1, "late"));
    EXPECT_FALSE(handle.setCells(row, {{2, "late"}, {3, "late"}}));
    EXPECT_FALSE(handle.appendRow(cells, 3).has_value());
    EXPECT_FALSE(handle.appendRows({{"late"}}));
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.rowCells(0), (std::vector<std::string>{"a", "B", "C", "D"}));
}

// A NUL byte from a network answer never reaches a cell, whichever write carries it.
TEST(JobList, NulBytesNeverReachACell) {
    JobGate gate;
    OrderList list(3);
    list.appendRows({{"", "", ""}});
    JobList handle(list, gate);
    const std::string withNul("a\0b", 3);
    const std::string_view cells[] = {withNul, "ok", std::string_view("\0", 1)};

    handle.setCell(handle.rowId(0), 0, withNul);
    handle.setCells(handle.rowId(0), {{1, withNul}, {2, std::string("\0\0", 2)}});
    handle.appendRow(cells);
    handle.appendRows({{withNul}});
    EXPECT_EQ(list.snapshot(),
              (std::vector<std::vector<std::string>>{{"ab", "ab", ""}, {"ab", "ok", ""}, {"ab", "", ""}}));
}

TEST(JobContext, ProgressAndActivityReachTheSinkUntilTheStop) {
    JobGate gate;
    RecordingNotices notices;
    ScaledPacer pacer(0.0);
    OrderList purchases(14);
    OrderList sales(13);
    CollectingActivity sink;
    JobContext context(gate, notices, pacer, purchases, sales, {}, {}, &sink, JobKind::PurchaseDetails);
    context.progress("row 1 of 2");
    context.activity("filled row 1");
    context.stopSelf();
    context.progress("row 2 of 2");
    context.activity("filled row 2");

    EXPECT_EQ(sink.lastProgress(JobKind::PurchaseDetails), "row 1 of 2");
    EXPECT_EQ(sink.lastProgress(JobKind::SalesFetch), "");
    const auto lines = sink.activityLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, JobKind::PurchaseDetails);
    EXPECT_EQ(lines[0].text, "filled row 1");
}

// A notice the user is shown is also in the activity log; an unattended run only logs it.
TEST(JobContext, NoticesAreLoggedWhetherShownOrNot) {
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "attended");
        JobGate gate;
        RecordingNotices notices;
        ScaledPacer pacer(0.0);
        OrderList purchases(14);
        OrderList sales(13);
        CollectingActivity sink;
        JobInputs inputs;
        inputs.noticesToActivity = unattended;
        JobContext context(gate, notices, pacer, purchases, sales, inputs, {}, &sink, JobKind::SalesFetch);
        context.information("\xcc\xe1\xc8\xa1\xcd\xea\xb3\xc9"); // 提取完成 in GBK
        context.reminder("hint");
        std::vector<std::string> logged;
        for (const auto& line : sink.activityLines())
            logged.push_back(line.text);
        EXPECT_EQ(logged, (std::vector<std::string>{"信息：提取完成", "友情提醒：hint"}));
        const std::vector<std::string> shown =
            unattended ? std::vector<std::string>{}
                       : std::vector<std::string>{"i:\xcc\xe1\xc8\xa1\xcd\xea\xb3\xc9", "r:hint"};
        EXPECT_EQ(notices.shown, shown);
    }
}

} // namespace
} // namespace dropship
