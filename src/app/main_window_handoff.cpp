// The owner's part in the window: the bar over the login tab's page while a job waits for them (a
// verification code, a log-in), the notices that reach them through the tray or the title, and
// the question whether to go on in the tray when the window is closed with the schedule on.

#include "app/chain_schedule.h"
#include "app/desk_notices.h"
#include "app/handoff_bar.h"
#include "app/job_controller.h"
#include "app/main_window.h"
#include "app/window_owner_desk.h"
#include "purchases/account_name.h"
#include "web/cookie_ops.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QWebEngineView>

namespace dropship {

void MainWindow::wireHandoff() {
    m_handoffBar = new HandoffBar(this);
    if (auto* tab = qobject_cast<QBoxLayout*>(m_ui.loginBrowser->parentWidget()->layout()))
        tab->insertWidget(tab->indexOf(m_ui.loginBrowser), m_handoffBar);
    m_deskNotices = new DeskNotices(
        this, m_ui.statusBar, config().useTray.value_or(QSystemTrayIcon::isSystemTrayAvailable()), this);
    connect(m_deskNotices, &DeskNotices::showWindowRequested, this,
            [this] { m_handoffPresenter->bringForward(); });
    connect(m_deskNotices, &DeskNotices::quitRequested, this, &MainWindow::quitFromTray);

    HandoffPresenter::Views views;
    views.window = this;
    views.bar = m_handoffBar;
    views.notices = m_deskNotices;
    views.openOnLoginTab = [this](const std::string& address) { openOnLoginTab(address); };
    views.logInPage =
        config().endpoints.sellerWorkbench + "/seller_admin.htm?spm=a1z02.1.1997525073.1.u1CG8T";
    m_handoffPresenter = new HandoffPresenter(std::move(views), this);
    // Read on the job's thread: the store is shared, and held by the client as long as a job runs.
    const std::shared_ptr<HttpClient> http = m_app.http();
    const std::shared_ptr<const CookieStore> cookies(http, &m_app.cookies());
    const std::string domain = config().endpoints.cookieDomain;
    m_ownerDesk = std::make_shared<WindowOwnerDesk>(m_poster, m_handoffPresenter, [cookies, domain] {
        const std::string text = readCookies(*cookies, domain);
        return SessionCookies{accountNameFromCookies(text), text};
    });
    m_jobs->setOwnerDesk(m_ownerDesk);
    connect(m_handoffBar, &HandoffBar::verificationDone, this,
            [this] { m_ownerDesk->answers().answer(OwnerAnswers::Answer::LookNow); });
    connect(m_handoffBar, &HandoffBar::shippingEnded, this,
            [this] { m_ownerDesk->answers().answer(OwnerAnswers::Answer::EndRun); });
    showNextRun(); // the tray's tooltip
}

bool MainWindow::askToKeepRunningInTray() {
    if (m_quitting || m_unattended || !m_schedule->isEnabled() || !m_deskNotices->hasTray())
        return false;
    // Not a box of its own event loop: the close waits, and the answer closes or hides the window.
    auto* box = findChild<QMessageBox*>(QStringLiteral("keepInTrayBox"));
    if (!box) {
        box = new QMessageBox(QMessageBox::Question, QStringLiteral("定时自动运行"),
                              QStringLiteral("定时自动运行已开启。关闭窗口后是否在托盘中继续运行？"),
                              QMessageBox::NoButton, this);
        box->setObjectName(QStringLiteral("keepInTrayBox"));
        box->addButton(QStringLiteral("在托盘中继续运行"), QMessageBox::YesRole)
            ->setObjectName(QStringLiteral("keepRunning"));
        box->addButton(QStringLiteral("退出程序"), QMessageBox::NoRole)
            ->setObjectName(QStringLiteral("quitProgram"));
        box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole)
            ->setObjectName(QStringLiteral("cancelClose"));
        connect(box, &QMessageBox::finished, this, [this, box] {
            const QString choice = box->clickedButton() ? box->clickedButton()->objectName() : QString();
            box->deleteLater();
            if (choice == QStringLiteral("keepRunning")) {
                hide();
                m_deskNotices->tell(QStringLiteral("程序在托盘中继续定时自动运行"));
            } else if (choice == QStringLiteral("quitProgram")) {
                quitFromTray();
            }
        });
    }
    box->open();
    return true;
}

void MainWindow::quitFromTray() {
    m_quitting = true;
    const bool inTray = isHidden();
    close();
    // A window hidden in the tray is not the last one to be closed: the application is told.
    if (inTray)
        QCoreApplication::quit();
}

} // namespace dropship
