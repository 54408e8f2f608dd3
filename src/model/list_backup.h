#pragma once
// Dated backups of the list files, kept in a folder beside them, so that the owner can go back to
// the lists as they were: before each save the file as it is goes into the folder under a name that
// carries the date and time, and so does a copy of a list before a command removes its rows and
// the original of a file the load had to repair.
//
// Kept per list: the backups of the last ten saves, the first one of each of the last seven days,
// and the newest three copies before a removal and three originals of repaired files, each for
// seven days. The folder so holds about twenty copies of each list.
//
// A backup is written whole or not at all (under a hidden name first, flushed, then renamed), and
// hidden files a killed program left behind are removed at the next start.

#include "model/list_file.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace dropship {

inline constexpr const char* kBackupFolder = "备份";

enum class BackupKind {
    Save,          // "<stem>-YYYYMMDD-HHMMSS-mmm<ext>": the file before a save replaced it
    BeforeRemoval, // "<stem>-YYYYMMDD-HHMMSS-mmm-删除前<ext>": the list before rows were removed
    BeforeRepair,  // "<stem>-YYYYMMDD-HHMMSS-mmm-修复前<ext>": a file the load had to mend
};

struct Backup {
    std::filesystem::path path;
    BackupKind kind;
    std::string stamp; // YYYYMMDD-HHMMSS-mmm, local time
};

struct BackupRetention {
    int lastSaves = 10;
    int days = 7;         // the first save backup of each of the last days; other kinds kept as long
    int perOtherKind = 3; // copies before removal, originals before repair: the newest ones
};

// The backups of file in folder, every kind, oldest first.
std::vector<Backup> backupsOf(const std::filesystem::path& file, const std::filesystem::path& folder);
// Their paths.
std::vector<std::filesystem::path> listBackups(const std::filesystem::path& file,
                                               const std::filesystem::path& folder);

// Removes the backups of file that retention does not keep, as of now.
void pruneBackups(const std::filesystem::path& file, const std::filesystem::path& folder,
                  std::chrono::system_clock::time_point now, const BackupRetention& retention = {});

struct KeptBackup {
    std::filesystem::path path; // empty when none was kept
    std::string error;          // why none was kept when one should have been (UTF-8)
};

// Keeps file's current contents as a save backup named with the local time now, then prunes.
// Nothing is kept for a missing file, nor when the newest save backup holds the same bytes (saves
// without changes do not push older versions out). The folder is made owner-only, a backup has
// mode 0600. The empty text, or why it failed (UTF-8).
std::string keepBackup(const std::filesystem::path& file, const std::filesystem::path& folder,
                       std::chrono::system_clock::time_point now);

// A copy of list as it is, before a command removes rows from it: written from the list, or copied
// from file when the caller knows the file holds the list as it is (fileIsCurrent). Nothing for an
// empty list.
KeptBackup keepCopyBeforeRemoval(const OrderList& list, bool fileIsCurrent, const std::filesystem::path& file,
                                 const std::filesystem::path& folder,
                                 std::chrono::system_clock::time_point now);

struct LoadedList {
    ListLoad load;
    KeptBackup original; // the file as it was, kept when the load had to repair it
};
// loadListFile, and when the file needed repair, its original kept as a backup before any save can
// replace it.
LoadedList loadListKeepingDamaged(OrderList& list, const std::filesystem::path& file,
                                  const std::filesystem::path& folder,
                                  std::chrono::system_clock::time_point now);

struct BackedUpSave {
    SaveResult save;
    std::string backupError; // why no backup was kept (UTF-8); empty when it was, or needed none
};
// keepBackup, then saveList. A failed backup does not stop the save: the list in memory is newer
// than any file, and the old file is still replaced only once the new one is complete.
BackedUpSave saveListWithBackup(const OrderList& list, const std::filesystem::path& file,
                                const std::filesystem::path& backupFolder,
                                std::chrono::system_clock::time_point now);

// Removes the hidden temporary files of our list files and backups (".<name>.XXXXXX") that a
// killed program left in folder, when they were last written at least olderThan before now: a save
// in progress, of another program on the same folder, is younger. Returns how many.
int removeStaleTemporaries(const std::filesystem::path& folder, std::chrono::system_clock::time_point now,
                           std::chrono::seconds olderThan = std::chrono::minutes(10));

} // namespace dropship
