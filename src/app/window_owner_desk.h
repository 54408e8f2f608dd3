#pragma once
// The window as the desk a job hands a page to (see jobs/owner_desk.h). The job's calls are carried
// to the window's thread, where the page opens on the login tab with the bar above it, the window
// comes forward and the owner hears of it through the tray (or the title) and a sound. The bar's
// buttons answer the waiting job.

#include "guicall/gui_poster.h"
#include "jobs/owner_desk.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QWidget;

namespace dropship {

class DeskNotices;
class HandoffBar;

// The window's part, on its thread.
class HandoffPresenter : public QObject {
    Q_OBJECT
  public:
    struct Views {
        QWidget* window = nullptr;
        HandoffBar* bar = nullptr;
        DeskNotices* notices = nullptr;
        // Switches to the login tab and loads the address (GBK) there.
        std::function<void(const std::string& address)> openOnLoginTab;
        // The page on which the owner logs in (GBK).
        std::string logInPage;
    };
    HandoffPresenter(Views views, QObject* parent = nullptr);

    void askForCaptcha(const std::string& pageAddress, const std::string& orderNumber);
    void askForLogIn();
    void handBack();
    // The window in front of the owner: shown (also from the tray), not minimized, raised.
    void bringForward();

  private:
    Views m_views;
};

class WindowOwnerDesk : public OwnerDesk {
  public:
    // session reads the cookie store; it is called on the job's thread.
    WindowOwnerDesk(std::shared_ptr<GuiPoster> poster, HandoffPresenter* presenter,
                    std::function<SessionCookies()> session);

    void askForCaptcha(JobKind kind, const std::string& pageAddress, const std::string& orderNumber) override;
    void askForLogIn(JobKind kind) override;
    void handBack(JobKind kind) override;
    SessionCookies session() const override;

  private:
    std::shared_ptr<GuiPoster> m_poster;
    QPointer<HandoffPresenter> m_presenter; // read on the window's thread only
    std::function<SessionCookies()> m_session;
};

} // namespace dropship
