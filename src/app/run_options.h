#pragma once
// The command-line options of an unattended run: run the chain of jobs once, optionally close the
// window afterwards and tell through the exit status how it went.

#include "app/job_chain.h"

#include <optional>
#include <string>
#include <vector>

namespace dropship {

// The exit status of dropship-desk after --run-chain --quit-when-done.
enum class RunExitCode : int {
    Done = 0,
    BadOptions = 2, // also what a bad --endpoints or --sim-origin-base gives
    NoSession = 3,  // nobody logged in within the login time-out
    LoginExpired = 4,
    Captcha = 5,
    Stopped = 6,
    Failed = 7,
    FolderInUse = 8,      // another program has the working folder
    DoneWithFailures = 9, // every step ran, but some of what they tried failed
    SaveFailed = 10,      // a list could not be saved; the files on disk are the old ones
};
RunExitCode exitCodeFor(JobOutcome outcome);

struct RunOptions {
    bool runChain = false;
    std::vector<JobKind> steps; // in chain order; all five when the option names none
    bool quitWhenDone = false;
    // How long a run waits for a log-in: at its start, and after the site ended the session.
    int loginTimeoutSeconds = 300;
    // How long a verification code on the consign page waits for a person before the run ends.
    int captchaWaitSeconds = 900;
    bool withWholesale = false; // ticks 选择框1 for the run
    // "USER:PASSWORD": signs on to the simulator's login form by itself (the demo).
    std::optional<std::string> simulatorLogin;
    // A factor on every pause of the jobs, against the simulator only (--sim-origin-base): tests run
    // the program's whole runs at a fraction of the real pacing. The real marketplace is always
    // paced in full.
    std::optional<double> pacingScale;
};

struct RunOptionsResult {
    RunOptions options;
    std::string error; // empty when the options are good
};

// Reads the options above from the whole command line and leaves every other option alone.
// Options of an unattended run without --run-chain are an error: they would silently do nothing;
// so is --pacing-scale without --sim-origin-base.
RunOptionsResult runOptionsFromCommandLine(const std::vector<std::string>& args);

} // namespace dropship
