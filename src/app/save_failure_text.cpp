/*
 * Turns the errno of a failed save into words for the owner, and builds the full message around
 * those words with the system's own error text in brackets.
 */
#include "app/save_failure_text.h"

#include <cerrno>

namespace dropship {

QString saveFailureCause(int errorNumber) {
    switch (errorNumber) {
    case ENOSPC:
        return QStringLiteral("磁盘已满");
    case EDQUOT:
        return QStringLiteral("磁盘配额已用完");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case EIO:
        return QStringLiteral("磁盘读写出错");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件夹不存在");
    case EISDIR:
        return QStringLiteral("同名的是一个文件夹");
    // Any other errno, 0 included, gives the general 写入失败.
    default:
        break;
    }
    return QStringLiteral("写入失败");
}

QString saveFailureText(const std::filesystem::path& file, const SaveResult& result) {
    return QStringLiteral("订单没有保存到 %1：%2。磁盘上仍是原来的文件。（%3）")
        .arg(QString::fromStdString(file.string()), saveFailureCause(result.errorNumber),
             QString::fromStdString(result.error));
}

} // namespace dropship
