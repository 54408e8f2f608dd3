#pragma once
// The person at the desk, as a job reaches them when the marketplace wants a person: a verification
// code on an order's consign page, or a new log-in after the site ended the session. The job hands
// the page over through the desk and waits for the owner, looking again by itself now and then, and
// carries on where it stopped once the owner is done. The window implements the desk (the page on
// the login tab with a bar above it, a tray notice and a sound); tests supply their own.

#include "jobs/job_kind.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

namespace dropship {

class Clock;
class Pacer;

// What the cookie store holds of the marketplace session: the account (GBK, from "_nk_"; empty
// when there is none) and the text of all its cookies, which a new log-in changes.
struct SessionCookies {
    std::string account;
    std::string cookies;
};

// How long a job waits for the owner. Unset: it does not wait, and ends as it would without a desk.
struct HandoffLimits {
    // As long as the owner takes: an attended run, whose owner can end it or stop the job.
    static constexpr std::chrono::milliseconds kUntilAnswered = std::chrono::milliseconds::max();

    std::optional<std::chrono::milliseconds> captchaWait;
    std::optional<std::chrono::milliseconds> loginWait;
    // How often the job looks again by itself (the consign page, the session), on the job's pacing.
    std::chrono::milliseconds lookInterval{5000};
    // The clock the waits are measured on; null: the machine's.
    Clock* clock = nullptr;
};

// The owner's answers from the bar's buttons, waiting for the job that asked. Thread-safe.
class OwnerAnswers {
  public:
    enum class Answer { None, LookNow, EndRun };

    // The owner pressed a button: wakes the waiting job at once (or the next one to wait).
    void answer(Answer answer);
    // Waits the time on the pacer, cut short by an answer or a stop; the answer (None when the time
    // passed or the job was stopped). An answer given before the wait is taken at once.
    Answer wait(Pacer& pacer, std::chrono::milliseconds duration, std::stop_token stop);
    // Forgets an answer given while nobody asked.
    void clear();

  private:
    std::mutex m_mutex;
    Answer m_pending = Answer::None;      // guarded by m_mutex
    std::stop_source* m_waking = nullptr; // guarded by m_mutex; the waiting job's wake-up
};

class OwnerDesk {
  public:
    virtual ~OwnerDesk() = default;

    // Each returns at once; the window does its part on its own thread. Texts are GBK.
    // The consign page (address) of the order asks for a verification code: show it to the owner
    // with the bar, bring the window forward, tell them through the tray and a sound.
    virtual void askForCaptcha(JobKind kind, const std::string& pageAddress,
                               const std::string& orderNumber) = 0;
    // The session ended: the login tab forward with its bar, the tray tells the owner.
    virtual void askForLogIn(JobKind kind) = 0;
    // The owner's part is over (done, or the wait ended): the bar goes.
    virtual void handBack(JobKind kind) = 0;
    // The session as the cookie store holds it now; callable from any thread.
    virtual SessionCookies session() const = 0;

    OwnerAnswers& answers() { return m_answers; }

  private:
    OwnerAnswers m_answers;
};

} // namespace dropship
