#include "app/application.h"

#include "app/preferences.h"
#include "app/purchase_wiring.h"
#include "app/sales_wiring.h"
#include "app/sheet_wiring.h"
#include "app/shipping_wiring.h"
#include "app/shop_session.h"
#include "app/shop_takeover.h"
#include "browser/browser_features.h"
#include "browser/browser_session.h"
#include "browser/browser_startup.h"
#include "browser/engine_log.h"
#include "browser/settings_store.h"
#include "browser/web_browser_view.h"
#include "browser/web_page_driver.h"
#include "jobs/page_driver.h"
#include "jobs/scaled_pacer.h"
#include "model/order_columns.h"
#include "purchases/purchase_merge.h"
#include "sales/sales_merge.h"
#include "shipping/consign_attempts.h"
#include "shops/shop_files.h"
#include "web/cookie_store.h"
#include "web/http_client_curl.h"

#include <QWebEngineView>

namespace dropship {

void prepareBrowserEngine() {
    const auto settings = SettingsStore::forApplication();
    const BrowserFeatures features(*settings);
    const bool verbose = browserLogWanted();
    quietBrowserEngineMessages(verbose);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            chromiumFlagsForLogging(chromiumFlagsForSettings(features, qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")),
                                    verbose));
}

// The cookie store and the HTTP client live as long as anything uses them: a job thread that has
// not ended within the window's grace period at close keeps them through its copy of http().
struct Application::Network {
    explicit Network(double timeoutScale) : http(cookies, optionsWithScale(timeoutScale)) {}
    static CurlHttpClientOptions optionsWithScale(double timeoutScale) {
        CurlHttpClientOptions options;
        options.timeoutScale = timeoutScale;
        return options;
    }
    CookieStore cookies;
    CurlHttpClient http;
};

namespace {

// A merge with the lists it reads, which go after it: a job thread may hold the merge for a moment
// after the application has gone.
struct SalesMergeOwner {
    std::shared_ptr<OrderList> sales;
    std::shared_ptr<OrderList> purchases;
    SalesMerge merge{*sales, *purchases};
};
struct PurchaseMergeOwner {
    std::shared_ptr<OrderList> purchases;
    PurchaseMerge merge{*purchases};
};

std::shared_ptr<SalesMerge> makeSalesMerge(std::shared_ptr<OrderList> sales,
                                           std::shared_ptr<OrderList> purchases) {
    auto owner = std::make_shared<SalesMergeOwner>(std::move(sales), std::move(purchases));
    return std::shared_ptr<SalesMerge>(owner, &owner->merge);
}

std::shared_ptr<PurchaseMerge> makePurchaseMerge(std::shared_ptr<OrderList> purchases) {
    auto owner = std::make_shared<PurchaseMergeOwner>(std::move(purchases));
    return std::shared_ptr<PurchaseMerge>(owner, &owner->merge);
}

} // namespace

struct Application::Browsers {
    explicit Browsers(std::unique_ptr<SettingsStore> store)
        : settings(std::move(store)), features(*settings) {}
    std::unique_ptr<SettingsStore> settings;
    BrowserFeatures features;
};

Application::Application(AppConfig config)
    : m_config(std::move(config)), m_network(std::make_shared<Network>(m_config.httpTimeoutScale)),
      m_http(m_network, &m_network->http), m_purchases(std::make_shared<OrderList>(PurchaseColumn::Count)),
      m_sales(std::make_shared<OrderList>(SalesColumn::Count)),
      m_salesMerge(makeSalesMerge(m_sales, m_purchases)), m_purchaseMerge(makePurchaseMerge(m_purchases)),
      m_pacer(std::make_shared<ScaledPacer>(m_config.pacingScale)),
      m_activity(std::make_shared<CollectingActivity>()), m_pageDriver(std::make_shared<PageDriverHolder>()),
      m_hiddenBrowserView(std::make_shared<BrowserViewHolder>()),
      m_listSaver(std::make_shared<ListSaverHolder>()),
      m_consignAttempts(std::make_shared<ConsignAttemptCount>()) {
    const ShopFiles shop(m_config.workingFolder);
    // First: it makes the shop's state folder that the preferences are kept in.
    m_shopSession = std::make_unique<ShopSession>(m_network->cookies, m_config.workingFolder,
                                                  m_config.endpoints.cookieDomain);
    const QString preferences = m_config.preferencesFile.isEmpty()
                                    ? QString::fromStdString(shop.preferencesFile().string())
                                    : m_config.preferencesFile;
    takeOverOldPreferences(m_config.oldPreferencesFile.isEmpty() ? oldPreferencesFile()
                                                                 : m_config.oldPreferencesFile,
                           preferences, QString::fromStdString(m_config.workingFolder.string()));
    m_preferences = std::make_unique<Preferences>(preferences);
}

Application::~Application() {
    // The pages go before the profile, and the driver before the views it drives.
    m_pageDriver->set(nullptr);
    m_hiddenBrowserView->set(nullptr);
    m_browserSession.reset();
}

CookieStore& Application::cookies() {
    return m_network->cookies;
}

void Application::startBrowsers(QWebEngineView& loginBrowser, QWebEngineView& hiddenBrowser) {
    if (m_config.browserStartOverride) {
        m_config.browserStartOverride();
        return;
    }
    if (!m_config.openWebPages)
        return;
    m_browsers = std::make_unique<Browsers>(m_config.browserSettings ? m_config.browserSettings()
                                                                     : SettingsStore::forApplication());
    // The profile needs the running application, so the session is made here, not earlier. The
    // browsers' own storage is the shop's too; a folder that cannot hold it leaves it in memory.
    const std::filesystem::path storage = ShopFiles(m_config.workingFolder).browserFolder();
    const std::string storageError = ensureOwnerOnlyFolder(storage);
    if (!storageError.empty())
        qWarning("dropship-desk: %s", storageError.c_str());
    m_browserSession = std::make_unique<BrowserSession>(
        m_network->cookies, storageError.empty() ? QString::fromStdString(storage.string()) : QString());
    m_browserSession->attach(loginBrowser);
    m_browserSession->attach(hiddenBrowser);
    setHiddenBrowserView(std::make_shared<WebBrowserView>(hiddenBrowser));
    setPageDriver(std::make_shared<WebPageDriver>());
    dropship::startBrowsers(m_browsers->features, m_browserSession->cookieBridge(), loginBrowser,
                            m_config.endpoints);
}

void Application::registerMarketplaceJobs() {
    wireSalesJobs(*this);
    wirePurchaseJobs(*this);
    wireShippingJobs(*this);
    wireSheetCommands(*this);
}

void Application::setJobRoutine(JobKind kind, JobRoutine routine) {
    m_routines[static_cast<std::size_t>(kind)] = std::move(routine);
}

const JobRoutine& Application::jobRoutine(JobKind kind) const {
    return m_routines[static_cast<std::size_t>(kind)];
}

} // namespace dropship
