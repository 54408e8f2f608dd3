#pragma once
// What the window remembers between starts for its shop (the 1688 box, the schedule): one INI file,
// each write flushed at once so a crash does not lose a choice the user made.

#include <QSettings>
#include <QString>
#include <QVariant>

namespace dropship {

class Preferences {
  public:
    explicit Preferences(const QString& file);

    bool readBool(const QString& key, bool fallback) const;
    int readInt(const QString& key, int fallback) const;
    QByteArray readBytes(const QString& key) const;
    void write(const QString& key, const QVariant& value);

  private:
    mutable QSettings m_settings;
};

} // namespace dropship
