/*
 * Reads fall back to the caller's default when a key is missing or unusable.
 */
#include "app/preferences.h"

namespace dropship {

Preferences::Preferences(const QString& file) : m_settings(file, QSettings::IniFormat) {}

bool Preferences::readBool(const QString& key, bool fallback) const {
    const QVariant value = m_settings.value(key);
    return value.isValid() ? value.toBool() : fallback;
}

// toInt's ok flag decides, not the value: a stored "abc" or a missing key gives fallback, while a
// stored 0 is kept.
int Preferences::readInt(const QString& key, int fallback) const {
    bool ok = false;
    const int value = m_settings.value(key).toInt(&ok);
    return ok ? value : fallback;
}

// A missing key gives an empty array.
QByteArray Preferences::readBytes(const QString& key) const {
    return m_settings.value(key).toByteArray();
}

void Preferences::write(const QString& key, const QVariant& value) {
    m_settings.setValue(key, value);
    m_settings.sync();
}

} // namespace dropship
