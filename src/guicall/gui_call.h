#pragma once
// How a job thread asks the GUI thread for something and waits for the answer.
//
// callOnGuiThread(poster, work, stop, timeout) runs work() on the poster's context thread and
// returns its result to the calling thread; callOnGuiThreadAsync does the same for work that
// answers later (a page script's callback, a box being closed) through the GuiReply it is given.
// The GUI thread never blocks and runs no nested event loop: only the caller waits. The caller gets
// std::nullopt (false for work without a result) at once when stop is requested, when the time-out
// has passed, or when the context is destroyed before the work has answered. Work that has not begun
// when the caller gives up never runs; work that has begun finishes, and its late answer is dropped.
// An irreversible step should still check the stop token itself, on the GUI thread, just before it
// acts.
//
// Never call it inside a JobGate effect (JobGate::run): a stop button waits on the GUI thread for
// the effect to finish, while the effect would wait for the GUI thread; both would sit out the
// time-out. Make the GUI call first, then write its result through the gate.
//
// Called on the context's own thread, the work runs at once and only an answer it gives at once is
// returned (that thread cannot wait for itself).

#include "clock/clock.h"
#include "guicall/gui_poster.h"

#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>

namespace dropship {

// The time-out of a call that waits for its answer or its stop only (a box the user must close).
inline constexpr Clock::Duration kNoTimeout = Clock::Duration::max();

namespace guicall_detail {

// What the waiting thread and the context's thread share of one call.
class CallState {
  public:
    // Whether the caller still waits for an answer.
    bool wanted() const;
    // Marks the call finished without an answer (the work was dropped) and wakes the caller.
    void drop();
    // The caller's side: waits for the answer, the stop or the time-out; whether an answer came.
    // Afterwards the call is given up: answers no longer count.
    bool await(std::stop_token stop, Clock::Duration timeout, Clock& clock);
    // The caller's side on the context's thread: whether an answer came already; gives the call up.
    bool giveUp();

  protected:
    // Runs store under the lock unless the call has finished or was given up; wakes the caller.
    template <class Store> void answer(Store&& store) {
        {
            std::lock_guard lock(m_mutex);
            if (m_finished || m_givenUp)
                return;
            store();
            m_answered = true;
            m_finished = true;
        }
        m_wake.request_stop();
    }

  private:
    mutable std::mutex m_mutex;
    std::stop_source m_wake; // requested when the call finishes or the caller's stop comes
    bool m_finished = false; // guarded by m_mutex
    bool m_answered = false; // guarded by m_mutex
    bool m_givenUp = false;  // guarded by m_mutex
};

template <class T> class Result : public CallState {
  public:
    void set(T value) {
        answer([&] { m_value.emplace(std::move(value)); });
    }
    // Only after await() or giveUp() returned true: no answer can come any more.
    std::optional<T> take() { return std::move(m_value); }

  private:
    std::optional<T> m_value; // written under the state's lock, read by the caller once finished
};

} // namespace guicall_detail

// The answer channel handed to asynchronous work. Copies share one call; once the last copy is
// destroyed without an answer (work dropped with its context, a callback never called), the
// caller stops waiting at once.
template <class T> class GuiReply {
  public:
    explicit GuiReply(std::shared_ptr<guicall_detail::Result<T>> state)
        : m_guard(std::make_shared<Guard>(std::move(state))) {}

    // Gives the answer; a second answer, or one after the caller gave up, is dropped.
    void operator()(T value) const { m_guard->state->set(std::move(value)); }
    // Whether the caller still waits: long work may end early when it does not.
    bool wanted() const { return m_guard->state->wanted(); }

  private:
    struct Guard {
        explicit Guard(std::shared_ptr<guicall_detail::Result<T>> s) : state(std::move(s)) {}
        ~Guard() { state->drop(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        std::shared_ptr<guicall_detail::Result<T>> state;
    };
    std::shared_ptr<Guard> m_guard;
};

// Runs work(GuiReply<T>) on the context's thread and waits for the answer it gives through the
// reply (see the top of this file).
template <class T, class Work>
std::optional<T> callOnGuiThreadAsync(GuiPoster& poster, Work work, std::stop_token stop,
                                      Clock::Duration timeout, Clock& clock = systemClock()) {
    if (stop.stop_requested())
        return std::nullopt;
    auto state = std::make_shared<guicall_detail::Result<T>>();
    if (poster.onContextThread()) {
        work(GuiReply<T>(state));
        return state->giveUp() ? state->take() : std::nullopt;
    }
    // The reply lives only in the queued call, so that dropping the call wakes the caller.
    const bool posted = poster.post([reply = GuiReply<T>(state), work = std::move(work), stop]() mutable {
        if (stop.stop_requested() || !reply.wanted())
            return;
        work(std::move(reply));
    });
    if (!posted)
        return std::nullopt;
    return state->await(stop, timeout, clock) ? state->take() : std::nullopt;
}

// What callOnGuiThread returns for work of result R: the result, or false/true for void work.
template <class R> using GuiCallResult = std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;

// Runs work() on the context's thread and returns its result (see the top of this file).
template <class Work>
GuiCallResult<std::invoke_result_t<Work&>> callOnGuiThread(GuiPoster& poster, Work work, std::stop_token stop,
                                                           Clock::Duration timeout,
                                                           Clock& clock = systemClock()) {
    using R = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<R>) {
        return callOnGuiThreadAsync<std::monostate>(
                   poster,
                   [work = std::move(work)](GuiReply<std::monostate> reply) mutable {
                       work();
                       reply(std::monostate{});
                   },
                   std::move(stop), timeout, clock)
            .has_value();
    } else {
        return callOnGuiThreadAsync<R>(
            poster, [work = std::move(work)](GuiReply<R> reply) mutable { reply(work()); }, std::move(stop),
            timeout, clock);
    }
}

} // namespace dropship
