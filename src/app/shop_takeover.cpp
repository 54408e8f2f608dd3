/*
 * Copies the shop-level keys from the old per-user preferences file into a shop's own file, then
 * marks the old file with the taking folder and the time.
 */
#include "app/shop_takeover.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace dropship {
namespace {

const QString kTakenOverBy = QStringLiteral("takenOver/folder");
const QString kTakenOverAt = QStringLiteral("takenOver/time");

} // namespace

QString oldPreferencesFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/dropship-desk/window.ini");
}

bool takeOverOldPreferences(const QString& oldFile, const QString& shopFile, const QString& folder) {
    // A shop that already has its own file is never overwritten.
    if (oldFile.isEmpty() || !QFileInfo::exists(oldFile) || QFileInfo::exists(shopFile))
        return false;
    QSettings old(oldFile, QSettings::IniFormat);
    // The mark means another folder took them already.
    if (old.contains(kTakenOverBy))
        return false;
    QSettings shop(shopFile, QSettings::IniFormat);
    bool any = false;
    for (const QString& key : {ShopPreferenceKey::includeWholesale, ShopPreferenceKey::scheduleEnabled,
                               ShopPreferenceKey::scheduleMinutes}) {
        if (!old.contains(key))
            continue;
        shop.setValue(key, old.value(key));
        any = true;
    }
    // With none of the keys present the old file stays unmarked.
    if (!any)
        return false;
    shop.sync();
    // The old file is marked only once the shop's file is written, so a failed write is retried.
    if (shop.status() != QSettings::NoError)
        return false; // the old file stays unmarked: the next start tries again
    old.setValue(kTakenOverBy, folder);
    old.setValue(kTakenOverAt, QDateTime::currentDateTime().toString(Qt::ISODate));
    old.sync();
    return true;
}

} // namespace dropship
