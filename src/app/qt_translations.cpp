/*
 * Installs each of Qt's own zh_CN catalogues found in Qt's translations folder as a translator
 * that the application owns.
 */
#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace dropship {

bool installQtTranslations(QCoreApplication& application) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    for (const QString& name : {QStringLiteral("qtbase_zh_CN"), QStringLiteral("qtwebengine_zh_CN")}) {
        auto* translator = new QTranslator(&application);
        // A translator that fails to load or install is deleted at once, so only working
        // translators remain children of the application.
        if (translator->load(name, folder) && QCoreApplication::installTranslator(translator))
            any = true;
        else
            delete translator;
    }
    return any;
}

} // namespace dropship
