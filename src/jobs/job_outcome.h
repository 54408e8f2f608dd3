#pragma once
// How a run of a job ended, for whoever runs jobs one after another (the chain of a scheduled or
// command-line run) and for the activity log.

namespace dropship {

enum class JobOutcome {
    Done,             // ran to its end, and nothing it tried failed
    Stopped,          // its stop button, or the window closing
    LoginExpired,     // the marketplace or the wholesale site answered with its log-in page
    Captcha,          // the marketplace asked for a verification code
    Failed,           // an error ended it, or nothing it tried succeeded
    DoneWithFailures, // ran to its end, but some of what it tried failed (counted in its summary)
};

} // namespace dropship
