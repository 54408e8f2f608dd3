/*
 * Describes a file only from its QFileInfo: a plain folder or file icon, and a type of 文件夹, 文件, or
 * the upper-cased suffix, so report.csv becomes "CSV 文件".
 */
#include "app/plain_file_icons.h"

#include <QFileInfo>

namespace dropship {

QIcon PlainFileIconProvider::icon(const QFileInfo& info) const {
    return icon(info.isDir() ? Folder : File);
}

QString PlainFileIconProvider::type(const QFileInfo& info) const {
    if (info.isDir())
        return QStringLiteral("文件夹");
    return info.suffix().isEmpty() ? QStringLiteral("文件")
                                   : info.suffix().toUpper() + QStringLiteral(" 文件");
}

// Built on first use and kept until the program exits.
PlainFileIconProvider& plainFileIcons() {
    static PlainFileIconProvider provider;
    return provider;
}

} // namespace dropship
