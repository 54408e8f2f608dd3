/*
 * Keeps the recent-shop list as an INI array of folder and account pairs. Each read and each write
 * opens the file afresh through QSettings, so nothing is cached between calls. remember() rereads
 * the list, puts the folder at the front, trims the list and rewrites the whole array.
 */
#include "app/recent_shops.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace dropship {
namespace {

const QString kArray = QStringLiteral("shops");
const QString kFolder = QStringLiteral("folder");
const QString kAccount = QStringLiteral("account");

// An empty name means the default file; its folder is created here, before anything is written to
// it.
QString userFile(const QString& file) {
    if (!file.isEmpty())
        return file;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/dropship-desk");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/shops.ini");
}

} // namespace

RecentShops::RecentShops(QString file) : m_file(userFile(file)) {}

QList<RecentShops::Shop> RecentShops::shops() const {
    QSettings settings(m_file, QSettings::IniFormat);
    QList<Shop> shops;
    const int count = settings.beginReadArray(kArray);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        const QString folder = settings.value(kFolder).toString();
        // Entries with an empty folder are skipped, so fewer shops may come back than the array
        // stores.
        if (!folder.isEmpty())
            shops.append({folder, settings.value(kAccount).toString()});
    }
    settings.endArray();
    return shops;
}

void RecentShops::remember(const QString& folder, const QString& account) {
    QList<Shop> shops = this->shops();
    Shop first{folder, account};
    for (qsizetype i = 0; i < shops.size(); ++i) {
        if (shops[i].folder != folder)
            continue;
        // An empty account takes over the stored one: remember("/s", "") after ("/s", "a1") leaves
        // ("/s", "a1") first.
        if (first.account.isEmpty())
            first.account = shops[i].account;
        shops.removeAt(i);
        break;
    }
    shops.prepend(first);
    while (shops.size() > kMaximum)
        shops.removeLast();
    QSettings settings(m_file, QSettings::IniFormat);
    // The old array is removed first, so entries past the new size don't linger from a longer
    // list.
    settings.remove(kArray);
    settings.beginWriteArray(kArray, static_cast<int>(shops.size()));
    for (int i = 0; i < shops.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(kFolder, shops[i].folder);
        settings.setValue(kAccount, shops[i].account);
    }
    settings.endArray();
    settings.sync();
}

} // namespace dropship
