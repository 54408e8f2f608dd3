#pragma once
// Two texts the window keeps current for a job that must read them as they stand at each use, not
// as they stood when it started (the purchase tab's date boxes for the 1688 list). Written on the
// window's thread, read from the job's.

#include <mutex>
#include <string>
#include <utility>

namespace dropship {

class LiveTextPair {
  public:
    void set(std::string first, std::string second) {
        std::lock_guard lock(m_mutex);
        m_texts = {std::move(first), std::move(second)};
    }
    void setFirst(std::string text) {
        std::lock_guard lock(m_mutex);
        m_texts.first = std::move(text);
    }
    void setSecond(std::string text) {
        std::lock_guard lock(m_mutex);
        m_texts.second = std::move(text);
    }
    std::pair<std::string, std::string> get() const {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }

  private:
    mutable std::mutex m_mutex;
    std::pair<std::string, std::string> m_texts; // guarded by m_mutex
};

} // namespace dropship
