#pragma once
// The shop's log-in session kept in its folder: loaded into the cookie store before any browser or
// request uses it, so a shop stays logged in across starts for as long as the marketplace keeps the
// session, and written back (owner-only) a moment after the cookies change and when the program
// ends. It also keeps the account name the shop was last logged in as in the folder, and says when
// it changes.

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace dropship {

class CookieStore;

class ShopSession : public QObject {
    Q_OBJECT
  public:
    // store must outlive it. Lives on the GUI thread.
    ShopSession(CookieStore& store, std::filesystem::path workingFolder, std::string cookieDomain,
                QObject* parent = nullptr);
    ~ShopSession() override; // writes a change not written yet

    // The account the shop was last logged in as (UTF-8), empty when never.
    const QString& account() const { return m_account; }
    // How many cookies the saved session brought at start.
    int restoredCookies() const { return m_restored; }
    // Writes the cookies now when they changed since the last write, and notes a new account.
    void saveNow();
    // How long after a change the cookies are written (tests make it short).
    void setSaveDelay(std::chrono::milliseconds delay) { m_timer.setInterval(delay); }

  signals:
    void accountChanged(const QString& account);

  private:
    CookieStore& m_store;
    std::filesystem::path m_folder;
    std::string m_cookieDomain;
    std::shared_ptr<std::atomic<bool>> m_changed; // set by the store's listener on any thread
    std::uint64_t m_listener = 0;
    QTimer m_timer;
    QString m_account;
    std::string m_lastError; // told once, not at every try
    int m_restored = 0;
};

} // namespace dropship
