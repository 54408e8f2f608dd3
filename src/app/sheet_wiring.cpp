/*
 * Builds the import and export runners once and gives each to the application inside a command
 * closure that holds it by shared pointer. Each press of a button calls start() with the window's
 * views.
 */
#include "app/sheet_wiring.h"

#include "app/application.h"
#include "app/order_import_runner.h"
#include "app/purchase_export_runner.h"
#include "sheets/order_import.h"
#include "text/date_time_text.h"

namespace dropship {

void wireSheetCommands(Application& app) {
    const std::filesystem::path folder = app.config().workingFolder;
    const std::shared_ptr<OrderList> sales = app.sales();
    const std::shared_ptr<OrderList> purchases = app.purchases();
    // The runner lives as long as the command that holds it (the application's).
    auto runner = std::make_shared<OrderImportRunner>(app.salesMerge(), sales, app.activity(), folder);
    app.setImportCommand([runner](CommandViews& views) { runner->start(views); });
    auto exporter =
        std::make_shared<PurchaseExportRunner>(purchases, folder, [] { return currentDateTime(); });
    app.setExportCommand([exporter](CommandViews& views) { exporter->start(views); });
}

} // namespace dropship
