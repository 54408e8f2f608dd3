#pragma once
// Icons and type names for a file dialog that never open the files they describe. Qt's own provider
// reads each file's first bytes to name its type, and a widget file dialog does so for every file
// of its folder whenever the folder changes, also while the dialog is hidden. Opening and closing
// the shipping journal's files that way drops the locks SQLite holds on them for the whole process
// (POSIX locks belong to the process and go with any close of the file): other programs then no
// longer see the journal's new records, and could write to it at the same time.

#include <QAbstractFileIconProvider>

namespace dropship {

class PlainFileIconProvider : public QAbstractFileIconProvider {
  public:
    using QAbstractFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// One for the program's file dialogs; lives as long as the program.
PlainFileIconProvider& plainFileIcons();

} // namespace dropship
