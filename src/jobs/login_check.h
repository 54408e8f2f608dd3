#pragma once
// The end of a run at an answer that is a site's log-in page: the session has expired, so every
// further request would get the same page. The row being worked on stays as it was.

#include <string>

namespace dropship {

class JobContext;

// What the user is told (GBK).
const std::string& sessionEndedNotice();

// The job met the log-in page. With an owner to hand over to and a log-in wait (a chain's run), the
// login tab comes forward with its bar and the job waits, looking at the session every few seconds,
// until a new one is there (the account cookie "_nk_" present and the session's cookies changed):
// true, and the job asks again where it stopped. False at once without a desk or a wait, and when
// the wait runs out or the job is stopped: the caller then ends as before.
bool awaitNewLogIn(JobContext& job);

// Ends the run as LoginExpired: an activity line, the notice instead of the job's closing one,
// and the start button enabled. The caller returns without another request or write.
void endAtLoginPage(JobContext& job);

} // namespace dropship
