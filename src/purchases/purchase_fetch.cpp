/*
 * Runs the purchase fetch and ends it with one closing notice. It reads the account name, fetches
 * the Taobao purchases, then fetches the 1688 purchases when the inputs ask for them. Both stages
 * merge into one PurchaseMerge, the caller's or one built here from the current purchase list, so
 * rows are matched by order number across sites. A stop at either stage returns with no notice.
 * The closing notice adds up both stages' counts.
 */
#include "purchases/purchase_fetch.h"

#include "jobs/job_context.h"
#include "jobs/login_check.h"
#include "purchases/account_name.h"
#include "purchases/purchase_merge.h"
#include "purchases/taobao_purchases.h"
#include "purchases/wholesale_purchases.h"
#include "text/gbk.h"
#include "web/endpoints.h"

#include <optional>

namespace dropship {

void fetchPurchaseOrders(const Endpoints& endpoints, HttpClient& http, const CookieStore& cookies,
                         JobContext& job, PurchaseMerge* merge) {
    // ownMerge holds a merge only when the caller passes none; it lives until the return, so the
    // pointer stays valid through both stages.
    std::optional<PurchaseMerge> ownMerge;
    if (merge == nullptr)
        merge = &ownMerge.emplace(job.purchases().list());
    const std::string accountName = readAccountName(cookies, endpoints.cookieDomain);
    MergeCounts taobaoCounts;
    const TaobaoFetchEnd taobao =
        fetchTaobaoPurchases(endpoints, http, accountName, job, *merge, taobaoCounts);
    // A stop returns before any notice and without enabling the start button.
    if (taobao == TaobaoFetchEnd::Stopped)
        return;
    if (taobaoCounts.merged() > 0)
        job.activity("淘宝订单：" + taobaoCounts.text());
    if (taobao == TaobaoFetchEnd::LoginAskedLater) {
        endAtLoginPage(job);
        return;
    }
    // LoginAsked means the first Taobao page was the log-in page: nothing was fetched and the 1688
    // stage is skipped.
    if (taobao == TaobaoFetchEnd::LoginAsked) {
        // The 1688 site signs in through the same log-in, so it is not asked either.
        static const std::string loginNeeded =
            utf8ToGbk("淘宝要求重新登录，没有提取到任何订单。请先在登录页登录，再提取订单。");
        job.setOutcome(JobOutcome::LoginExpired);
        job.information(loginNeeded);
        job.enableStartButton();
        return;
    }
    // A Taobao page that failed leaves the 1688 orders to fetch: they come from another site.
    const bool includeWholesale = job.inputs().includeWholesale;
    MergeCounts wholesaleCounts;
    // With the check box unticked the 1688 stage counts as finished with zero counts, so the
    // totals are Taobao's alone.
    const WholesaleFetchEnd wholesale =
        includeWholesale ? fetch1688Purchases(endpoints, http, accountName, job, *merge, wholesaleCounts)
                         : WholesaleFetchEnd::Finished;
    if (wholesale == WholesaleFetchEnd::Stopped)
        return;
    if (wholesaleCounts.merged() > 0)
        job.activity("1688订单：" + wholesaleCounts.text());
    if (wholesale == WholesaleFetchEnd::LoginAskedLater) {
        endAtLoginPage(job);
        return;
    }
    // Example: Taobao appended 3 and 1688 appended 2, so counts.appended is 5.
    MergeCounts counts = taobaoCounts;
    counts.appended += wholesaleCounts.appended;
    counts.updated += wholesaleCounts.updated;
    counts.unchanged += wholesaleCounts.unchanged;
    if (wholesale == WholesaleFetchEnd::LoginAsked) {
        job.setOutcome(JobOutcome::LoginExpired);
        job.information(
            utf8ToGbk("淘宝订单提取完毕（" + taobaoCounts.text() +
                      "），但1688要求重新登录，没有提取到阿里订单。请先在登录页登录，再提取订单。"));
    } else if (job.failures() > 0) {
        // Failed means the first page could not be read, so it counts as no page read; FailedLater
        // had earlier pages.
        const bool taobaoRead = taobao == TaobaoFetchEnd::Finished || taobao == TaobaoFetchEnd::FailedLater;
        const bool wholesaleRead = includeWholesale && (wholesale == WholesaleFetchEnd::Finished ||
                                                        wholesale == WholesaleFetchEnd::FinishedWithFailures);
        const std::string failed =
            "失败 " + std::to_string(job.failures()) + " 处，第一处：" + job.firstFailure();
        // Example: Taobao Failed and the 1688 box unticked, so neither site read a page and the
        // outcome is Failed with the "提取失败" text.
        if (!taobaoRead && !wholesaleRead)
            job.setOutcome(JobOutcome::Failed);
        job.information(utf8ToGbk(taobaoRead || wholesaleRead
                                      ? "提取结束，有失败：" + counts.text() + "；" + failed
                                      : "提取失败：没有读到任何订单页。" + failed));
    } else {
        job.information(utf8ToGbk("提取单号完毕！" + counts.text()));
    }
    // Every path that is not a stop and not a later log-in page reaches this line or the
    // LoginAsked return above.
    job.enableStartButton();
}

} // namespace dropship
