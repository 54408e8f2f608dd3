#pragma once
// Where a job tells what it is doing (progress: one line that replaces the last) and what it did
// (activity: lines that add up to the run's log). The window shows them; tests read them. Texts are
// UTF-8: they are the program's own words for the user, with cell texts converted where they
// appear. Calls come from job threads and must be cheap: a sink only stores, it never waits.

#include "jobs/job_kind.h"

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dropship {

// What a batch shipping run came to, for the notice at the end of an unattended run.
struct ShippingTally {
    int shipped = 0;
    int failed = 0;
    int unconfirmed = 0;        // pressed, not seen shipped yet: held back until the page shows it
    int waitingForWaybills = 0; // orders no purchase with a waybill number pairs with yet
    int held = 0;               // pairs the checks before submission held: nothing submitted for them
    bool operator==(const ShippingTally&) const = default;
};

class JobActivity {
  public:
    virtual ~JobActivity() = default;
    virtual void progress(JobKind kind, std::string utf8Text) = 0;
    // The same with how far a job that walks a list has got: done of total (orders, rows). A
    // later text without a count keeps the count.
    virtual void progress(JobKind kind, std::string utf8Text, int done, int total) {
        static_cast<void>(done);
        static_cast<void>(total);
        progress(kind, std::move(utf8Text));
    }
    virtual void activity(JobKind kind, std::string utf8Line) = 0;
    // Told once at the end of a batch shipping run, however it ended.
    virtual void shippingTally(const ShippingTally&) {}
};

// Keeps everything it is told, for whoever reads it later.
class CollectingActivity : public JobActivity {
  public:
    struct Line {
        JobKind kind;
        std::string text;
        // When it was told, to a few milliseconds: the coarse clock costs a job that tells a line
        // for every row a sixth of the precise one's cost.
        std::chrono::system_clock::time_point time;
        bool byOwner = false; // a command of the owner's (kind means nothing then), not a job's line
    };
    void progress(JobKind kind, std::string utf8Text) override;
    void progress(JobKind kind, std::string utf8Text, int done, int total) override;
    void activity(JobKind kind, std::string utf8Line) override;
    void shippingTally(const ShippingTally& tally) override;
    // A line of what the owner did by hand (deleted, cleared, undid, marked, imported, exported), so
    // that the log tells the whole day.
    void command(std::string utf8Line);

    std::string lastProgress(JobKind kind) const;
    // The last batch run's tally since forgetShippingTally(); none when no run told one.
    std::optional<ShippingTally> lastShippingTally() const;
    void forgetShippingTally();
    struct Progress {
        std::string text;
        int done = 0;
        int total = 0;              // 0: no count told
        bool textWithCount = false; // the text came with the count (it tells the same)
    };
    Progress lastProgressWithCount(JobKind kind) const;
    std::vector<Line> activityLines() const;
    // The lines from the given position on (for a reader that keeps its place).
    std::vector<Line> activityLinesFrom(std::size_t first) const;

  private:
    mutable std::mutex m_mutex;
    Progress m_progress[kJobKindCount];   // guarded by m_mutex
    std::vector<Line> m_lines;            // guarded by m_mutex
    std::optional<ShippingTally> m_tally; // guarded by m_mutex
};

} // namespace dropship
