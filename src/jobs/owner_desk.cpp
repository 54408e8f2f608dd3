/*
 * Passes the owner's button presses to a waiting job: answer stores the press and, when a job
 * waits, requests stop on its wake-up source to cut the pacer wait short.
 */
#include "jobs/owner_desk.h"

#include "jobs/job_services.h"

#include <utility>

namespace dropship {

void OwnerAnswers::answer(Answer answer) {
    std::lock_guard lock(m_mutex);
    m_pending = answer;
    if (m_waking)
        m_waking->request_stop();
}

OwnerAnswers::Answer OwnerAnswers::wait(Pacer& pacer, std::chrono::milliseconds duration,
                                        std::stop_token stop) {
    std::stop_source waking;
    {
        std::lock_guard lock(m_mutex);
        if (m_pending != Answer::None)
            return std::exchange(m_pending, Answer::None);
        m_waking = &waking;
    }
    {
        // A stop of the job wakes the wait too; the callback goes before the source it names.
        const std::stop_callback onStop(stop, [&waking] { waking.request_stop(); });
        pacer.wait(duration, waking.get_token());
    }
    std::lock_guard lock(m_mutex);
    // Cleared under the lock before waking goes out of scope, so a later answer only sets
    // m_pending.
    m_waking = nullptr;
    return std::exchange(m_pending, Answer::None);
}

void OwnerAnswers::clear() {
    std::lock_guard lock(m_mutex);
    m_pending = Answer::None;
}

} // namespace dropship
