#pragma once
// Rotating backups of the list files: before a list file is replaced, the file as it is goes into
// a backup folder under a name that carries the time, and only the newest few of each list stay.
// A save that writes a nearly empty list over a full one (a slip, then a close) can so be taken
// back by hand.

#include "model/list_file.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace dropship {

inline constexpr const char* kBackupFolder = "备份";
inline constexpr int kBackupsKept = 10;

// The backups of file in folder, oldest first: "<stem>-YYYYMMDD-HHMMSS-mmm<extension>".
std::vector<std::filesystem::path> listBackups(const std::filesystem::path& file,
                                               const std::filesystem::path& folder);

// Keeps file's current contents as a backup named with the local time now, then removes the
// oldest backups of that file beyond keep. Nothing is kept for a missing file, nor when the
// newest backup already holds the same bytes (saves without changes do not push older versions
// out). The folder is made owner-only, a backup is a copy of mode 0600. The empty text, or why it
// failed (UTF-8).
std::string keepBackup(const std::filesystem::path& file, const std::filesystem::path& folder,
                       std::chrono::system_clock::time_point now, int keep = kBackupsKept);

struct BackedUpSave {
    SaveResult save;
    std::string backupError; // why no backup was kept (UTF-8); empty when it was, or needed none
};
// keepBackup, then saveList. A failed backup does not stop the save: the list in memory is newer
// than any file, and the old file is still replaced only once the new one is complete.
BackedUpSave saveListWithBackup(const OrderList& list, const std::filesystem::path& file,
                                const std::filesystem::path& backupFolder,
                                std::chrono::system_clock::time_point now);

} // namespace dropship
