#pragma once
// One desk for the window tests that talk to the simulator, set up as the program sets itself up:
// the configuration (a temporary folder, the simulator's hosts, the test's own changes), the
// application, the log-in (over HTTP with the session cookie checked, or typed into the login tab's
// page as a new user does), the marketplace's jobs, and the main window, shown.

#include "app_test_support.h"
#include "sim/sim_server.h"
#include "sim_log_in.h"

#include <functional>
#include <memory>

namespace dropship::test {

struct SimDeskSetup {
    enum class LogIn {
        OverHttp,         // the program's own client posts the form: the session is there at once
        ThroughLoginPage, // the real browsers; the form typed in the login tab's page
        None,
    };
    LogIn logIn = LogIn::OverHttp;
    std::string user = "seller";
    std::function<void(AppConfig&)> configure{};      // the test's own settings
    std::function<void(Application&)> beforeWindow{}; // e.g. the fake consign browser, before the jobs
    bool show = true;
};

class SimDesk {
  public:
    SimDesk(const QTemporaryDir& folder, const sim::SimServer& server, SimDeskSetup setup = {}) {
        AppConfig config = windowConfig(folder);
        config.endpoints = server.endpoints();
        if (setup.logIn == SimDeskSetup::LogIn::ThroughLoginPage)
            useRealBrowsers(config, folder);
        if (setup.configure)
            setup.configure(config);
        m_app = std::make_unique<Application>(std::move(config));
        if (setup.logIn == SimDeskSetup::LogIn::OverHttp)
            logInOverHttp(*m_app, server, setup.user);
        if (setup.beforeWindow)
            setup.beforeWindow(*m_app);
        m_app->registerMarketplaceJobs();
        m_window = std::make_unique<MainWindow>(*m_app);
        if (setup.show)
            m_window->show();
        if (!waitForLists(*m_window))
            QFAIL("the window's lists were not read");
        if (setup.logIn == SimDeskSetup::LogIn::ThroughLoginPage) {
            logInThroughLoginBrowser(*m_window);
            if (!QTest::currentTestFailed())
                QTRY_COMPARE_WITH_TIMEOUT(m_window->loginBrowser()->title(), QStringLiteral("卖家中心"),
                                          10000);
        }
    }

    Application& app() { return *m_app; }
    MainWindow& window() { return *m_window; }

  private:
    std::unique_ptr<Application> m_app;
    std::unique_ptr<MainWindow> m_window; // goes before the application
};

} // namespace dropship::test
