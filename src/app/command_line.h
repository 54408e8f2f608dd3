#pragma once
// The whole command line checked before anything starts: --help and --version answered, an option
// nobody knows refused with the usage (a mistyped --sim-origin-base must not start the program on
// the marketplace's real hosts), and the simulator's own sign-on refused unless the simulator's
// hosts are named. The options themselves are read by endpointsFromCommandLine and
// runOptionsFromCommandLine; Qt's own options (-platform, -style, …) pass.

#include <string>
#include <vector>

namespace dropship {

struct CommandLineCheck {
    enum class Action {
        Start,   // go on
        Help,    // print text on standard output, exit 0
        Version, // the same
        Refuse,  // print text on standard error, exit with the bad-options status
    };
    Action action = Action::Start;
    std::string text;
};

CommandLineCheck checkCommandLine(const std::vector<std::string>& args);

// The usage, as --help prints it.
std::string usageText();
std::string versionText();

// Why the browser engine cannot start for this user, or empty when it can: as root, Chromium's
// sandbox refuses to start (and the program would end at once without a word) unless it is
// turned off.
std::string browserSandboxProblem(bool runAsRoot, const std::string& disableSandboxVariable,
                                  const std::string& chromiumFlags);

} // namespace dropship
