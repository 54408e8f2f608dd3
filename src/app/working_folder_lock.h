#pragma once
// One program per working folder. Two programs on the same folder would both submit the same
// orders and overwrite each other's list files, so the program takes a lock file in the folder at
// start and keeps it until it ends. A lock left by a program that is gone (killed, crashed) is
// taken over; a lock held by a running program is not, however old it is.

#include <QLockFile>
#include <QString>
#include <filesystem>

class QMessageBox;

namespace dropship {

// The lock file's name in the working folder.
inline constexpr const char* kWorkingFolderLockFile = ".dropship-desk.lock";

class WorkingFolderLock {
  public:
    explicit WorkingFolderLock(const std::filesystem::path& folder);

    // Takes the lock; false when another running program holds it (or the folder cannot hold the
    // file; the message then says so).
    bool tryLock();
    // What the user is told when tryLock failed (names the folder and, when known, the program
    // that holds it).
    QString refusal() const;

  private:
    std::filesystem::path m_folder;
    QLockFile m_lock;
};

// Whether a running program holds folder's lock now, read from its lock file without taking it (a
// look from another program's window before it starts one more on the folder). A lock on another
// machine (a shared folder) counts as held.
bool workingFolderInUse(const std::filesystem::path& folder);

// The box a second window shows instead of coming up: non-modal, deleted when closed; the program
// ends when it is closed.
QMessageBox* showFolderInUse(const QString& message);

} // namespace dropship
