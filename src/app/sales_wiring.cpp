#include "app/sales_wiring.h"

#include "app/application.h"
#include "sales/address_query.h"
#include "sales/sales_report_fetch.h"

namespace dropship {

void wireSalesJobs(Application& app) {
    // The routines hold the client by a shared pointer: a job thread may end after the window.
    const Endpoints endpoints = app.config().endpoints;
    const std::shared_ptr<HttpClient> http = app.http();
    const std::shared_ptr<SalesMerge> merge = app.salesMerge();
    app.setJobRoutine(JobKind::SalesFetch, [endpoints, http, merge](JobContext& job) {
        fetchSalesReport(endpoints, *http, job, merge.get());
    });
    app.setJobRoutine(JobKind::AddressQuery,
                      [endpoints, http](JobContext& job) { queryRecipientAddresses(endpoints, *http, job); });
}

} // namespace dropship
