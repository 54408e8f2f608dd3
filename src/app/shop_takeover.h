#pragma once
// The first start of a shop folder takes over what earlier versions kept per user instead of per
// shop: the preferences that belong to a shop (the 1688 box, the schedule and its interval), which
// sat in the user's window.ini and so were shared by every folder. The old file then names the
// folder that took them, so the take-over happens once: later starts of that folder, and first
// starts of other folders, leave it alone (a new shop begins with the defaults). Column widths stay
// per user. Earlier versions kept no log-in session on disk, so there is none to take over.

#include <QString>

namespace dropship {

// The keys a shop's preferences file holds.
namespace ShopPreferenceKey {
inline const QString includeWholesale = QStringLiteral("purchases/includeWholesale");
inline const QString scheduleEnabled = QStringLiteral("schedule/enabled");
inline const QString scheduleMinutes = QStringLiteral("schedule/minutes");
} // namespace ShopPreferenceKey

// oldFile: the user's window.ini of earlier versions; shopFile: the shop's preferences file, folder:
// the shop. True when the preferences were taken over now.
bool takeOverOldPreferences(const QString& oldFile, const QString& shopFile, const QString& folder);

// Where earlier versions kept the window's preferences for the user.
QString oldPreferencesFile();

} // namespace dropship
