#pragma once
// How many shipping attempts the process has made, over every batch run: every eleventh one pauses
// first, so that the marketplace does not see a burst of consign pages. Never reset.

#include <atomic>

namespace dropship {

class ConsignAttemptCount {
  public:
    // The number of this attempt, counting from 1.
    long long raise() { return ++m_count; }
    long long value() const { return m_count; }

  private:
    std::atomic<long long> m_count{0};
};

} // namespace dropship
