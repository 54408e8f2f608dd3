/*
 * Keeps, finds and prunes dated backups of a list file in a backup folder. Each backup's name is
 * the file's stem, a dash, a 19-character local-time stamp, the tag of its kind and the extension.
 * backupsOf reads those names back and sorts them by stamp, and pruneBackups decides from that
 * order what stays. keepBackup, keepCopyBeforeRemoval and loadListKeepingDamaged each make one
 * kind, copying the file through AtomicFileWriter or writing the list with saveList, and prune
 * once a backup has been attempted. removeStaleTemporaries deletes the writer's hidden files that
 * a killed run left behind.
 */
#include "model/list_backup.h"

#include "model/atomic_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace dropship {
namespace {

namespace fs = std::filesystem;

// Eight date digits, a dash, six time digits, a dash and three millisecond digits (8 + 1 + 6 + 1 +
// 3 = 19), so the dashes sit at indexes 8 and 15.
constexpr std::size_t kStampLength = 19; // YYYYMMDD-HHMMSS-mmm
constexpr std::string_view kBeforeRemovalTag = "-删除前";
constexpr std::string_view kBeforeRepairTag = "-修复前";

// True only for exactly 19 characters with dashes at indexes 8 and 15 and digits everywhere else;
// it does not check that the digits make a real date or time.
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

// The milliseconds come from the epoch count modulo 1000, so a time 42 ms past a whole second ends
// in "-042".
std::string stamp(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    char withMillis[40];
    // A time before the epoch gives a negative remainder, which is written as 000.
    std::snprintf(withMillis, sizeof withMillis, "%s-%03d", text, static_cast<int>(millis < 0 ? 0 : millis));
    return withMillis;
}

// Save backups carry no tag, so their stamp runs straight into the extension; backupsOf tells the
// kinds apart only through this mapping.
std::string_view tagOf(BackupKind kind) {
    switch (kind) {
    case BackupKind::Save:
        return {};
    case BackupKind::BeforeRemoval:
        return kBeforeRemovalTag;
    case BackupKind::BeforeRepair:
        return kBeforeRepairTag;
    }
    return {};
}

std::string reason(const char* what, const fs::path& path, const std::error_code& error) {
    return std::string(what) + " " + path.string() + ": " + error.message();
}

// True when both paths are one file (same device and inode), or when they have equal sizes and
// equal bytes, compared 64 KiB at a time. Any stat, open or read failure gives false, so
// keepBackup then makes a fresh backup rather than skip one.
bool sameBytes(const fs::path& a, const fs::path& b) {
    struct stat infoA {};
    struct stat infoB {};
    if (::stat(a.c_str(), &infoA) != 0 || ::stat(b.c_str(), &infoB) != 0)
        return false;
    if (infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino)
        return true;
    if (infoA.st_size != infoB.st_size)
        return false;
    const int inA = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const int inB = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = inA >= 0 && inB >= 0;
    constexpr std::size_t kChunk = 1 << 16;
    auto bufferA = std::make_unique_for_overwrite<char[]>(kChunk);
    auto bufferB = std::make_unique_for_overwrite<char[]>(kChunk);
    while (same) {
        const ssize_t gotA = ::read(inA, bufferA.get(), kChunk);
        // Regular files of the same size: a read gives the same count from both, or an error.
        const ssize_t gotB = gotA > 0 ? ::read(inB, bufferB.get(), static_cast<std::size_t>(gotA)) : gotA;
        // Both files ending together means they are equal; a read error or a short second read
        // ends the loop as different.
        if (gotA <= 0 || gotB != gotA) {
            same = gotA == 0 && gotB == 0;
            break;
        }
        same = std::memcmp(bufferA.get(), bufferB.get(), static_cast<std::size_t>(gotA)) == 0;
    }
    if (inA >= 0)
        ::close(inA);
    if (inB >= 0)
        ::close(inB);
    return same;
}

// A name not taken yet: backups within one millisecond get the next free one.
fs::path freeName(const fs::path& folder, const fs::path& file, BackupKind kind,
                  std::chrono::system_clock::time_point now) {
    // Each taken name moves the stamp on by one millisecond: a second backup in the same
    // millisecond as "...-042" becomes "...-043". symlink_status counts even a dangling link as
    // taken.
    for (;; now += std::chrono::milliseconds(1)) {
        fs::path name = folder / (file.stem().string() + "-" + stamp(now) + std::string(tagOf(kind)) +
                                  file.extension().string());
        std::error_code error;
        if (!fs::exists(fs::symlink_status(name, error)))
            return name;
    }
}

// The folder, made owner-only when it is new: it holds buyers' names, mobiles and addresses.
std::string makeFolder(const fs::path& folder) {
    // An existing folder keeps its permissions; only a newly made one is narrowed to owner_all,
    // and a failure to narrow it is not reported.
    std::error_code error;
    if (fs::is_directory(folder, error))
        return {};
    // create_directories returns false without an error when the folder already exists, and that
    // is not a failure.
    if (!fs::create_directories(folder, error) && error)
        return reason("cannot create the backup folder", folder, error);
    fs::permissions(folder, fs::perms::owner_all, error);
    return {};
}

// Copies source to target whole or not at all. A copy, not a hard link: a link would change with
// the list file as soon as anything wrote that file in place.
std::string copyWhole(const fs::path& source, const fs::path& target) {
    // The writer's temporary file sits beside the target, so the rename in commit() stays inside
    // the backup folder.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return reason("cannot read", source, std::error_code(errno, std::generic_category()));
    AtomicFileWriter out(target); // mode 0600, flushed and renamed into place by commit()
    constexpr std::size_t kChunk = 1 << 20;
    auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
    std::string error;
    while (true) {
        const ssize_t got = ::read(in, buffer.get(), kChunk);
        // An interrupted read is retried; any other read error ends the copy uncommitted, and the
        // target stays untouched.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = reason("cannot read", source, std::error_code(errno, std::generic_category()));
            break;
        }
        if (got == 0)
            break;
        out.append(std::string_view(buffer.get(), static_cast<std::size_t>(got)));
    }
    ::close(in);
    if (!error.empty())
        return error; // the writer removes its hidden file
    return out.commit();
}

// The list file's own bytes, where the save writes them too (a symbolic link is followed).
std::optional<fs::path> existingSource(const fs::path& file) {
    // A missing file, a link that cannot be followed, or something that is not a regular file
    // gives nullopt, which callers treat as nothing to back up, not as an error.
    std::error_code error;
    fs::path source = file;
    if (fs::is_symlink(file, error))
        source = fs::canonical(file, error);
    if (error || !fs::is_regular_file(source, error))
        return std::nullopt;
    return source;
}

// A missing source returns an empty KeptBackup with no error. A folder failure returns before
// pruning; otherwise the prune runs even when the copy failed.
KeptBackup keepFileAs(const fs::path& file, const fs::path& folder, BackupKind kind,
                      std::chrono::system_clock::time_point now) {
    KeptBackup kept;
    const std::optional<fs::path> source = existingSource(file);
    if (!source)
        return kept;
    if (kept.error = makeFolder(folder); !kept.error.empty())
        return kept;
    const fs::path backup = freeName(folder, file, kind, now);
    if (kept.error = copyWhole(*source, backup); kept.error.empty())
        kept.path = backup;
    pruneBackups(file, folder, now);
    return kept;
}

} // namespace

// A name counts when it starts with the stem and a dash, ends with the extension, and has a valid
// stamp between them followed by exactly one kind's tag: for a.txt, "a-YYYYMMDD-HHMMSS-mmm.txt" is
// a Save. A missing or unreadable folder gives no backups.
std::vector<Backup> backupsOf(const fs::path& file, const fs::path& folder) {
    const std::string prefix = file.stem().string() + "-";
    const std::string extension = file.extension().string();
    std::vector<Backup> backups;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(extension) ||
            name.size() < prefix.size() + kStampLength + extension.size())
            continue;
        const std::string_view middle =
            std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - extension.size());
        const std::string_view stampText = middle.substr(0, kStampLength);
        const std::string_view tag = middle.substr(kStampLength);
        if (!isStamp(stampText))
            continue;
        for (const BackupKind kind : {BackupKind::Save, BackupKind::BeforeRemoval, BackupKind::BeforeRepair})
            if (tag == tagOf(kind))
                backups.push_back({entry.path(), kind, std::string(stampText)});
    }
    // The time in the name sorts as text.
    std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) {
        // Stamps have a fixed width, so text order is time order; equal stamps fall back to path
        // order, which keeps the sort stable from call to call.
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.path < b.path;
    });
    return backups;
}

std::vector<fs::path> listBackups(const fs::path& file, const fs::path& folder) {
    std::vector<fs::path> paths;
    for (const Backup& backup : backupsOf(file, folder))
        paths.push_back(backup.path);
    return paths;
}

void pruneBackups(const fs::path& file, const fs::path& folder, std::chrono::system_clock::time_point now,
                  const BackupRetention& retention) {
    const std::vector<Backup> backups = backupsOf(file, folder);
    // The days kept, as the dates the names carry, and the oldest stamp the other kinds may have.
    std::set<std::string> days;
    // With days = 7 these are the date prefixes (YYYYMMDD) of now and of the six days before it,
    // each taken 24 hours apart.
    for (int day = 0; day < retention.days; ++day)
        days.insert(stamp(now - std::chrono::hours(24) * day).substr(0, 8));
    // Other kinds with a stamp older than this are dropped; the text comparison below works as a
    // time comparison because the stamps have a fixed width.
    const std::string oldestKept = stamp(now - std::chrono::hours(24) * retention.days);

    std::vector<bool> keep(backups.size(), false);
    int saves = 0;
    int others[2] = {0, 0};
    std::set<std::string> daysWithASave;
    // Newest first, so the first lastSaves save backups met are the newest. With ten kept, the
    // eleventh newest is marked for removal unless the pass by day below keeps it.
    for (std::size_t n = backups.size(); n-- > 0;) { // newest first
        const Backup& backup = backups[n];
        if (backup.kind == BackupKind::Save) {
            keep[n] = saves++ < retention.lastSaves;
        } else {
            int& count = others[backup.kind == BackupKind::BeforeRemoval ? 0 : 1];
            // Index 0 counts copies before removal and index 1 originals before repair. Because &&
            // stops early, a count rises only for backups young enough to be kept.
            keep[n] = backup.stamp >= oldestKept && count++ < retention.perOtherKind;
        }
    }
    // Oldest first, so the insert succeeds for the earliest save of each kept day, which then
    // stays even when it falls outside the last saves.
    for (std::size_t n = 0; n < backups.size(); ++n) { // oldest first: the first save of each day
        const Backup& backup = backups[n];
        const std::string day = backup.stamp.substr(0, 8);
        if (backup.kind == BackupKind::Save && days.contains(day) && daysWithASave.insert(day).second)
            keep[n] = true;
    }
    // Removal failures are ignored; such a file stays until a later prune.
    for (std::size_t n = 0; n < backups.size(); ++n) {
        std::error_code error;
        if (!keep[n])
            fs::remove(backups[n].path, error);
    }
}

// Only the newest save backup is compared. When its bytes are equal nothing is copied, but the
// folder is still pruned, so the other kinds still age out during saves without changes.
std::string keepBackup(const fs::path& file, const fs::path& folder,
                       std::chrono::system_clock::time_point now) {
    const std::optional<fs::path> source = existingSource(file);
    if (!source)
        return {}; // nothing saved yet: nothing to keep
    const std::vector<Backup> backups = backupsOf(file, folder);
    const auto newestSave = std::find_if(backups.rbegin(), backups.rend(), [](const Backup& backup) {
        return backup.kind == BackupKind::Save;
    });
    if (newestSave != backups.rend() && sameBytes(newestSave->path, *source)) {
        pruneBackups(file, folder, now);
        return {};
    }
    return keepFileAs(file, folder, BackupKind::Save, now).error;
}

// An empty list returns with no path, no error and no prune. The file is copied only when the
// caller vouches that it matches the list and it exists; otherwise saveList writes the list under
// the backup name, also through AtomicFileWriter.
KeptBackup keepCopyBeforeRemoval(const OrderList& list, bool fileIsCurrent, const fs::path& file,
                                 const fs::path& folder, std::chrono::system_clock::time_point now) {
    KeptBackup kept;
    if (list.rowCount() == 0)
        return kept;
    if (fileIsCurrent && existingSource(file))
        return keepFileAs(file, folder, BackupKind::BeforeRemoval, now);
    if (kept.error = makeFolder(folder); !kept.error.empty())
        return kept;
    const fs::path backup = freeName(folder, file, BackupKind::BeforeRemoval, now);
    const SaveResult saved = saveList(list, backup);
    if (saved.ok)
        kept.path = backup;
    else
        kept.error = saved.error;
    pruneBackups(file, folder, now);
    return kept;
}

// The load only reads the file, so the copy taken after it holds the original bytes that needed
// repair; nothing is kept when needsRepair() is false.
LoadedList loadListKeepingDamaged(OrderList& list, const fs::path& file, const fs::path& folder,
                                  std::chrono::system_clock::time_point now) {
    LoadedList loaded;
    loaded.load = loadListFile(list, file);
    if (loaded.load.needsRepair())
        loaded.original = keepFileAs(file, folder, BackupKind::BeforeRepair, now);
    return loaded;
}

// The backup runs first, so it holds the file as it was before this save; its error is kept apart
// and does not stop the save.
BackedUpSave saveListWithBackup(const OrderList& list, const fs::path& file, const fs::path& backupFolder,
                                std::chrono::system_clock::time_point now) {
    BackedUpSave result;
    result.backupError = keepBackup(file, backupFolder, now);
    result.save = saveList(list, file);
    return result;
}

int removeStaleTemporaries(const fs::path& folder, std::chrono::system_clock::time_point now,
                           std::chrono::seconds olderThan) {
    // ".<name>.XXXXXX", name one of our list files or one of their backups.
    const std::string stems[] = {"." + fs::path(kPurchaseListFile).stem().string(),
                                 "." + fs::path(kSalesListFile).stem().string()};
    // A match starts with a dot and one of the two list stems and ends in a dot and six letters or
    // digits, like ".<stem>.ab12CD". Temporaries of backups match as well, because backup names
    // begin with the list's stem.
    const auto isTemporary = [&stems](const std::string& name) {
        constexpr std::size_t kSuffix = 7; // ".XXXXXX"
        if (name.size() < kSuffix + 2 || name[name.size() - kSuffix] != '.')
            return false;
        for (std::size_t n = name.size() - kSuffix + 1; n < name.size(); ++n)
            if (!std::isalnum(static_cast<unsigned char>(name[n])))
                return false;
        return std::any_of(std::begin(stems), std::end(stems),
                           [&name](const std::string& stem) { return name.starts_with(stem); });
    };
    int removed = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        struct stat info {};
        // lstat skips symbolic links and anything that is not a regular file.
        if (!isTemporary(name) || ::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // The age counts whole seconds of the modification time: with ten minutes, a file written
        // 9 min 59 s ago stays.
        const auto written = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
        std::error_code ignored;
        if (now - written >= olderThan && fs::remove(entry.path(), ignored))
            ++removed;
    }
    return removed;
}

} // namespace dropship
