#pragma once
// The owner at the desk, as a test plays them: every request is recorded, and the test's script
// acts when the job asks (on the job's thread) or whenever it likes through answers(). The session
// is what the test's function says it is.

#include "jobs/owner_desk.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace dropship::test {

class ScriptedOwnerDesk : public OwnerDesk {
  public:
    struct Request {
        enum class Kind { Captcha, LogIn, HandBack };
        Kind kind;
        std::string address; // captcha: the page handed over
        std::string order;   // captcha: its order number
        bool operator==(const Request&) const = default;
    };

    void askForCaptcha(JobKind, const std::string& pageAddress, const std::string& orderNumber) override {
        record({Request::Kind::Captcha, pageAddress, orderNumber});
        if (onCaptcha)
            onCaptcha(orderNumber);
    }
    void askForLogIn(JobKind) override {
        record({Request::Kind::LogIn, {}, {}});
        if (onLogIn)
            onLogIn();
    }
    void handBack(JobKind) override { record({Request::Kind::HandBack, {}, {}}); }
    SessionCookies session() const override { return readSession ? readSession() : SessionCookies{}; }

    std::vector<Request> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    int count(Request::Kind kind) const {
        int n = 0;
        for (const Request& request : requests())
            n += request.kind == kind;
        return n;
    }

    // Set before the job starts.
    std::function<void(const std::string& order)> onCaptcha;
    std::function<void()> onLogIn;
    std::function<SessionCookies()> readSession;

  private:
    void record(Request request) {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(request));
    }

    mutable std::mutex m_mutex;
    std::vector<Request> m_requests; // guarded by m_mutex
};

} // namespace dropship::test
