/*
 * Sends notices to the owner through a tray icon when useTray is set, or else through the window's
 * title and a status-bar label. tell() keeps the last notice, askFor() keeps a waiting notice that
 * takes precedence over it, and handled() clears that waiting notice. Each of them ends in
 * showInWindow(), which works out the title and the label again from those two fields. Without a
 * tray there is no icon or menu, so each tray step checks m_tray first.
 */
#include "app/desk_notices.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWidget>

namespace dropship {

namespace {

const QString kTrayTitle = QStringLiteral("淘宝代发货助手");

} // namespace

// The window's title is read once, here, so the titles that showInWindow later sets never become
// its base; the label belongs to the status bar as its parent.
DeskNotices::DeskNotices(QWidget* window, QStatusBar* statusBar, bool useTray, QObject* parent)
    : QObject(parent), m_window(window), m_title(window->windowTitle()), m_label(new QLabel(statusBar)) {
    m_label->setObjectName(QStringLiteral("deskNoticeLabel"));
    statusBar->addWidget(m_label);
    if (!useTray)
        return;
    m_tray = new QSystemTrayIcon(this);
    m_tray->setObjectName(QStringLiteral("trayIcon"));
    QIcon icon = window->windowIcon();
    if (icon.isNull())
        icon = window->style()->standardIcon(QStyle::SP_ComputerIcon);
    m_tray->setIcon(icon);
    m_tray->setToolTip(kTrayTitle);
    // Made without a parent, so the destructor deletes it; without a tray it stays null and that
    // delete does nothing.
    m_trayMenu = new QMenu;
    m_trayMenu->setObjectName(QStringLiteral("trayMenu"));
    QAction* show = m_trayMenu->addAction(QStringLiteral("显示窗口"));
    show->setObjectName(QStringLiteral("显示窗口"));
    QAction* quit = m_trayMenu->addAction(QStringLiteral("退出"));
    quit->setObjectName(QStringLiteral("退出"));
    m_tray->setContextMenu(m_trayMenu);
    connect(show, &QAction::triggered, this, &DeskNotices::showWindowRequested);
    connect(quit, &QAction::triggered, this, &DeskNotices::quitRequested);
    // Only a single click or a double click on the icon asks for the window; other activations,
    // such as opening the context menu, do not.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit showWindowRequested();
    });
    connect(m_tray, &QSystemTrayIcon::messageClicked, this, &DeskNotices::showWindowRequested);
    m_tray->show();
}

DeskNotices::~DeskNotices() {
    delete m_trayMenu; // a context menu is not owned by its icon
}

void DeskNotices::tell(const QString& text) {
    m_told = text;
    if (m_tray)
        m_tray->showMessage(kTrayTitle, text, QSystemTrayIcon::Information);
    showInWindow();
}

void DeskNotices::askFor(const QString& text) {
    m_waiting = text;
    if (m_tray)
        m_tray->showMessage(kTrayTitle, text, QSystemTrayIcon::Warning);
    QApplication::beep();
    showInWindow();
}

void DeskNotices::handled() {
    m_waiting.clear();
    showInWindow();
}

void DeskNotices::setNextRun(const QString& text) {
    if (m_tray)
        m_tray->setToolTip(text.isEmpty() ? kTrayTitle : kTrayTitle + QLatin1Char('\n') + text);
}

QString DeskNotices::currentNotice() const {
    // A waiting notice wins over the last one told. For example, tell("A") followed by askFor("B")
    // gives 【请处理】B, and after handled() this gives A again.
    return m_waiting.isEmpty() ? m_told : QStringLiteral("【请处理】") + m_waiting;
}

void DeskNotices::showInWindow() {
    // With a tray the messages are there; the window's title stays its own, except while the owner
    // is waited for, which the title tells whatever the desktop offers.
    const QString notice = m_tray && m_waiting.isEmpty() ? QString() : currentNotice();
    // The QPointer turns null if the window is destroyed; the title is then skipped, but the label
    // is still updated.
    if (m_window)
        m_window->setWindowTitle(notice.isEmpty() ? m_title : notice + QStringLiteral(" - ") + m_title);
    m_label->setText(currentNotice());
}

} // namespace dropship
