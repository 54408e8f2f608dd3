#pragma once
// The log-in session kept in the shop's folder between starts: every live cookie of the store,
// session cookies included, in the Netscape cookie-file format that curl and browsers' cookie
// exports use. The file is owner-only (mode 0600) and replaced whole, so a crash leaves the old
// session or the new one, never a mix.

#include "web/cookie_store.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dropship {

// The file's text for these cookies.
std::string cookieFileText(const std::vector<Cookie>& cookies);
// The cookies of such a text; lines that are not cookies are left out.
std::vector<Cookie> cookiesFromFileText(std::string_view text);

// Writes the store's cookies to file. Empty on success, else why not (UTF-8); the old file then
// stays.
std::string saveCookieFile(const CookieStore& store, const std::filesystem::path& file);
// Puts the file's cookies into the store as if an answer had set them (HttpOnly ones too); those
// that expired meanwhile are left out. The number taken; 0 when there is no file.
int loadCookieFile(CookieStore& store, const std::filesystem::path& file);

} // namespace dropship
