#include "purchases/purchase_fetch.h"

#include "jobs/job_context.h"
#include "jobs/login_check.h"
#include "purchases/account_name.h"
#include "purchases/taobao_purchases.h"
#include "purchases/wholesale_purchases.h"
#include "text/gbk.h"
#include "web/endpoints.h"

namespace dropship {

void fetchPurchaseOrders(const Endpoints& endpoints, HttpClient& http, const CookieStore& cookies,
                         JobContext& job) {
    const std::string accountName = readAccountName(cookies, endpoints.cookieDomain);
    const TaobaoFetchEnd taobao = fetchTaobaoPurchases(endpoints, http, accountName, job);
    if (taobao == TaobaoFetchEnd::Stopped)
        return;
    if (taobao == TaobaoFetchEnd::LoginAskedLater) {
        endAtLoginPage(job);
        return;
    }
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
    const WholesaleFetchEnd wholesale = includeWholesale
                                            ? fetch1688Purchases(endpoints, http, accountName, job)
                                            : WholesaleFetchEnd::Finished;
    if (wholesale == WholesaleFetchEnd::Stopped)
        return;
    if (wholesale == WholesaleFetchEnd::LoginAskedLater) {
        endAtLoginPage(job);
        return;
    }
    static const std::string wholesaleLoginNeeded =
        utf8ToGbk("淘宝订单提取完毕，但1688要求重新登录，没有提取到阿里订单。请先在登录页登录，再提取订单。");
    if (wholesale == WholesaleFetchEnd::LoginAsked) {
        job.setOutcome(JobOutcome::LoginExpired);
        job.information(wholesaleLoginNeeded);
    } else if (job.failures() > 0) {
        const bool taobaoRead = taobao == TaobaoFetchEnd::Finished || taobao == TaobaoFetchEnd::FailedLater;
        const bool wholesaleRead = includeWholesale && (wholesale == WholesaleFetchEnd::Finished ||
                                                        wholesale == WholesaleFetchEnd::FinishedWithFailures);
        const std::string added = "新增 " + std::to_string(job.purchases().appendedRows()) + " 行";
        const std::string failed =
            "失败 " + std::to_string(job.failures()) + " 处，第一处：" + job.firstFailure();
        if (!taobaoRead && !wholesaleRead)
            job.setOutcome(JobOutcome::Failed);
        job.information(utf8ToGbk(taobaoRead || wholesaleRead ? "提取结束，有失败：" + added + "；" + failed
                                                              : "提取失败：没有读到任何订单页。" + failed));
    } else {
        job.information(utf8ToGbk("提取单号完毕！"));
    }
    job.enableStartButton();
}

} // namespace dropship
