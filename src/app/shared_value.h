#pragma once
// A value the window's thread sets (the browsers once they have started, the window's save) and a
// job's thread reads. A job routine holds the holder by a shared pointer, not the application it
// came from, so it never reads the application from its thread and may outlive it.

#include <mutex>
#include <utility>

namespace dropship {

template <class T> class SharedValue {
  public:
    void set(T value) {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }
    T get() const {
        std::lock_guard lock(m_mutex);
        return m_value;
    }

  private:
    mutable std::mutex m_mutex;
    T m_value{}; // guarded by m_mutex
};

} // namespace dropship
