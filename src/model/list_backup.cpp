#include "model/list_backup.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <system_error>

namespace dropship {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kStampLength = 19; // YYYYMMDD-HHMMSS-mmm

bool isStamp(std::string_view text) {
    if (text.size() != kStampLength)
        return false;
    for (std::size_t n = 0; n < text.size(); ++n) {
        const bool dash = n == 8 || n == 15;
        if (dash ? text[n] != '-' : (text[n] < '0' || text[n] > '9'))
            return false;
    }
    return true;
}

std::string stamp(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    char withMillis[40];
    std::snprintf(withMillis, sizeof withMillis, "%s-%03d", text, static_cast<int>(millis < 0 ? 0 : millis));
    return withMillis;
}

std::string reason(const char* what, const fs::path& path, const std::error_code& error) {
    return std::string(what) + " " + path.string() + ": " + error.message();
}

bool sameBytes(const fs::path& a, const fs::path& b) {
    struct stat infoA {};
    struct stat infoB {};
    if (::stat(a.c_str(), &infoA) != 0 || ::stat(b.c_str(), &infoB) != 0)
        return false;
    if (infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino)
        return true;
    if (infoA.st_size != infoB.st_size)
        return false;
    std::ifstream inA(a, std::ios::binary);
    std::ifstream inB(b, std::ios::binary);
    constexpr std::size_t kChunk = 1 << 16;
    auto bufferA = std::make_unique<char[]>(kChunk);
    auto bufferB = std::make_unique<char[]>(kChunk);
    while (inA && inB) {
        inA.read(bufferA.get(), kChunk);
        inB.read(bufferB.get(), kChunk);
        if (inA.gcount() != inB.gcount() ||
            std::memcmp(bufferA.get(), bufferB.get(), static_cast<std::size_t>(inA.gcount())) != 0)
            return false;
    }
    return !inA.bad() && !inB.bad() && inA.eof() && inB.eof();
}

// A name not taken yet: saves within one millisecond get the next free one.
fs::path freeName(const fs::path& folder, const fs::path& file, std::chrono::system_clock::time_point now) {
    for (;; now += std::chrono::milliseconds(1)) {
        fs::path name = folder / (file.stem().string() + "-" + stamp(now) + file.extension().string());
        std::error_code error;
        if (!fs::exists(fs::symlink_status(name, error)))
            return name;
    }
}

} // namespace

std::vector<fs::path> listBackups(const fs::path& file, const fs::path& folder) {
    const std::string prefix = file.stem().string() + "-";
    const std::string extension = file.extension().string();
    std::vector<fs::path> backups;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + kStampLength + extension.size() && name.starts_with(prefix) &&
            name.ends_with(extension) && isStamp(std::string_view(name).substr(prefix.size(), kStampLength)))
            backups.push_back(entry.path());
    }
    // The time in the name sorts as text.
    std::sort(backups.begin(), backups.end());
    return backups;
}

std::string keepBackup(const fs::path& file, const fs::path& folder,
                       std::chrono::system_clock::time_point now, int keep) {
    std::error_code error;
    fs::path source = file;
    if (fs::is_symlink(file, error)) // the list file's own bytes, where the save writes them too
        source = fs::canonical(file, error);
    if (error || !fs::is_regular_file(source, error))
        return {}; // nothing saved yet: nothing to keep

    if (!fs::is_directory(folder, error)) {
        if (!fs::create_directories(folder, error) && error)
            return reason("cannot create the backup folder", folder, error);
        // It holds buyers' names, mobiles and addresses.
        fs::permissions(folder, fs::perms::owner_all, error);
    }

    std::vector<fs::path> backups = listBackups(file, folder);
    if (backups.empty() || !sameBytes(backups.back(), source)) {
        const fs::path backup = freeName(folder, file, now);
        // A copy, not a hard link: a link would change with the list file as soon as anything
        // wrote that file in place. The folder is the owner's only, so the mode set after the
        // copy leaves no window for others.
        fs::copy_file(source, backup, error);
        if (error)
            return reason("cannot keep a backup as", backup, error);
        fs::permissions(backup, fs::perms::owner_read | fs::perms::owner_write, error);
        backups.push_back(backup);
        std::sort(backups.begin(), backups.end());
    }
    for (std::size_t n = 0; n + static_cast<std::size_t>(std::max(keep, 1)) < backups.size(); ++n)
        fs::remove(backups[n], error);
    return {};
}

BackedUpSave saveListWithBackup(const OrderList& list, const fs::path& file, const fs::path& backupFolder,
                                std::chrono::system_clock::time_point now) {
    BackedUpSave result;
    result.backupError = keepBackup(file, backupFolder, now);
    result.save = saveList(list, file);
    return result;
}

} // namespace dropship
