// dropship-desk: the drop-shipping desk, one window.
//
// Options: --endpoints FILE, --sim-origin-base ORIGIN (see web/endpoints_config.h); the unattended
// run --run-chain [STEPS] [--quit-when-done] [--login-timeout SECONDS] [--with-1688]
// [--sim-login USER:PASSWORD], and --pacing-scale FACTOR against the simulator (see
// app/run_options.h); --help, --version (app/command_line.h); --shop DIR, the shop's working folder
// (else DROPSHIP_WORKDIR, else the current folder), which one program at a time may use (exit status 8
// for a second one); --summary [--json] DIR... prints the shops' figures and starts nothing
// (app/shop_options.h).

#include "app/application.h"
#include "app/command_line.h"
#include "app/main_window.h"
#include "app/qt_translations.h"
#include "app/run_options.h"
#include "app/shop_options.h"
#include "app/summary_command.h"
#include "app/termination_watcher.h"
#include "app/unattended_run.h"
#include "app/working_folder_lock.h"
#include "web/endpoints_config.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char* argv[]) {
    const std::vector<std::string> args(argv, argv + argc);
    const dropship::CommandLineCheck check = dropship::checkCommandLine(args);
    switch (check.action) {
    case dropship::CommandLineCheck::Action::Help:
    case dropship::CommandLineCheck::Action::Version:
        std::fputs(check.text.c_str(), stdout);
        return 0;
    case dropship::CommandLineCheck::Action::Refuse:
        std::fputs(check.text.c_str(), stderr);
        return static_cast<int>(dropship::RunExitCode::BadOptions);
    case dropship::CommandLineCheck::Action::Start:
        break;
    }
    const dropship::ShopOptionsResult shop = dropship::shopOptionsFromCommandLine(args);
    if (!shop.error.empty()) {
        std::fprintf(stderr, "dropship-desk: %s\n", shop.error.c_str());
        return static_cast<int>(dropship::RunExitCode::BadOptions);
    }
    // Before the window's libraries start: a timer's or a script's look needs no display.
    if (shop.options.summary)
        return dropship::printShopSummary(shop.options.summaryFolders, shop.options.json, stdout);
    const std::string sandbox = dropship::browserSandboxProblem(
        geteuid() == 0, qEnvironmentVariable("QTWEBENGINE_DISABLE_SANDBOX").toStdString(),
        qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").toStdString());
    if (!sandbox.empty()) {
        std::fputs(sandbox.c_str(), stderr);
        return 1;
    }
    const dropship::EndpointsResult endpoints = dropship::endpointsFromCommandLine(args);
    if (!endpoints.error.empty()) {
        // Running against the real marketplace when the user asked for other hosts would be worse
        // than not starting.
        std::fprintf(stderr, "dropship-desk: %s\n", endpoints.error.c_str());
        return static_cast<int>(dropship::RunExitCode::BadOptions);
    }
    const dropship::RunOptionsResult run = dropship::runOptionsFromCommandLine(args);
    if (!run.error.empty()) {
        std::fprintf(stderr, "dropship-desk: %s\n", run.error.c_str());
        return static_cast<int>(dropship::RunExitCode::BadOptions);
    }

    std::string folderError;
    const std::filesystem::path workingFolder =
        dropship::workingFolderFor(shop.options, std::getenv("DROPSHIP_WORKDIR"), folderError);
    if (!folderError.empty()) {
        std::fprintf(stderr, "dropship-desk: %s\n", folderError.c_str());
        return static_cast<int>(dropship::RunExitCode::BadOptions);
    }

    // The embedded browsers share their GL context with the window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    dropship::prepareBrowserEngine();
    QApplication application(argc, argv);
    if (!dropship::installQtTranslations(application))
        std::fprintf(
            stderr,
            "dropship-desk: Qt's Chinese translations were not found; its own buttons stay in English\n");

    dropship::AppConfig config;
    config.endpoints = endpoints.endpoints;
    config.workingFolder = workingFolder;
    config.carriedOptions = dropship::carriedOptions(args);
    if (run.options.pacingScale)
        config.pacingScale = *run.options.pacingScale;
    // Before anything reads or writes the folder's files.
    dropship::WorkingFolderLock folderLock(config.workingFolder);
    if (!folderLock.tryLock()) {
        const QString refusal = folderLock.refusal();
        const auto status = static_cast<int>(dropship::RunExitCode::FolderInUse);
        std::fprintf(stderr, "dropship-desk: %s (exit status %d)\n", qUtf8Printable(refusal), status);
        if (run.options.runChain)
            return status;
        QObject::connect(dropship::showFolderInUse(refusal), &QMessageBox::finished, &application,
                         [status] { QCoreApplication::exit(status); });
        return application.exec();
    }
    dropship::Application app(std::move(config));
    app.registerMarketplaceJobs();
    dropship::TerminationWatcher termination;
    dropship::MainWindow window(app);
    window.watchTermination(termination);
    window.show();

    std::unique_ptr<dropship::UnattendedRun> unattended;
    if (run.options.runChain) {
        if (run.options.quitWhenDone)
            application.setQuitOnLastWindowClosed(false); // the exit status is set by the run
        unattended = std::make_unique<dropship::UnattendedRun>(app, window, run.options);
        if (run.options.quitWhenDone)
            QObject::connect(
                unattended.get(), &dropship::UnattendedRun::ended, &application,
                [](dropship::RunExitCode code) { QCoreApplication::exit(static_cast<int>(code)); });
        QObject::connect(&termination, &dropship::TerminationWatcher::terminationRequested, unattended.get(),
                         &dropship::UnattendedRun::terminate);
        QTimer::singleShot(0, unattended.get(), &dropship::UnattendedRun::begin);
    }
    int status = application.exec();
    // The window's own quit on a termination signal says nothing of how the run went.
    if (unattended && run.options.quitWhenDone && unattended->endedWith())
        status = static_cast<int>(*unattended->endedWith());
    unattended.reset();
    return status;
}
