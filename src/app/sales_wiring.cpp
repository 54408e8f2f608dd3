#include "app/sales_wiring.h"

#include "app/application.h"
#include "sales/address_query.h"
#include "sales/sales_report_fetch.h"

namespace dropship {

void wireSalesJobs(Application& app) {
    // The routines hold the client by a shared pointer: a job thread may end after the window.
    const Endpoints endpoints = app.config().endpoints;
    const std::shared_ptr<HttpClient> http = app.http();
    app.setJobRoutine(JobKind::SalesFetch,
                      [endpoints, http](JobContext& job) { fetchSalesReport(endpoints, *http, job); });
    app.setJobRoutine(JobKind::AddressQuery,
                      [endpoints, http](JobContext& job) { queryRecipientAddresses(endpoints, *http, job); });
}

} // namespace dropship
