#pragma once
// What the program is built with. The application fills it from its command line; tests fill it
// to run the window in a temporary folder with short pacing and without web pages.

#include "web/endpoints.h"

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace dropship {

class Clock;
class SettingsStore;

struct AppConfig {
    std::filesystem::path workingFolder =
        std::filesystem::current_path(); // the shop: lists, journal, session
    Endpoints endpoints;
    double pacingScale = 1.0;      // factor on every pause of the jobs
    double httpTimeoutScale = 1.0; // factor on the time-out of the timed request
    bool openWebPages = true;      // false: the browsers get no session and load nothing
    // Where the browser settings live. Empty: the user's real settings.
    std::function<std::unique_ptr<SettingsStore>()> browserSettings;
    // Where the list views keep their column widths. Empty: the user's settings folder.
    std::filesystem::path viewSettingsFile;
    // Runs instead of the browser start-up when set (tests that watch the start-up's order).
    std::function<void()> browserStartOverride;
    // Runs on the thread that reads the list files at start, before it reads them (tests hold the
    // read there to see the window while its lists are not in). It must return once stop is asked.
    std::function<void(std::stop_token stop)> beforeListsRead;
    // The clock of the schedule. Null: the machine's.
    Clock* clock = nullptr;
    // The file the shop's preferences (the 1688 box, the schedule) are kept in. Empty: the shop's own,
    // in the working folder.
    QString preferencesFile;
    // Where earlier versions kept those preferences for the user, taken over by the first shop
    // started. Empty: the user's configuration folder.
    QString oldPreferencesFile;
    // The user's list of recent shops. Empty: the user's configuration folder.
    QString recentShopsFile;
    // The program a shop opened from the window starts, and the options it carries over to it (the
    // hosts). Empty program: this one.
    QString programFile;
    std::vector<std::string> carriedOptions;
    // Tells the user that a list file could not be written. Empty: a warning box.
    std::function<void(const QString& message)> reportSaveFailure;
    // Whether notices go to a tray icon. Unset: where the desktop offers a tray.
    std::optional<bool> useTray;
};

} // namespace dropship
