#include "app/shipping_wiring.h"

#include "app/application.h"
#include "shipping/batch_shipping.h"
#include "shipping/carrier_file.h"
#include "shipping/consign_attempts.h"
#include "shipping/consign_shipping.h"
#include "shipping/journal_check.h"
#include "shipping/manual_shipping.h"
#include "shipping/shipping_journal.h"
#include "text/gbk.h"

namespace dropship {

void wireShippingJobs(Application& app) {
    // The routine holds what it uses by value or by shared pointer, as the purchase routines do: a
    // job thread may end after the window and the application.
    const std::string consign = app.config().endpoints.consign;
    const std::filesystem::path folder = app.config().workingFolder;
    const std::filesystem::path journalFile = folder / kShippingJournalFile;
    Clock* const clock = app.config().clock;
    const std::shared_ptr<HttpClient> http = app.http();
    const std::shared_ptr<ConsignAttemptCount> attempts = app.consignAttempts();
    // The driver and the hidden browser exist once the browsers have started; a run takes them
    // when it starts and holds them.
    const std::shared_ptr<Application::PageDriverHolder> drivers = app.pageDriverHolder();
    const std::shared_ptr<Application::BrowserViewHolder> views = app.hiddenBrowserViewHolder();
    const std::shared_ptr<Application::ListSaverHolder> listSaver = app.listSaver();
    app.setJobRoutine(JobKind::BatchShipping, [consign, folder, journalFile, clock, http, attempts, drivers,
                                               views, listSaver](JobContext& job) {
        const std::shared_ptr<PageDriver> driver = drivers->get();
        const std::shared_ptr<BrowserView> view = views->get();
        if (!driver || !view) {
            job.information(utf8ToGbk("发货用的浏览器还没有准备好，请稍后再点批量发货"));
            job.setOutcome(JobOutcome::Failed); // nothing shipped: a chain must not read this as done
            job.enableStartButton();
            return;
        }
        Clock& time = clock ? *clock : systemClock();
        // Opened for each run: a journal that could not be opened before may be fixed meanwhile.
        std::string error;
        const std::unique_ptr<ShippingJournal> journal = ShippingJournal::open(journalFile, error, time);
        if (!journal) {
            endRunForJournal(job, error);
            return;
        }
        // The owner's carriers as the file holds them now: an edit counts from the next run on.
        CarrierFileRead read;
        const CarrierTable carriers = carrierTableIn(folder, &read);
        for (const CarrierFileProblem& problem : read.problems)
            job.activity(std::string(kCarrierFile) + " 第 " + std::to_string(problem.line) + " 行：" +
                         problem.text);
        const ConsignTools tools{*driver, *view, *http, consign, *attempts, journal.get(), time, carriers};
        batchShipOnConsignPages(job, tools, [listSaver] {
            if (const std::function<void()> save = listSaver->get())
                save();
        });
    });
    app.setManualShipping(
        [sales = app.sales(), purchases = app.purchases(), consign](CommandViews& views, RowId salesRow) {
            showManualShipping(views, *sales, *purchases, salesRow, consign);
        });
}

} // namespace dropship
