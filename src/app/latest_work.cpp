/*
 * Runs handed-over work on one thread of its own. run() replaces any work still waiting and asks
 * the running work to stop. loop takes the newest work under the lock and runs it outside the lock
 * with a stop token of its own.
 */
#include "app/latest_work.h"

namespace dropship {

LatestWork::LatestWork() : m_thread([this](std::stop_token end) { loop(std::move(end)); }) {}

// m_next is cleared first: once the thread's stop is requested, the wait then finds no work and
// returns false, so loop ends instead of starting the waiting work.
LatestWork::~LatestWork() {
    {
        std::lock_guard lock(m_mutex);
        m_runningStop.request_stop();
        m_next = nullptr;
    }
    m_thread.request_stop();
    m_wake.notify_all();
    m_thread.join();
}

void LatestWork::run(Work work) {
    {
        std::lock_guard lock(m_mutex);
        m_next = std::move(work);
        m_runningStop.request_stop();
    }
    m_wake.notify_all();
}

void LatestWork::loop(std::stop_token end) {
    for (;;) {
        Work work;
        std::stop_token stop;
        {
            std::unique_lock lock(m_mutex);
            if (!m_wake.wait(lock, end, [this] { return static_cast<bool>(m_next); }))
                return;
            work = std::move(m_next);
            m_next = nullptr;
            // A new source is needed each time, since the one run() stopped stays stopped and
            // would stop the next work at once.
            m_runningStop = std::stop_source();
            stop = m_runningStop.get_token();
        }
        work(stop);
    }
}

} // namespace dropship
