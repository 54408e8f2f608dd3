#include "app/purchase_wiring.h"

#include "app/application.h"
#include "purchases/purchase_details.h"
#include "purchases/purchase_fetch.h"

namespace dropship {

void wirePurchaseJobs(Application& app) {
    // The routines hold the client, and through it the cookie store, by a shared pointer: a job
    // thread may end after the window.
    const Endpoints endpoints = app.config().endpoints;
    const std::shared_ptr<HttpClient> http = app.http();
    const std::shared_ptr<const CookieStore> cookies(http, &app.cookies());
    const std::shared_ptr<PurchaseMerge> merge = app.purchaseMerge();
    app.setJobRoutine(JobKind::PurchaseFetch, [endpoints, http, cookies, merge](JobContext& job) {
        fetchPurchaseOrders(endpoints, *http, *cookies, job, merge.get());
    });
    app.setJobRoutine(JobKind::PurchaseDetails,
                      [endpoints, http](JobContext& job) { queryPurchaseDetails(endpoints, *http, job); });
}

} // namespace dropship
