/*
 * Builds the 店铺 menu at the front of the window's menu bar and keeps the window title on the shop
 * and its account. The menu is rebuilt from the recent-shops list each time it is about to show.
 * Opening a shop canonicalizes the chosen folder and checks that it is not this window's own,
 * exists and is not in use. It then starts a detached program with --shop and the carried options,
 * and records the folder in the recent list. The session's accountChanged signal refreshes both
 * the recent entry and the title.
 */
#include "app/shop_menu.h"

#include "app/application.h"
#include "app/plain_file_icons.h"
#include "app/recent_shops.h"
#include "app/shop_session.h"
#include "app/working_folder_lock.h"
#include "shops/shop_account.h"
#include "shops/shop_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>

namespace dropship {
namespace {

// The last part of the path, or the whole path when there is none: "/data/shopA" gives "shopA",
// "/" gives "/".
QString shopName(const QString& folder) {
    const QString name = QFileInfo(folder).fileName();
    return name.isEmpty() ? folder : name;
}

// canonicalFilePath resolves links but is empty for a folder that does not exist; the cleaned
// absolute path stands in then. Either way "shops/../shopA" and "shopA" come out equal, which the
// comparisons with m_folder rely on.
QString canonical(const QString& folder) {
    const QString path = QFileInfo(folder).canonicalFilePath();
    return path.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : path;
}

// A folder dialog that shows folders only and never opens a file to name its type: this window's
// shop holds the journal's SQLite locks, which a close of any of its files would drop.
QString chooseFolder(QWidget* parent, const QString& caption, const QString& start) {
    QFileDialog dialog(parent, caption, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&plainFileIcons());
    // A cancel or an empty selection gives an empty string, which chooseAndOpen treats as nothing
    // chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

// m_folder is canonical from the start, so it compares equal to what openShop and fillMenu compute
// for the same folder.
ShopMenu::ShopMenu(QWidget& window, QMenuBar& menuBar, Application& app)
    : QObject(&window), m_window(window), m_app(app),
      m_folder(canonical(QString::fromStdString(app.config().workingFolder.string()))),
      m_recent(std::make_unique<RecentShops>(app.config().recentShopsFile)) {
    setObjectName(QStringLiteral("店铺"));
    m_menu = new QMenu(QStringLiteral("店铺(&S)"), &window);
    m_menu->setObjectName(QStringLiteral("店铺菜单"));
    // insertMenu before the current first action puts the menu first; with an empty bar the null
    // action makes it append.
    QAction* first = menuBar.actions().isEmpty() ? nullptr : menuBar.actions().constFirst();
    menuBar.insertMenu(first, m_menu);
    // Rebuilt on every show so each entry reads its folder's account file as it is now.
    connect(m_menu, &QMenu::aboutToShow, this, &ShopMenu::fillMenu);
    // Filled once here so the actions exist before the menu is first opened.
    fillMenu();

    // This shop goes to the top of the recent list with the account its session restored.
    m_recent->remember(m_folder, app.shopSession().account());
    connect(&app.shopSession(), &ShopSession::accountChanged, this, [this](const QString& changed) {
        m_recent->remember(m_folder, changed);
        showTitle();
    });
    showTitle();
}

ShopMenu::~ShopMenu() = default;

QString ShopMenu::windowTitle(const QString& folder, const QString& account) {
    return QStringLiteral("%1（%2）— 淘宝代发货助手")
        .arg(shopName(folder), account.isEmpty() ? QStringLiteral("未登录") : account);
}

void ShopMenu::showTitle() {
    m_window.setWindowTitle(windowTitle(m_folder, m_app.shopSession().account()));
}

void ShopMenu::fillMenu() {
    m_menu->clear();
    // Each entry is checkable and checked only for this window's folder; the folder itself rides
    // in the action's data.
    for (const RecentShops::Shop& shop : m_recent->shops()) {
        // The folder's own record is the newest word on its account; the list's is for a folder
        // that cannot be read now.
        QString account =
            QString::fromStdString(readShopAccount(ShopFiles(shop.folder.toStdString()).accountFile()));
        if (account.isEmpty())
            account = shop.account;
        QAction* action =
            m_menu->addAction(QStringLiteral("%1（%2）  %3")
                                  .arg(shopName(shop.folder),
                                       account.isEmpty() ? QStringLiteral("未登录") : account, shop.folder));
        action->setObjectName(QStringLiteral("最近店铺"));
        action->setData(shop.folder);
        action->setCheckable(true);
        action->setChecked(shop.folder == m_folder);
        // The folder is captured by value; the shop record the loop reads is gone once the loop
        // ends.
        connect(action, &QAction::triggered, this, [this, folder = shop.folder] { openShop(folder); });
    }
    m_menu->addSeparator();
    QAction* open = m_menu->addAction(QStringLiteral("打开店铺…"));
    open->setObjectName(QStringLiteral("打开店铺"));
    connect(open, &QAction::triggered, this,
            [this] { chooseAndOpen(QStringLiteral("打开店铺：选择店铺的文件夹"), false); });
    QAction* create = m_menu->addAction(QStringLiteral("新建店铺…"));
    create->setObjectName(QStringLiteral("新建店铺"));
    connect(create, &QAction::triggered, this, [this] {
        chooseAndOpen(QStringLiteral("新建店铺：选择或新建一个文件夹，店铺的一切都放在这里"), true);
    });
}

void ShopMenu::chooseAndOpen(const QString& caption, bool create) {
    // Starts the chooser in the folder that holds this shop, so sibling shops are at hand:
    // "/data/shopA" starts it in "/data".
    const QString start = QFileInfo(m_folder).absolutePath();
    const QString folder = m_chooser ? m_chooser(caption, start) : chooseFolder(&m_window, caption, start);
    if (folder.isEmpty())
        return;
    // mkpath also makes missing parent folders and succeeds when the folder already exists, so
    // choosing an existing folder for 新建店铺 just opens it.
    if (create && !QDir().mkpath(folder)) {
        tell(QStringLiteral("文件夹 %1 无法新建。").arg(folder));
        return;
    }
    openShop(folder);
}

// The checks run in order: the same shop only comes forward, a missing folder or one locked by
// another program is told to the user, and only then is a program started.
void ShopMenu::openShop(const QString& chosen) {
    const QString folder = canonical(chosen);
    if (folder == m_folder) {
        m_window.raise();
        m_window.activateWindow();
        return;
    }
    if (!QFileInfo(folder).isDir()) {
        tell(QStringLiteral("没有文件夹 %1。").arg(folder));
        return;
    }
    if (workingFolderInUse(folder.toStdString())) {
        tell(QStringLiteral("店铺 %1 已在另一个窗口中打开（每个店铺同时只能由一个程序使用）。").arg(folder));
        return;
    }
    // For example {"--shop", "/data/shopB", "--endpoints", "/abs/e.json"} when this program was
    // started with --endpoints.
    QStringList arguments{QStringLiteral("--shop"), folder};
    for (const std::string& option : m_app.config().carriedOptions)
        arguments << QString::fromStdString(option);
    // An empty programFile means this very executable.
    const QString program = m_app.config().programFile.isEmpty() ? QCoreApplication::applicationFilePath()
                                                                 : m_app.config().programFile;
    const bool started =
        m_launcher ? m_launcher(program, arguments) : QProcess::startDetached(program, arguments);
    if (!started) {
        tell(QStringLiteral("店铺 %1 的程序没有启动。").arg(folder));
        return;
    }
    // Remembered with no account; fillMenu reads the folder's own account file first anyway.
    m_recent->remember(folder, {});
}

void ShopMenu::tell(const QString& text) {
    // Non-modal and deleted on close, so the window stays usable and each message frees itself.
    auto* box =
        new QMessageBox(QMessageBox::Information, QStringLiteral("店铺"), text, QMessageBox::Ok, &m_window);
    box->setObjectName(QStringLiteral("店铺提示"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

} // namespace dropship
