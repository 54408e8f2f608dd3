#pragma once
// The command-line options that name shops: --shop DIR, the working folder of the program (the
// same as the environment variable DROPSHIP_WORKDIR; the option wins), and --summary [--json]
// DIR..., which prints one line per shop and starts no window.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dropship {

struct ShopOptions {
    std::optional<std::filesystem::path> shop; // --shop DIR
    bool summary = false;
    bool json = false;
    std::vector<std::filesystem::path> summaryFolders; // the folders after --summary
};

struct ShopOptionsResult {
    ShopOptions options;
    std::string error; // empty when the options are good
};

// Reads the options above from the whole command line and leaves every other option alone. After
// --summary every argument is a shop folder but --json; --summary with options of a run or a window
// (--shop, --run-chain) is an error, and so is --json without --summary.
ShopOptionsResult shopOptionsFromCommandLine(const std::vector<std::string>& args);

// The working folder, absolute: --shop, else DROPSHIP_WORKDIR (environment may be null), else the
// current folder. A folder that does not exist is an error: a mistyped name in a timer's command
// would otherwise start an empty shop that waits for a log-in nobody gives.
std::filesystem::path workingFolderFor(const ShopOptions& options, const char* environment,
                                       std::string& error);

// What a program started on another shop takes over from this command line: the hosts it talks to
// (--endpoints, made absolute, and --sim-origin-base), so that a shop opened from the window of a
// test or a demo never reaches the real marketplace.
std::vector<std::string> carriedOptions(const std::vector<std::string>& args);

} // namespace dropship
