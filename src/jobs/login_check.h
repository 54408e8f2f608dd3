#pragma once
// The end of a run at an answer that is a site's log-in page: the session has expired, so every
// further request would get the same page. The row being worked on stays as it was.

#include <string>

namespace dropship {

class JobContext;

// What the user is told (GBK).
const std::string& sessionEndedNotice();

// Ends the run as LoginExpired: an activity line, the notice instead of the job's closing one,
// and the start button enabled. The caller returns without another request or write.
void endAtLoginPage(JobContext& job);

} // namespace dropship
