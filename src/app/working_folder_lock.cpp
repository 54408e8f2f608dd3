/*
 * Keeps one program per working folder through a lock file in it. tryLock takes the lock and
 * refusal explains a failure. workingFolderInUse inspects the lock without taking it, and
 * showFolderInUse shows a message box that deletes itself on close.
 */
#include "app/working_folder_lock.h"

#include <QMessageBox>
#include <QSysInfo>
#include <cerrno>
#include <csignal>

namespace dropship {

WorkingFolderLock::WorkingFolderLock(const std::filesystem::path& folder)
    : m_folder(folder), m_lock(QString::fromStdString((folder / kWorkingFolderLockFile).string())) {
    // Held for the program's whole life: never taken for stale because of its age, only because
    // the program that wrote it is gone.
    m_lock.setStaleLockTime(0);
}

bool WorkingFolderLock::tryLock() {
    return m_lock.tryLock(100);
}

QString WorkingFolderLock::refusal() const {
    const QString folder = QString::fromStdString(m_folder.string());
    // Any error other than the lock being held, such as missing write permission, gets the
    // write-access message.
    if (m_lock.error() != QLockFile::LockFailedError)
        return QStringLiteral("工作文件夹 %1 无法加锁（没有写入权限？），程序没有启动。").arg(folder);
    qint64 pid = 0;
    QString host;
    QString application;
    const QString holder = m_lock.getLockInfo(&pid, &host, &application)
                               ? QStringLiteral("（进程 %1，%2）").arg(pid).arg(application)
                               : QString();
    return QStringLiteral(
               "工作文件夹 %1 已被另一个正在运行的 dropship-desk 使用%2。同一个文件夹同时只能运行一个程序，"
               "否则同一订单会被发货两次、订单文件会互相覆盖。请关掉另一个程序后再启动。")
        .arg(folder, holder);
}

bool workingFolderInUse(const std::filesystem::path& folder) {
    const QLockFile lock(QString::fromStdString((folder / kWorkingFolderLockFile).string()));
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application))
        return false;
    // A lock written on another host counts as in use, since its process cannot be checked from
    // here.
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return true;
    // kill with signal 0 only probes the process: success or EPERM means it exists, while pid 0 or
    // any other failure counts as free.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

QMessageBox* showFolderInUse(const QString& message) {
    auto* box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("文件夹正在使用"), message, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("文件夹正在使用"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    return box;
}

} // namespace dropship
