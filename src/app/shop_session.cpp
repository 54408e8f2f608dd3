#include "app/shop_session.h"

#include "shops/cookie_file.h"
#include "shops/shop_account.h"
#include "shops/shop_files.h"
#include "text/gbk.h"
#include "text/text_ops.h"
#include "web/cookie_store.h"

namespace dropship {
namespace {

// The name in the marketplace's "_nk_" cookie (URL-encoded, "\u" escapes), read from the cookie
// itself: wherever it stands among the others, the title and the recent shops name the account.
std::string accountOf(const CookieStore& store, const std::string& cookieDomain) {
    for (const Cookie& cookie : store.cookiesFor("http://" + cookieDomain + "/"))
        if (cookie.name == "_nk_")
            return gbkToUtf8(unescapeText(urlDecode(cookie.value)));
    return {};
}

} // namespace

ShopSession::ShopSession(CookieStore& store, std::filesystem::path workingFolder, std::string cookieDomain,
                         QObject* parent)
    : QObject(parent), m_store(store), m_folder(std::move(workingFolder)),
      m_cookieDomain(std::move(cookieDomain)), m_changed(std::make_shared<std::atomic<bool>>(false)) {
    const ShopFiles files(m_folder);
    if (const std::string error = ensureOwnerOnlyFolder(files.stateFolder()); !error.empty())
        qWarning("dropship-desk: %s", error.c_str());
    m_restored = loadCookieFile(m_store, files.cookieFile());
    m_account = QString::fromStdString(readShopAccount(files.accountFile()));
    m_listener = m_store.addListener(
        [changed = m_changed](const Cookie&, bool, CookieStore::Source) { changed->store(true); });
    m_timer.setInterval(std::chrono::seconds(1));
    connect(&m_timer, &QTimer::timeout, this, &ShopSession::saveNow);
    m_timer.start();
    // A session restored from an older program's file may name no account file yet.
    m_changed->store(true);
}

ShopSession::~ShopSession() {
    m_store.removeListener(m_listener);
    saveNow();
}

void ShopSession::saveNow() {
    if (!m_changed->exchange(false))
        return;
    const ShopFiles files(m_folder);
    const std::string error = saveCookieFile(m_store, files.cookieFile());
    if (!error.empty()) {
        m_changed->store(true); // tried again at the next tick
        if (error != m_lastError)
            qWarning("dropship-desk: the log-in session could not be kept: %s", error.c_str());
        m_lastError = error;
    } else {
        m_lastError.clear();
    }
    const QString account = QString::fromStdString(accountOf(m_store, m_cookieDomain));
    if (account.isEmpty() || account == m_account)
        return;
    m_account = account;
    if (const std::string written = writeShopAccount(files.accountFile(), account.toStdString());
        !written.empty())
        qWarning("dropship-desk: the shop's account name could not be kept: %s", written.c_str());
    emit accountChanged(m_account);
}

} // namespace dropship
