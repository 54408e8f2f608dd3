// dropship-desk: the drop-shipping desk, one window.
//
// Options: --endpoints FILE, --sim-origin-base ORIGIN (see web/endpoints_config.h); the list files
// live in the current working folder.

#include "app/application.h"
#include "app/main_window.h"
#include "app/termination_watcher.h"
#include "web/endpoints_config.h"

#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    const std::vector<std::string> args(argv, argv + argc);
    const dropship::EndpointsResult endpoints = dropship::endpointsFromCommandLine(args);
    if (!endpoints.error.empty()) {
        // Running against the real marketplace when the user asked for other hosts would be worse
        // than not starting.
        std::fprintf(stderr, "dropship-desk: %s\n", endpoints.error.c_str());
        return 2;
    }

    // The embedded browsers share their GL context with the window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    dropship::prepareBrowserEngine();
    QApplication application(argc, argv);

    dropship::AppConfig config;
    config.endpoints = endpoints.endpoints;
    dropship::Application app(std::move(config));
    app.registerMarketplaceJobs();
    dropship::TerminationWatcher termination;
    dropship::MainWindow window(app);
    window.watchTermination(termination);
    window.show();
    return application.exec();
}
