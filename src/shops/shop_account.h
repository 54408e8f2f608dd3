#pragma once
// The account name a shop was last logged in as, kept in its folder so that the window's title,
// the recent shops and the summary can name it while nobody is logged in.

#include <filesystem>
#include <string>

namespace dropship {

// UTF-8; empty when the shop has never been logged in (or the file cannot be read).
std::string readShopAccount(const std::filesystem::path& accountFile);
// Empty on success, else why not (UTF-8).
std::string writeShopAccount(const std::filesystem::path& accountFile, const std::string& utf8Account);

} // namespace dropship
