#pragma once
// The count of a job that works row by row (the address query, the purchase detail query): rows
// filled, rows left as they were and why, and whether requests that failed one after another have
// cut the run short. Its closing notice says the counts, and a run with failures never reads as a
// finished one.

#include <string>
#include <string_view>

namespace dropship {

class JobContext;

class RowTally {
  public:
    // Requests that failed one after another before the run gives up: the site or the network is
    // down, and every further row would wait for a time-out of its own.
    static constexpr int kFailedRequestsBeforeGivingUp = 3;

    void filled();
    // A row left as it was; line goes to the activity log as a failure (UTF-8). requestFailed:
    // no whole answer came (a network failure, an error status), as against a page without the data.
    void failed(JobContext& job, std::string line, bool requestFailed);
    bool givingUp() const { return m_failedRequestsInARow >= kFailedRequestsBeforeGivingUp; }
    int filledRows() const { return m_filled; }
    int failedRows() const { return m_failed; }

    // Sets the job's outcome (failed when rows failed and none was filled, done with failures when
    // some were) and gives the closing notice (GBK): finishedText and the count of filled rows when
    // nothing failed, otherwise the counts and the first failure.
    std::string closingNotice(JobContext& job, std::string_view finishedUtf8) const;

  private:
    int m_filled = 0;
    int m_failed = 0;
    int m_failedRequestsInARow = 0;
};

} // namespace dropship
