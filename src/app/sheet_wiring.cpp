#include "app/sheet_wiring.h"

#include "app/application.h"
#include "sheets/order_import.h"
#include "sheets/purchase_export.h"
#include "text/date_time_text.h"

namespace dropship {

void wireSheetCommands(Application& app) {
    const std::filesystem::path folder = app.config().workingFolder;
    const std::shared_ptr<OrderList> sales = app.sales();
    const std::shared_ptr<OrderList> purchases = app.purchases();
    app.setImportCommand([folder, sales](CommandViews& views) { runOrderImport(views, *sales, folder); });
    app.setExportCommand([folder, purchases](CommandViews& views) {
        runPurchaseExport(views, *purchases, folder, currentDateTime());
    });
}

} // namespace dropship
