#include "app/shipping_wiring.h"

#include "app/application.h"
#include "shipping/batch_shipping.h"
#include "shipping/consign_attempts.h"
#include "shipping/consign_shipping.h"
#include "shipping/journal_check.h"
#include "shipping/manual_shipping.h"
#include "shipping/shipping_journal.h"
#include "text/gbk.h"

namespace dropship {

void wireShippingJobs(Application& app) {
    const std::string consign = app.config().endpoints.consign;
    const std::shared_ptr<HttpClient> http = app.http();
    const std::shared_ptr<ConsignAttemptCount> attempts = app.consignAttempts();
    // The driver and the hidden browser exist once the browsers have started; a run takes them
    // when it starts (the start button is clicked while the application lives) and holds them.
    app.setJobRoutine(JobKind::BatchShipping, [&app, consign, http, attempts](JobContext& job) {
        const std::shared_ptr<PageDriver> driver = app.sharedPageDriver();
        const std::shared_ptr<BrowserView> view = app.hiddenBrowserView();
        if (!driver || !view) {
            job.information(utf8ToGbk("发货用的浏览器还没有准备好，请稍后再点批量发货"));
            job.setOutcome(JobOutcome::Failed); // nothing shipped: a chain must not read this as done
            job.enableStartButton();
            return;
        }
        // Opened for each run: a journal that could not be opened before may be fixed meanwhile.
        std::string error;
        const std::unique_ptr<ShippingJournal> journal =
            ShippingJournal::open(app.config().workingFolder / kShippingJournalFile, error);
        if (!journal) {
            endRunForJournal(job, error);
            return;
        }
        const ConsignTools tools{*driver, *view, *http, consign, *attempts, journal.get()};
        batchShipJob(
            job, [&job, &tools](const ShippingPair& pair) { return shipOnConsignPage(job, tools, pair); });
    });
    app.setManualShipping(
        [sales = app.sales(), purchases = app.purchases(), consign](CommandViews& views, RowId salesRow) {
            showManualShipping(views, *sales, *purchases, salesRow, consign);
        });
}

} // namespace dropship
