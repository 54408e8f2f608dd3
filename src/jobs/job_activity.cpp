#include "jobs/job_activity.h"

namespace dropship {

void CollectingActivity::progress(JobKind kind, std::string utf8Text) {
    std::lock_guard lock(m_mutex);
    m_progress[static_cast<int>(kind)] = std::move(utf8Text);
}

void CollectingActivity::activity(JobKind kind, std::string utf8Line) {
    std::lock_guard lock(m_mutex);
    m_lines.push_back({kind, std::move(utf8Line), std::chrono::system_clock::now()});
}

std::string CollectingActivity::lastProgress(JobKind kind) const {
    std::lock_guard lock(m_mutex);
    return m_progress[static_cast<int>(kind)];
}

std::vector<CollectingActivity::Line> CollectingActivity::activityLines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

std::vector<CollectingActivity::Line> CollectingActivity::activityLinesFrom(std::size_t first) const {
    std::lock_guard lock(m_mutex);
    if (first >= m_lines.size())
        return {};
    return {m_lines.begin() + static_cast<std::ptrdiff_t>(first), m_lines.end()};
}

} // namespace dropship
