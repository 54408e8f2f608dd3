// The list files at start and before rows go: leftovers of a killed save removed, a damaged file
// read whole with its original kept and the owner told, and a dated copy of a list before a command
// removes its rows.

#include "app/list_copy.h"
#include "app/main_window.h"
#include "clock/clock.h"
#include "model/list_backup.h"
#include "model/list_file.h"
#include "text/gbk.h"

#include <QStringList>

namespace dropship {

namespace {

// What the owner is told of a list file the load had to mend, and where its original is.
QString repairNotice(const std::filesystem::path& file, const LoadedList& loaded) {
    QStringList found;
    if (loaded.load.blankedNulBytes > 0)
        found << QStringLiteral("%1 个空字节（NUL）读作空格").arg(loaded.load.blankedNulBytes);
    if (loaded.load.linesWithCellsPastTheLastColumn > 0)
        found << QStringLiteral("%1 行超出最后一列的内容没有读入")
                     .arg(loaded.load.linesWithCellsPastTheLastColumn);
    if (loaded.load.charactersCutByALineEnd > 0)
        found << QStringLiteral("%1 个在行尾被截断的字符，保存时写作“?”")
                     .arg(loaded.load.charactersCutByALineEnd);
    QString text =
        QStringLiteral("%1 需要修复：%2。")
            .arg(QString::fromStdString(file.filename().string()), found.join(QStringLiteral("，")));
    if (!loaded.original.path.empty())
        text += QStringLiteral("原文件保存在 %1，可用它恢复。")
                    .arg(QString::fromStdString(loaded.original.path.string()));
    else
        text +=
            QStringLiteral("原文件没能备份（%1），请在程序保存之前自己复制一份 %2。")
                .arg(QString::fromStdString(loaded.original.error), QString::fromStdString(file.string()));
    return text;
}

} // namespace

std::chrono::system_clock::time_point MainWindow::wallNow() const {
    return (config().clock ? *config().clock : systemClock()).wallNow();
}

std::filesystem::path MainWindow::backupFolder() const {
    return config().workingFolder / kBackupFolder;
}

void MainWindow::loadListsAtStart() {
    const auto now = wallNow();
    for (const std::filesystem::path& folder : {config().workingFolder, backupFolder()})
        removeStaleTemporaries(folder, now);
    for (const auto& [list, name] :
         {std::pair{m_purchases.get(), kPurchaseListFile}, std::pair{m_sales.get(), kSalesListFile}}) {
        const std::filesystem::path file = config().workingFolder / name;
        const LoadedList loaded = loadListKeepingDamaged(*list, file, backupFolder(), now);
        if (!loaded.load.needsRepair())
            continue;
        const QString notice = repairNotice(file, loaded);
        qWarning("%s", qUtf8Printable(notice)); // also where an unattended run is read
        showWarning(utf8ToGbk(notice.toStdString()));
    }
}

void MainWindow::keepCopyBeforeRemoval(const OrderList& list) {
    const bool purchases = &list == m_purchases.get();
    const std::filesystem::path file =
        config().workingFolder / (purchases ? kPurchaseListFile : kSalesListFile);
    // Copied here, before the command removes the rows; written and flushed on the copies' thread.
    removalCopies().keep(copyOfList(list), file, backupFolder(), wallNow());
}

RemovalCopies& MainWindow::removalCopies() {
    if (!m_removalCopies)
        m_removalCopies = std::make_unique<RemovalCopies>();
    return *m_removalCopies;
}

} // namespace dropship
