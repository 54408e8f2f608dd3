#pragma once
// Where a shop keeps what is its own in its working folder, beside the list files, the shipping
// journal, the backups and the activity logs: the program's state folder ".dropship-desk" (owner
// only) with the saved session, the browser's storage, the shop's preferences, the account it was
// last logged in as and the record of the last unattended run. A folder copied to another machine
// carries its shop with it.

#include <filesystem>
#include <string>

namespace dropship {

inline constexpr const char* kShopStateFolder = ".dropship-desk";

struct ShopFiles {
    explicit ShopFiles(std::filesystem::path workingFolder) : folder(std::move(workingFolder)) {}

    std::filesystem::path folder;

    std::filesystem::path stateFolder() const { return folder / kShopStateFolder; }
    // The cookies of the log-in session (Netscape cookie-file format, mode 0600).
    std::filesystem::path cookieFile() const { return stateFolder() / "cookies.txt"; }
    // The embedded browsers' own storage (local storage and the like; never cookies).
    std::filesystem::path browserFolder() const { return stateFolder() / "browser"; }
    // The shop's preferences (the 1688 box, the schedule): an INI file.
    std::filesystem::path preferencesFile() const { return stateFolder() / "shop.ini"; }
    // The account name the shop was last logged in as (UTF-8, one line).
    std::filesystem::path accountFile() const { return stateFolder() / "account.txt"; }
    // How the last unattended run went.
    std::filesystem::path lastRunFile() const { return stateFolder() / "last-run.txt"; }
};

// Creates folder (with its parents) when missing and makes it owner-only (0700): it holds a log-in
// session. Empty on success, else why not (UTF-8).
std::string ensureOwnerOnlyFolder(const std::filesystem::path& folder);

} // namespace dropship
