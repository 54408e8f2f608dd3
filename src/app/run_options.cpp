/*
 * Turns the command line into RunOptions for an unattended run, and maps a job's outcome to the
 * process exit status. Parsing walks the arguments once and skips the program name. An option that
 * takes a value consumes the next argument only when that argument doesn't start with '-'. The
 * first bad value returns at once with its error, and the rules that tie options together are
 * checked after the loop.
 */
#include "app/run_options.h"

#include <charconv>

namespace dropship {

// Failed, and any value the cases don't list, gives RunExitCode::Failed.
RunExitCode exitCodeFor(JobOutcome outcome) {
    switch (outcome) {
    case JobOutcome::Done:
        return RunExitCode::Done;
    case JobOutcome::Stopped:
        return RunExitCode::Stopped;
    case JobOutcome::LoginExpired:
        return RunExitCode::LoginExpired;
    case JobOutcome::Captcha:
        return RunExitCode::Captcha;
    case JobOutcome::DoneWithFailures:
        return RunExitCode::DoneWithFailures;
    case JobOutcome::Failed:
        break;
    }
    return RunExitCode::Failed;
}

namespace {

bool isOption(const std::string& arg) {
    return !arg.empty() && arg.front() == '-';
}

// The whole string must parse, and the value must lie in (0, 1]. "0.5" passes, while "0", "1.5"
// and "0.5x" fail; the !(value > 0) form also rejects a parsed NaN.
std::optional<double> pacingFactor(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value > 0) || value > 1)
        return std::nullopt;
    return value;
}

// Only an entire string of digits above 0 fits. "30s", "-5", "+5" and values too large for int
// give nullopt.
std::optional<int> positiveSeconds(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

RunOptionsResult runOptionsFromCommandLine(const std::vector<std::string>& args) {
    RunOptionsResult result;
    RunOptions& options = result.options;
    bool unattendedOptionSeen = false;
    bool simulator = false;
    // When --run-chain names no steps, every step in kChainOrder runs.
    options.steps.assign(std::begin(kChainOrder), std::end(kChainOrder));
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Example: in "--login-timeout --quit-when-done" the time-out has no value, so parsing
        // fails here instead of swallowing the next option.
        const bool hasValue = i + 1 < args.size() && !isOption(args[i + 1]);
        if (arg == "--run-chain") {
            options.runChain = true;
            if (hasValue) {
                const auto steps = parseChainSteps(args[++i]);
                if (!steps) {
                    result.error = "--run-chain: unknown step in \"" + args[i] +
                                   "\" (steps: sales-fetch, address-query, purchase-fetch, "
                                   "purchase-details, batch-ship)";
                    return result;
                }
                options.steps = *steps;
            }
        } else if (arg == "--quit-when-done") {
            // These options mean something only in a chain run; the flag lets the check after the
            // loop reject them without --run-chain.
            options.quitWhenDone = unattendedOptionSeen = true;
        } else if (arg == "--with-1688") {
            options.withWholesale = unattendedOptionSeen = true;
        } else if (arg == "--login-timeout") {
            const auto seconds = hasValue ? positiveSeconds(args[++i]) : std::nullopt;
            if (!seconds) {
                result.error = "--login-timeout needs a whole number of seconds above 0";
                return result;
            }
            options.loginTimeoutSeconds = *seconds;
            unattendedOptionSeen = true;
        } else if (arg == "--captcha-wait") {
            const auto seconds = hasValue ? positiveSeconds(args[++i]) : std::nullopt;
            if (!seconds) {
                result.error = "--captcha-wait needs a whole number of seconds above 0";
                return result;
            }
            options.captchaWaitSeconds = *seconds;
            unattendedOptionSeen = true;
        } else if (arg == "--sim-origin-base") {
            // This option is only noted here for the --pacing-scale check. Its value is not
            // consumed, and since it matches no option it is skipped on the next pass.
            simulator = true;
        } else if (arg == "--pacing-scale") {
            options.pacingScale = hasValue ? pacingFactor(args[++i]) : std::nullopt;
            if (!options.pacingScale) {
                result.error = "--pacing-scale needs a factor above 0 and at most 1";
                return result;
            }
        } else if (arg == "--sim-login") {
            const std::string value = hasValue ? args[++i] : std::string();
            const std::size_t colon = value.find(':');
            // A colon is required and may not come first, so the user part is never empty; the
            // password part may be.
            if (colon == std::string::npos || colon == 0) {
                result.error = "--sim-login needs USER:PASSWORD";
                return result;
            }
            options.simulatorLogin = value;
            unattendedOptionSeen = true;
        }
    }
    // These checks run after the loop, so the order of options on the line doesn't matter. At most
    // one of the two errors is reported, the first taking precedence.
    if (unattendedOptionSeen && !options.runChain)
        result.error =
            "--quit-when-done, --with-1688, --login-timeout, --captcha-wait and --sim-login need --run-chain";
    else if (options.pacingScale && !simulator)
        result.error = "--pacing-scale works against the simulator only (--sim-origin-base)";
    return result;
}

} // namespace dropship
