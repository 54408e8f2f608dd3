/*
 * Creates a folder with its parents and makes it owner-only, turning any filesystem error into a
 * message.
 */
#include "shops/shop_files.h"

#include <system_error>

namespace dropship {

std::string ensureOwnerOnlyFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // create_directories reports no error when the folder already exists, so an existing folder is
    // made owner-only too.
    if (!error)
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
    if (error)
        return "cannot make " + folder.string() + " an owner-only folder: " + error.message();
    return {};
}

} // namespace dropship
