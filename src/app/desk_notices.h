#pragma once
// Notices that reach the owner away from the window: through the tray icon where the desktop offers
// a tray (a message, and the schedule's next run in the icon's tooltip), otherwise in the window's
// title and a label of the status bar. A notice that waits for the owner (a verification code, a
// log-in) stays in front until the owner's part is over, and comes with a sound.

#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QMenu;
class QStatusBar;
class QSystemTrayIcon;
class QWidget;

namespace dropship {

class DeskNotices : public QObject {
    Q_OBJECT
  public:
    // useTray: whether the desktop offers a tray (QSystemTrayIcon::isSystemTrayAvailable(), or a
    // test's choice). The window and the status bar must outlive this.
    DeskNotices(QWidget* window, QStatusBar* statusBar, bool useTray, QObject* parent = nullptr);
    ~DeskNotices() override;

    bool hasTray() const { return m_tray != nullptr; }
    QSystemTrayIcon* trayIcon() const { return m_tray; }

    // Something the owner should know (the end of a run with its counts).
    void tell(const QString& text);
    // Something that waits for the owner, with a sound; it stays until handled().
    void askFor(const QString& text);
    void handled();
    // The schedule's next run ("下次自动运行：..."), empty when the schedule is off.
    void setNextRun(const QString& text);

    // What the window shows now in place of a tray: its title and the status bar's notice.
    QString currentNotice() const;

  signals:
    // From the tray: the icon was clicked or its menu's 显示窗口 chosen; its menu's 退出 chosen.
    void showWindowRequested();
    void quitRequested();

  private:
    void showInWindow();

    QPointer<QWidget> m_window;
    QString m_title; // the window's own title
    QLabel* m_label; // in the status bar
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;
    QString m_told;    // the last notice told
    QString m_waiting; // the notice that waits for the owner, empty when none
};

} // namespace dropship
