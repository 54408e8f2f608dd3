#pragma once
// Qt's own texts in Chinese: the buttons of message boxes and file dialogs (确定, 取消, 打开…),
// the standard context menus and the browser's menus, from the translations Debian ships
// (qt6-translations-l10n) in Qt's translations folder.

class QCoreApplication;

namespace dropship {

// Installs the zh_CN translations of Qt's own texts on the application; false when none was found.
bool installQtTranslations(QCoreApplication& application);

} // namespace dropship
