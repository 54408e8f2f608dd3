#pragma once
// The shop folders this user opened last, most recent first, with the account each was last
// logged in as: the user's own list (not a shop's), in the user's configuration folder. Several
// programs (one per shop) write it; each reads it afresh before it shows it.

#include <QList>
#include <QString>

namespace dropship {

class RecentShops {
  public:
    struct Shop {
        QString folder;
        QString account; // empty when not known
        bool operator==(const Shop&) const = default;
    };
    static constexpr int kMaximum = 10;

    // file empty: dropship-desk/shops.ini in the user's configuration folder.
    explicit RecentShops(QString file);

    QList<Shop> shops() const;
    // Puts folder first; an empty account keeps the one known.
    void remember(const QString& folder, const QString& account);

  private:
    QString m_file;
};

} // namespace dropship
