#pragma once
// What the window remembers between starts (check boxes, the schedule, column widths): one INI
// file, each write flushed at once so a crash does not lose a choice the user made.

#include <QSettings>
#include <QString>
#include <QVariant>

namespace dropship {

class Preferences {
  public:
    // file empty: dropship-desk/window.ini in the user's configuration folder.
    explicit Preferences(const QString& file);

    bool readBool(const QString& key, bool fallback) const;
    int readInt(const QString& key, int fallback) const;
    QByteArray readBytes(const QString& key) const;
    void write(const QString& key, const QVariant& value);

  private:
    mutable QSettings m_settings;
};

} // namespace dropship
