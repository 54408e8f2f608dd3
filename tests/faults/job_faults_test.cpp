// Each of the four fetch and query jobs (the purchase fetch once for each of its two sites) against
// a simulator that fails on demand, over real sockets: the closing notice and the activity log say what
// failed, the outcome tells it (no "完成" for a failure), both lists are left as they were or extended only
// by whole rows, and every run ends within its deadline (the requests' time-out is scaled down to 1.2 s
// here).

#include "../jobs/scripted_owner_desk.h"
#include "../sales/recording_notices.h"
#include "../sales/sales_sim_fixture.h"
#include "clock/manual_clock.h"
#include "jobs/job_context.h"
#include "purchases/purchase_details.h"
#include "purchases/purchase_fetch.h"
#include "sales/address_query.h"
#include "sales/sales_report_fetch.h"
#include "sim/routes/purchase_routes.h"
#include "sim/routes/sales_routes.h"
#include "web/cookie_ops.h"

#include <future>

namespace dropship {
namespace {

using namespace std::chrono_literals;
using Kind = sim::Fault::Kind;

// WholesaleFetch: the purchase fetch with the 1688 box ticked, failing on the 1688 list.
enum class Job { SalesFetch, AddressQuery, PurchaseFetch, WholesaleFetch, PurchaseDetails };
enum class Failure {
    Reset,
    ServerError,
    CutShortWrongLength,
    CutShortRightLength,
    Garbage,
    RedirectLoop,
    Drip,
    FailOnce
};

const char* jobName(Job job) {
    static const char* const kNames[] = {"SalesFetch", "AddressQuery", "PurchaseFetch", "WholesaleFetch",
                                         "PurchaseDetails"};
    return kNames[static_cast<int>(job)];
}
const char* failureName(Failure failure) {
    static const char* const kNames[] = {
        "Reset", "ServerError", "CutShortWrongLength", "CutShortRightLength", "Garbage", "RedirectLoop",
        "Drip",  "FailOnce"};
    return kNames[static_cast<int>(failure)];
}

struct Expected {
    JobOutcome outcome;
    const char* reason; // in an activity line, and in the closing notice unless the outcome is Done
};

constexpr JobOutcome kFailed = JobOutcome::Failed;
constexpr JobOutcome kPartly = JobOutcome::DoneWithFailures;
constexpr JobOutcome kDone = JobOutcome::Done;

// By job, then by failure in the order of Failure. The sales fetch has nothing to keep when its
// download fails; the queries fail row by row and give up after three failed requests in a row;
// the purchase fetch keeps the page it read before the failing one (and asks for a failed page once
// more, so a single failure costs nothing).
const Expected kExpected[5][8] = {
    {{kFailed, "网络错误：连接被重置"},
     {kFailed, "服务器错误 500"},
     {kFailed, "回答不完整"},
     {kPartly, "回答不完整"},
     {kFailed, "回答无法识别"},
     {kFailed, "网络错误：重定向次数过多"},
     {kFailed, "网络错误：超时"},
     {kDone, "服务器错误 500"}},
    {{kFailed, "网络错误：连接被重置"},
     {kFailed, "服务器错误 500"},
     {kFailed, "回答不完整"},
     {kFailed, "回答中没有地址"},
     {kFailed, "回答中没有地址"},
     {kFailed, "网络错误：重定向次数过多"},
     {kFailed, "网络错误：超时"},
     {kPartly, "服务器错误 500"}},
    {{kPartly, "网络错误：连接被重置"},
     {kPartly, "服务器错误 500"},
     {kPartly, "回答不完整"},
     {kPartly, "回答不是订单数据"},
     {kPartly, "回答不是订单数据"},
     {kPartly, "网络错误：重定向次数过多"},
     {kPartly, "网络错误：超时"},
     {kDone, "服务器错误 500"}},
    {{kPartly, "网络错误：连接被重置"},
     {kPartly, "服务器错误 500"},
     {kPartly, "回答不完整"},
     {kPartly, "回答不完整：列表页中没有页数"},
     {kPartly, "回答不是网页"},
     {kPartly, "网络错误：重定向次数过多"},
     {kPartly, "网络错误：超时"},
     {kDone, "服务器错误 500"}},
    {{kFailed, "网络错误：连接被重置"},
     {kFailed, "服务器错误 500"},
     {kFailed, "回答不完整"},
     {kFailed, "页面中没有详情"},
     {kFailed, "页面中没有详情"},
     {kFailed, "网络错误：重定向次数过多"},
     {kFailed, "网络错误：超时"},
     {kPartly, "服务器错误 500"}},
};

std::vector<sim::SalesReportRow> reportRows() {
    std::vector<sim::SalesReportRow> rows;
    for (int i = 1; i <= 3; ++i)
        rows.push_back({"15930000000000" + std::to_string(10 + i), "", "收件人" + std::to_string(i),
                        "浙江省 杭州市 文三路" + std::to_string(i) + "号", "",
                        "1380000111" + std::to_string(i), "2016-01-28 09:0" + std::to_string(i) + ":00",
                        "商品" + std::to_string(i)});
    return rows;
}

// One run of a job: its lists, what it told and how it ended.
struct JobRun {
    OrderList purchases{PurchaseColumn::Count};
    OrderList sales{SalesColumn::Count};
    test::RecordingNotices notices;
    CollectingActivity activity;
    test::RecordingPacer pacer;
    JobGate gate;
    JobOutcome outcome = JobOutcome::Stopped;
    bool ended = false;

    std::vector<std::string> activityTexts() const {
        std::vector<std::string> texts;
        for (const CollectingActivity::Line& line : activity.activityLines())
            texts.push_back(line.text);
        return texts;
    }
    // The closing notice: the last box the job showed (UTF-8).
    std::string closingNotice() const {
        std::string last;
        for (const auto& entry : notices.entries())
            if (entry.kind != test::RecordingNotices::Entry::Kind::Clipboard)
                last = entry.text;
        return last;
    }
};

// Each job against the simulator, its routes filled with what every job finds to do.
class JobsOnTheSimulator : public testing::Test {
  protected:
    static CurlHttpClientOptions shortDeadlines() {
        CurlHttpClientOptions options;
        options.timeoutScale = 0.02; // 60 s become 1.2 s
        return options;
    }

    void SetUp() override {
        sim::installSalesRoutes(server, salesState);
        sim::installPurchaseRoutes(server, purchaseState);
        ASSERT_TRUE(server.start());
        endpoints = server.endpoints();
        http.httpRequest(server.origin("seller") + "/login", HttpMethod::Post, "user=buyer&password=secret");

        salesState.setReportRows(reportRows());
        for (int i = 1; i <= 3; ++i)
            salesState.setAddress(
                "20" + std::to_string(i),
                {{"查询人" + std::to_string(i), "江苏省 南京市 中山路" + std::to_string(i) + "号", "210000",
                  "86-1390000222" + std::to_string(i), ""},
                 std::nullopt});
        std::vector<sim::SimBoughtOrder> bought;
        for (int i = 1; i <= 150; ++i)
            bought.push_back({std::to_string(5000 + i),
                              "2016-01-28 12:00:00",
                              "商品" + std::to_string(i),
                              {{"查看物流", sim::logisticsOperationUrl(std::to_string(i), "77")}}});
        purchaseState.setBoughtOrders(std::move(bought));
        std::vector<sim::SimWholesaleOrder> wholesale;
        for (int i = 1; i <= 10; ++i)
            wholesale.push_back({"16880000000000" + std::to_string(10 + i), "2016-01-28 13:00:00"});
        purchaseState.setWholesaleOrders(std::move(wholesale), 5);
        for (int i = 1; i <= 3; ++i)
            purchaseState.setTracePage(std::to_string(i), {.address = "浙江省 杭州市 文三路1号",
                                                           .postcode = "310000",
                                                           .name = "收*" + std::to_string(i),
                                                           .mobile = "138****111" + std::to_string(i),
                                                           .mailNo = "YT" + std::to_string(i),
                                                           .cpName = "圆通速递"});
    }
    void TearDown() override { server.stop(); }

    // The rows each job starts from: one it must leave alone, or the rows it is to complete.
    void seed(JobRun& run, Job job) const {
        switch (job) {
        case Job::SalesFetch:
        case Job::PurchaseFetch:
        case Job::WholesaleFetch: {
            OrderList& list = job == Job::SalesFetch ? run.sales : run.purchases;
            const RowId row = list.appendRow().id;
            list.setCell(row, 0, "1");
            list.setCell(row,
                         job == Job::SalesFetch ? int{SalesColumn::OrderNumber}
                                                : int{PurchaseColumn::OrderNumber},
                         "1000");
            break;
        }
        case Job::AddressQuery:
            for (int i = 1; i <= 3; ++i) {
                const RowId row = run.sales.appendRow().id;
                run.sales.setCell(row, SalesColumn::OrderNumber, "20" + std::to_string(i));
                run.sales.setCell(row, SalesColumn::OrderTime, "2016-01-28 09:00:00");
            }
            break;
        case Job::PurchaseDetails:
            for (int i = 1; i <= 3; ++i) {
                const RowId row = run.purchases.appendRow().id;
                run.purchases.setCell(row, PurchaseColumn::Source, utf8ToGbk("淘宝"));
                run.purchases.setCell(row, PurchaseColumn::OrderNumber, std::to_string(5000 + i));
                run.purchases.setCell(row, PurchaseColumn::TraceAddress,
                                      endpoints.logisticsTrace +
                                          "/trace/trace_detail.htm?tId=" + std::to_string(i) + "&userId=77");
            }
            break;
        }
    }

    // Runs the job on a thread of its own; a run that outlives the guard is stopped and reported.
    // With a desk, the job hands pages that want a person to it within the limits.
    void runJob(JobRun& run, Job job, std::shared_ptr<OwnerDesk> desk = nullptr, HandoffLimits limits = {}) {
        JobInputs inputs{"2016-01-01 00:00:00", "2016-01-28 23:59:59", false};
        if (job == Job::PurchaseFetch || job == Job::WholesaleFetch)
            inputs = {"2016-01-28", "2016-01-28", job == Job::WholesaleFetch};
        inputs.ownerDesk = std::move(desk);
        inputs.handoff = limits;
        JobContext context(
            run.gate, run.notices, run.pacer, run.purchases, run.sales, std::move(inputs), [] {},
            &run.activity);
        auto done = std::async(std::launch::async, [&] {
            switch (job) {
            case Job::SalesFetch:
                fetchSalesReport(endpoints, http, context);
                break;
            case Job::AddressQuery:
                queryRecipientAddresses(endpoints, http, context);
                break;
            case Job::PurchaseFetch:
            case Job::WholesaleFetch:
                fetchPurchaseOrders(endpoints, http, store, context);
                break;
            case Job::PurchaseDetails:
                queryPurchaseDetails(endpoints, http, context);
                break;
            }
        });
        run.ended = done.wait_for(60s) == std::future_status::ready;
        if (!run.ended)
            run.gate.requestStop();
        done.wait();
        run.outcome = context.outcome();
    }

    // The path the failure hits, and the fault.
    std::pair<std::string, sim::Fault> faultFor(Job job, Failure failure) const {
        const std::string path = job == Job::SalesFetch       ? sim::kSalesDownloadPath
                                 : job == Job::AddressQuery   ? sim::kOrderAddressPath
                                 : job == Job::PurchaseFetch  ? sim::kBoughtOrdersPath
                                 : job == Job::WholesaleFetch ? sim::kWholesaleListPath
                                                              : sim::kTracePath;
        switch (failure) {
        case Failure::Reset:
            return {path, {.kind = Kind::ResetAfterBytes, .bytes = 200}};
        case Failure::ServerError:
            return {path, {.kind = Kind::Status, .status = 500}};
        case Failure::CutShortWrongLength:
            return {path, {.kind = Kind::Truncated, .bytes = 100}};
        case Failure::CutShortRightLength: {
            // The report is cut inside its last record; every other answer after 100 bytes.
            const std::size_t reportSize = sim::salesReportText(reportRows()).size();
            return {path,
                    {.kind = Kind::Truncated,
                     .bytes = job == Job::SalesFetch ? reportSize - 30 : 100,
                     .lengthOfSentBytes = true}};
        }
        case Failure::Garbage:
            return {path, {.kind = Kind::Garbage}};
        case Failure::RedirectLoop:
            return {path, {.kind = Kind::RedirectLoop}};
        case Failure::Drip:
            return {path, {.kind = Kind::Drip, .interval = 20ms}};
        case Failure::FailOnce:
            // The sales fetch's first poll (its path is the apply's too, so it is set after the apply).
            return {job == Job::SalesFetch ? sim::kSalesExportPath : path,
                    {.kind = Kind::Status, .status = 500, .times = 1}};
        }
        return {};
    }

    // Before which pause of the run the fault is set; 0: before the run. The purchase fetch's fault
    // hits its second Taobao page, or (after the three Taobao pages and the first 1688 list page) its
    // second 1688 list page; the sales fetch's single failure its first poll.
    static int armedAtWait(Job job, Failure failure) {
        if (job == Job::WholesaleFetch)
            return 4;
        if (job == Job::PurchaseFetch || (job == Job::SalesFetch && failure == Failure::FailOnce))
            return 1;
        return 0;
    }

    sim::SalesSimState salesState;       // outlive the server, whose routes use them
    sim::PurchaseSimState purchaseState; //
    sim::SimServer server;
    Endpoints endpoints;
    CookieStore store;
    CurlHttpClient http{store, shortDeadlines()};
};

class JobFaults : public JobsOnTheSimulator, public testing::WithParamInterface<std::tuple<Job, Failure>> {};

std::vector<std::string> withoutNumber(std::vector<std::string> row) {
    row.erase(row.begin());
    return row;
}

// Every row that was there is as it was or as the run without a failure left it; every appended
// row is one the run without a failure appended, numbered by its place.
void expectWholeRowsOnly(const OrderList& before, const OrderList& after, const OrderList& reference,
                         const char* listName) {
    const auto was = before.snapshot();
    const auto now = after.snapshot();
    const auto whole = reference.snapshot();
    ASSERT_GE(now.size(), was.size()) << listName;
    for (std::size_t i = 0; i < was.size(); ++i)
        EXPECT_TRUE(now[i] == was[i] || now[i] == whole[i]) << listName << " row " << i;
    for (std::size_t i = was.size(); i < now.size(); ++i) {
        EXPECT_EQ(now[i][0], std::to_string(i + 1)) << listName << " row " << i;
        const bool known =
            std::any_of(whole.begin() + static_cast<std::ptrdiff_t>(was.size()), whole.end(),
                        [&](const auto& row) { return withoutNumber(row) == withoutNumber(now[i]); });
        EXPECT_TRUE(known) << listName << " row " << i << " is no whole row";
    }
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_P(JobFaults, TellTheTruthAndKeepWholeRows) {
    const auto [job, failure] = GetParam();
    const Expected& expected = kExpected[static_cast<int>(job)][static_cast<int>(failure)];

    JobRun reference;
    seed(reference, job);
    runJob(reference, job);
    ASSERT_EQ(reference.outcome, JobOutcome::Done) << reference.closingNotice();
    server.clearRequests();

    JobRun before;
    seed(before, job);
    JobRun run;
    seed(run, job);
    const auto [path, fault] = faultFor(job, failure);
    const int armAt = armedAtWait(job, failure);
    if (armAt == 0)
        server.setFault(path, fault);
    run.pacer.beforeWait = [&, armAt, path = path, fault = fault](int number) {
        if (number == armAt)
            server.setFault(path, fault);
    };
    runJob(run, job);
    server.clearFaults();

    ASSERT_TRUE(run.ended) << "the run outlived its deadline";
    const std::string notice = run.closingNotice();
    EXPECT_EQ(run.outcome, expected.outcome) << notice;
    const auto lines = run.activityTexts();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const std::string& line) { return contains(line, expected.reason); }))
        << "no activity line says " << expected.reason;
    if (expected.outcome == JobOutcome::Done) {
        EXPECT_EQ(notice, reference.closingNotice());
    } else {
        EXPECT_TRUE(contains(notice, expected.reason)) << notice;
        EXPECT_FALSE(contains(notice, "完成") || contains(notice, "完毕")) << notice;
    }
    expectWholeRowsOnly(before.sales, run.sales, reference.sales, "sales");
    expectWholeRowsOnly(before.purchases, run.purchases, reference.purchases, "purchases");
}

INSTANTIATE_TEST_SUITE_P(
    EveryJobEveryFault, JobFaults,
    testing::Combine(testing::Values(Job::SalesFetch, Job::AddressQuery, Job::PurchaseFetch,
                                     Job::WholesaleFetch, Job::PurchaseDetails),
                     testing::Values(Failure::Reset, Failure::ServerError, Failure::CutShortWrongLength,
                                     Failure::CutShortRightLength, Failure::Garbage, Failure::RedirectLoop,
                                     Failure::Drip, Failure::FailOnce)),
    [](const auto& info) {
        return std::string(jobName(std::get<0>(info.param))) + "_" + failureName(std::get<1>(info.param));
    });

// The site ends the session in the middle of a chain's run of each job: the job hands the log-in
// over, the owner logs in again, and the job carries on where it stopped, a query at its row, the
// purchase fetch at its page, the sales fetch from its start (a report cannot be fetched halfway).
// The lists end as a run without the ended session leaves them: no row twice, none missing.
class SessionHandoff : public JobsOnTheSimulator, public testing::WithParamInterface<Job> {
  protected:
    // The job's own requests (to the paths of its site), as method, target and body.
    static std::vector<std::string> jobRequests(const std::vector<sim::Request>& requests, Job job) {
        std::vector<std::string> paths;
        switch (job) {
        case Job::SalesFetch:
            paths = {sim::kSalesExportPath, sim::kSalesDownloadPath};
            break;
        case Job::AddressQuery:
            paths = {sim::kOrderAddressPath};
            break;
        case Job::PurchaseFetch:
            paths = {sim::kBoughtOrdersPath};
            break;
        case Job::WholesaleFetch:
            paths = {sim::kBoughtOrdersPath, sim::kWholesaleListPath};
            break;
        case Job::PurchaseDetails:
            paths = {sim::kTracePath};
            break;
        }
        std::vector<std::string> lines;
        for (const sim::Request& request : requests)
            if (std::find(paths.begin(), paths.end(), request.path) != paths.end())
                lines.push_back(request.method + " " + request.target + " " + request.body);
        return lines;
    }
    std::shared_ptr<test::ScriptedOwnerDesk> ownerWhoLogsIn() {
        auto desk = std::make_shared<test::ScriptedOwnerDesk>();
        desk->readSession = [this] {
            const std::string cookies = readCookies(store, endpoints.cookieDomain);
            return SessionCookies{cookies.find("_nk_=") == std::string::npos ? "" : "buyer", cookies};
        };
        desk->onLogIn = [this] {
            http.httpRequest(server.origin("seller") + "/login", HttpMethod::Post,
                             "user=buyer&password=secret");
        };
        return desk;
    }
};

TEST_P(SessionHandoff, ANewLogInCarriesOnWhereTheJobStopped) {
    const Job job = GetParam();
    JobRun reference;
    seed(reference, job);
    runJob(reference, job);
    ASSERT_EQ(reference.outcome, JobOutcome::Done) << reference.closingNotice();
    const std::vector<std::string> asked = jobRequests(server.requests(), job);
    ASSERT_GE(asked.size(), 3u);
    server.clearRequests();

    // The session lets half the job's requests through; the 1688 fetch's ends on its list.
    std::size_t through = asked.size() / 2;
    if (job == Job::WholesaleFetch) {
        through = 0;
        for (const std::string& line : asked)
            through += line.find(sim::kBoughtOrdersPath) != std::string::npos;
        through += 2;
    }
    server.endSessionsAfter(static_cast<int>(through));
    JobRun run;
    seed(run, job);
    const auto desk = ownerWhoLogsIn();
    runJob(run, job, desk, {std::nullopt, std::chrono::milliseconds(300s)});

    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.outcome, JobOutcome::Done) << run.closingNotice();
    EXPECT_EQ(run.closingNotice(), reference.closingNotice());
    EXPECT_EQ(run.sales.snapshot(), reference.sales.snapshot());
    EXPECT_EQ(run.purchases.snapshot(), reference.purchases.snapshot());
    using Request = test::ScriptedOwnerDesk::Request;
    EXPECT_EQ(desk->requests(),
              (std::vector<Request>{{Request::Kind::LogIn, {}, {}}, {Request::Kind::HandBack, {}, {}}}));
    const std::vector<std::string> again = jobRequests(server.requests(), job);
    if (job == Job::SalesFetch) {
        // The requests up to the log-in page, then the whole fetch once more.
        ASSERT_EQ(again.size(), through + 1 + asked.size());
        EXPECT_EQ(
            std::vector<std::string>(again.end() - static_cast<std::ptrdiff_t>(asked.size()), again.end()),
            asked);
    } else {
        // The request that met the log-in page, once more, and everything else once.
        std::vector<std::string> expected = asked;
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(through), asked[through]);
        EXPECT_EQ(again, expected);
    }
}

// Nobody logs in within the wait: the run ends as it did without a desk, telling the owner.
TEST_P(SessionHandoff, NoLogInWithinTheWaitEndsTheRun) {
    const Job job = GetParam();
    JobRun run;
    seed(run, job);
    const auto before = run.sales.snapshot();
    ManualClock clock{ManualClock::Sleeps::Advance};
    run.pacer.clock = &clock;
    auto desk = ownerWhoLogsIn();
    desk->onLogIn = nullptr; // away
    server.endSessionsAfter(0);
    runJob(run, job, desk,
           {std::nullopt, std::chrono::milliseconds(120s), std::chrono::milliseconds(5000), &clock});
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.outcome, JobOutcome::LoginExpired) << run.closingNotice();
    EXPECT_GE(clock.elapsed(), 120s);
    EXPECT_LT(clock.elapsed(), 130s);
    using Request = test::ScriptedOwnerDesk::Request;
    EXPECT_EQ(desk->requests(),
              (std::vector<Request>{{Request::Kind::LogIn, {}, {}}, {Request::Kind::HandBack, {}, {}}}));
    EXPECT_TRUE(contains(run.closingNotice(), "登录")) << run.closingNotice();
    EXPECT_EQ(run.sales.snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(EveryJob, SessionHandoff,
                         testing::Values(Job::SalesFetch, Job::AddressQuery, Job::PurchaseFetch,
                                         Job::WholesaleFetch, Job::PurchaseDetails),
                         [](const auto& info) { return std::string(jobName(info.param)); });

} // namespace
} // namespace dropship
