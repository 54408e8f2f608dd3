/*
 * Carries a job's hand-off requests to the window. WindowOwnerDesk is called on the job's thread
 * and posts each call to the window's thread. There HandoffPresenter brings the window forward,
 * opens the page on the login tab, shows the bar and notifies the owner; handBack hides the bar
 * and marks the notice handled.
 */
#include "app/window_owner_desk.h"

#include "app/desk_notices.h"
#include "app/handoff_bar.h"
#include "text/gbk.h"

#include <QWidget>

namespace dropship {

HandoffPresenter::HandoffPresenter(Views views, QObject* parent)
    : QObject(parent), m_views(std::move(views)) {}

void HandoffPresenter::bringForward() {
    QWidget* window = m_views.window;
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

void HandoffPresenter::askForCaptcha(const std::string& pageAddress, const std::string& orderNumber) {
    const QString order = QString::fromStdString(gbkToUtf8(orderNumber));
    bringForward();
    m_views.openOnLoginTab(pageAddress);
    m_views.bar->showCaptcha(order);
    m_views.notices->askFor(QStringLiteral("出现验证码：订单 %1 等待验证，验证后自动继续发货").arg(order));
}

void HandoffPresenter::askForLogIn() {
    bringForward();
    m_views.openOnLoginTab(m_views.logInPage);
    m_views.bar->showLogIn();
    m_views.notices->askFor(HandoffBar::logInText());
}

void HandoffPresenter::handBack() {
    m_views.bar->setVisible(false);
    m_views.notices->handled();
}

WindowOwnerDesk::WindowOwnerDesk(std::shared_ptr<GuiPoster> poster, HandoffPresenter* presenter,
                                 std::function<SessionCookies()> session)
    : m_poster(std::move(poster)), m_presenter(presenter), m_session(std::move(session)) {}

void WindowOwnerDesk::askForCaptcha(JobKind, const std::string& pageAddress, const std::string& orderNumber) {
    // The strings are captured by value because the post runs later on another thread; the
    // QPointer check drops the call once the presenter has been destroyed.
    m_poster->post([this, pageAddress, orderNumber] {
        if (m_presenter)
            m_presenter->askForCaptcha(pageAddress, orderNumber);
    });
}

void WindowOwnerDesk::askForLogIn(JobKind) {
    m_poster->post([this] {
        if (m_presenter)
            m_presenter->askForLogIn();
    });
}

void WindowOwnerDesk::handBack(JobKind) {
    m_poster->post([this] {
        if (m_presenter)
            m_presenter->handBack();
    });
}

SessionCookies WindowOwnerDesk::session() const {
    // Without a session function an empty cookie set is returned; otherwise the function runs on
    // the caller's thread.
    return m_session ? m_session() : SessionCookies{};
}

} // namespace dropship
