#pragma once
// The 店铺 menu of the window and the window's title. A shop is a working folder; one program runs
// one shop, with its own browser and session, so opening another shop starts another program on
// that folder (its lock keeps a shop from being opened twice). The menu lists the shops opened
// lately with the account each was last logged in as, and offers 打开店铺… and 新建店铺… with a folder
// chooser. The title names the shop and its account.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace dropship {

class Application;
class RecentShops;

class ShopMenu : public QObject {
    Q_OBJECT
  public:
    // Puts the menu first on menuBar and the title on window; both must outlive it (it is a child of
    // window). app must outlive it too.
    ShopMenu(QWidget& window, QMenuBar& menuBar, Application& app);
    ~ShopMenu() override;

    // Answers the folder choosers instead of the user (tests): caption, start folder -> the folder,
    // empty when cancelled.
    using FolderChooser = std::function<QString(const QString& caption, const QString& startFolder)>;
    void setFolderChooser(FolderChooser chooser) { m_chooser = std::move(chooser); }
    // Starts a program (tests watch it); false when it could not be started.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
    void setLauncher(Launcher launcher) { m_launcher = std::move(launcher); }

    QMenu* menu() const { return m_menu; }
    // The shop in folder: nothing for this window's own; a word to the user when another program has
    // it open; else a program of its own on it.
    void openShop(const QString& folder);
    // "<folder's name>（<account>）— 淘宝代发货助手", 未登录 for a shop never logged in.
    static QString windowTitle(const QString& folder, const QString& account);

  private:
    void fillMenu();
    void chooseAndOpen(const QString& caption, bool create);
    void showTitle();
    void tell(const QString& text);

    QWidget& m_window;
    Application& m_app;
    QMenu* m_menu = nullptr;
    QString m_folder; // this window's shop
    std::unique_ptr<RecentShops> m_recent;
    FolderChooser m_chooser;
    Launcher m_launcher;
};

} // namespace dropship
