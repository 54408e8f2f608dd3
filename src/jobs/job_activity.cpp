/*
 * Stores everything jobs tell under one mutex: the latest progress of each job kind, a growing
 * list of timestamped lines, and the last shipping tally. Each reader gets a copy taken under the
 * lock, so readers never hold the lock while they use it.
 */
#include "jobs/job_activity.h"

#include <time.h>

namespace dropship {
namespace {

// The time of a line: the coarse clock, a few milliseconds' resolution for lines shown to the
// second (measured here: about 10 ns a call against 50-60 ns for the precise clock).
std::chrono::system_clock::time_point lineTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    // Seconds and nanoseconds are summed, then cast to the system clock's own duration, truncating
    // anything finer than its tick.
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
}

} // namespace

void CollectingActivity::progress(JobKind kind, std::string utf8Text) {
    std::lock_guard lock(m_mutex);
    // The JobKind value indexes the array, so the enum's values must stay in 0 to kJobKindCount -
    // 1.
    Progress& progress = m_progress[static_cast<int>(kind)];
    progress.text = std::move(utf8Text);
    // A text without a count keeps done and total, so the window still shows the last count beside
    // the new text.
    progress.textWithCount = false;
    if (progress.text.empty()) // a new run: the last run's count is not this run's
        progress.done = progress.total = 0;
}

void CollectingActivity::progress(JobKind kind, std::string utf8Text, int done, int total) {
    std::lock_guard lock(m_mutex);
    // A counted text replaces the whole entry, count included.
    m_progress[static_cast<int>(kind)] = Progress{std::move(utf8Text), done, total, true};
}

void CollectingActivity::activity(JobKind kind, std::string utf8Line) {
    // The time is read before locking, so the clock call is not made while other threads wait on
    // the lock.
    const auto time = lineTime();
    std::lock_guard lock(m_mutex);
    m_lines.push_back({kind, std::move(utf8Line), time});
}

void CollectingActivity::shippingTally(const ShippingTally& tally) {
    std::lock_guard lock(m_mutex);
    m_tally = tally;
}

std::optional<ShippingTally> CollectingActivity::lastShippingTally() const {
    std::lock_guard lock(m_mutex);
    return m_tally;
}

void CollectingActivity::forgetShippingTally() {
    std::lock_guard lock(m_mutex);
    m_tally.reset();
}

void CollectingActivity::command(std::string utf8Line) {
    const auto time = lineTime();
    std::lock_guard lock(m_mutex);
    // Owner commands are stored with the SalesFetch kind and byOwner set; readers must test
    // byOwner before trusting kind.
    m_lines.push_back({JobKind::SalesFetch, std::move(utf8Line), time, true});
}

std::string CollectingActivity::lastProgress(JobKind kind) const {
    std::lock_guard lock(m_mutex);
    return m_progress[static_cast<int>(kind)].text;
}

CollectingActivity::Progress CollectingActivity::lastProgressWithCount(JobKind kind) const {
    std::lock_guard lock(m_mutex);
    return m_progress[static_cast<int>(kind)];
}

std::vector<CollectingActivity::Line> CollectingActivity::activityLines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

std::vector<CollectingActivity::Line> CollectingActivity::activityLinesFrom(std::size_t first) const {
    std::lock_guard lock(m_mutex);
    // A position at or past the end gives nothing, so a reader that has read every line gets an
    // empty list.
    if (first >= m_lines.size())
        return {};
    return {m_lines.begin() + static_cast<std::ptrdiff_t>(first), m_lines.end()};
}

} // namespace dropship
