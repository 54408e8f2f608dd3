#pragma once
// The one place that assembles the program: the cookie store (with the shop's saved session) and
// the HTTP client on it, the shop's preferences, the two order lists, the pacing, the browser
// session, the endpoints and the registered routine of every job and command. The window binds its
// controls to this and owns nothing of the program's state but its widgets. Lives on the GUI
// thread; outlives the window.

#include "app/app_config.h"
#include "app/shared_value.h"
#include "jobs/command_views.h"
#include "jobs/job_activity.h"
#include "jobs/job_context.h"
#include "model/order_list.h"

#include <array>
#include <functional>
#include <memory>

class QWebEngineView;

namespace dropship {

class BrowserSession;
class BrowserView;
class ConsignAttemptCount;
class CookieStore;
class HttpClient;
class Pacer;
class PageDriver;
class Preferences;
class PurchaseMerge;
class SalesMerge;
class ShopSession;

// Call before QApplication exists: when the stored GPU rendering value is not 1, Chromium is
// started with --disable-gpu (added to QTWEBENGINE_CHROMIUM_FLAGS); the engine's messages stay off
// the terminal unless DROPSHIP_BROWSER_LOG asks for them.
void prepareBrowserEngine();

class Application {
  public:
    explicit Application(AppConfig config);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    const AppConfig& config() const { return m_config; }
    CookieStore& cookies();
    // Shared with the job threads, which may outlive the window by a moment at close.
    const std::shared_ptr<HttpClient>& http() const { return m_http; }
    const std::shared_ptr<OrderList>& purchases() const { return m_purchases; }
    const std::shared_ptr<OrderList>& sales() const { return m_sales; }
    // The merges of fetched and imported orders into the two lists, made with the lists: each keeps
    // its index by order number current for the program's life. Each holds its lists alive.
    const std::shared_ptr<SalesMerge>& salesMerge() const { return m_salesMerge; }
    const std::shared_ptr<PurchaseMerge>& purchaseMerge() const { return m_purchaseMerge; }
    const std::shared_ptr<Pacer>& pacer() const { return m_pacer; }
    const std::shared_ptr<CollectingActivity>& activity() const { return m_activity; }
    // What the window remembers between starts for this shop.
    Preferences& preferences() { return *m_preferences; }
    // The shop's log-in session kept in its folder, and its account.
    ShopSession& shopSession() { return *m_shopSession; }

    // The browser part of the start-up, once the window has loaded the lists: both browsers get
    // pages of the one session, then the settings, the cookie-domain deletion and the login page.
    void startBrowsers(QWebEngineView& loginBrowser, QWebEngineView& hiddenBrowser);
    BrowserSession* browserSession() const { return m_browserSession.get(); }

    // The page driver of the shipping job, once the browsers exist (null before).
    PageDriver* pageDriver() const { return m_pageDriver->get().get(); }
    void setPageDriver(std::shared_ptr<PageDriver> driver) { m_pageDriver->set(std::move(driver)); }
    // The same, and the hidden browser it drives, for a job to hold while it runs (null before).
    std::shared_ptr<PageDriver> sharedPageDriver() const { return m_pageDriver->get(); }
    std::shared_ptr<BrowserView> hiddenBrowserView() const { return m_hiddenBrowserView->get(); }
    void setHiddenBrowserView(std::shared_ptr<BrowserView> view) {
        m_hiddenBrowserView->set(std::move(view));
    }
    // The holders themselves, for a job routine to keep: it reads them when a run starts.
    using PageDriverHolder = SharedValue<std::shared_ptr<PageDriver>>;
    using BrowserViewHolder = SharedValue<std::shared_ptr<BrowserView>>;
    using ListSaverHolder = SharedValue<std::function<void()>>;
    const std::shared_ptr<PageDriverHolder>& pageDriverHolder() const { return m_pageDriver; }
    const std::shared_ptr<BrowserViewHolder>& hiddenBrowserViewHolder() const { return m_hiddenBrowserView; }
    // Asks the window to save both lists (those changed since their last save), from any thread:
    // the batch run saves during its run. Set by the window; empty before.
    const std::shared_ptr<ListSaverHolder>& listSaver() const { return m_listSaver; }
    // Shipping attempts of the process, over every batch run: every eleventh one pauses first.
    const std::shared_ptr<ConsignAttemptCount>& consignAttempts() const { return m_consignAttempts; }

    // Every job's real routine; until registered, a start button does nothing.
    void registerMarketplaceJobs();
    void setJobRoutine(JobKind kind, JobRoutine routine);
    const JobRoutine& jobRoutine(JobKind kind) const;

    // Commands that need the window through its views. Until set, they do nothing.
    using ViewCommand = std::function<void(CommandViews&)>;
    using SalesRowCommand = std::function<void(CommandViews&, RowId salesRow)>;
    void setManualShipping(SalesRowCommand command) { m_manualShipping = std::move(command); }
    void setImportCommand(ViewCommand command) { m_importCommand = std::move(command); }
    void setExportCommand(ViewCommand command) { m_exportCommand = std::move(command); }
    const SalesRowCommand& manualShipping() const { return m_manualShipping; }
    const ViewCommand& importCommand() const { return m_importCommand; }
    const ViewCommand& exportCommand() const { return m_exportCommand; }

  private:
    struct Network;
    struct Browsers;

    AppConfig m_config;
    std::shared_ptr<Network> m_network;
    std::shared_ptr<HttpClient> m_http;
    std::shared_ptr<OrderList> m_purchases;
    std::shared_ptr<OrderList> m_sales;
    std::shared_ptr<SalesMerge> m_salesMerge;
    std::shared_ptr<PurchaseMerge> m_purchaseMerge;
    std::shared_ptr<Pacer> m_pacer;
    std::shared_ptr<CollectingActivity> m_activity;
    std::unique_ptr<ShopSession> m_shopSession; // loads the saved session into m_network's store
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<Browsers> m_browsers;
    std::unique_ptr<BrowserSession> m_browserSession;
    std::shared_ptr<PageDriverHolder> m_pageDriver;
    std::shared_ptr<BrowserViewHolder> m_hiddenBrowserView;
    std::shared_ptr<ListSaverHolder> m_listSaver;
    std::shared_ptr<ConsignAttemptCount> m_consignAttempts;
    std::array<JobRoutine, kJobKindCount> m_routines;
    SalesRowCommand m_manualShipping;
    ViewCommand m_importCommand;
    ViewCommand m_exportCommand;
};

} // namespace dropship
