#include "shops/shop_account.h"

#include "model/atomic_file.h"

#include <fstream>

namespace dropship {

std::string readShopAccount(const std::filesystem::path& accountFile) {
    std::ifstream in(accountFile, std::ios::binary);
    std::string account;
    std::getline(in, account);
    return account;
}

std::string writeShopAccount(const std::filesystem::path& accountFile, const std::string& utf8Account) {
    AtomicFileWriter writer(accountFile);
    // One line: a name is never allowed to end it early or add another.
    for (const char c : utf8Account)
        writer.append(c == '\n' || c == '\r' ? ' ' : c);
    writer.append('\n');
    return writer.commit();
}

} // namespace dropship
