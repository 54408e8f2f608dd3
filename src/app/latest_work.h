#pragma once
// One thread of a window that runs the newest piece of work it is handed (a filter, a sort, a
// count over a whole list), so that the window's thread only hands work over and shows results.
// Work handed over while other work runs asks the running one to stop and waits its turn; work
// handed over before that turn came replaces it, since only the newest result is worth showing.
//
// The work posts its own result to the window (QMetaObject::invokeMethod with the window as the
// context): the owner's destructor stops and joins the thread before the window goes, so no result
// is posted to a window that is being destroyed.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace dropship {

class LatestWork {
  public:
    using Work = std::function<void(std::stop_token)>;

    LatestWork();
    ~LatestWork(); // stops the running work and waits for it
    LatestWork(const LatestWork&) = delete;
    LatestWork& operator=(const LatestWork&) = delete;

    void run(Work work);

  private:
    void loop(std::stop_token end);

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    Work m_next;                    // guarded by m_mutex
    std::stop_source m_runningStop; // guarded by m_mutex: the running work's
    std::jthread m_thread;          // last: it uses the members above
};

} // namespace dropship
