/*
 * Wraps SQLite's default VFS in a pass-through VFS named "full-disk". It counts the bytes written
 * through it against a budget, and once the budget is spent, writes fail with SQLITE_FULL. The
 * constructor captures the current default VFS, fills one io_methods table and one vfs struct, and
 * registers the wrapper as the new default. vfsOpen places the real file's structure directly
 * after the wrapper's File, and every file method forwards to it. All state lives in
 * namespace-scope globals, so every FullDiskVfs shares one budget and one failure count, and
 * constructing one resets both.
 */
#include "full_disk_vfs.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>

namespace dropship::test {
namespace {

// Each accepted write lowers this value by its byte count. It never drops below zero, and
// takeSpace never changes it while it is negative.
std::atomic<std::int64_t> g_space{-1}; // bytes still free; -1: no limit
// Counts refused writes and refused shared-memory growth, and is read by failedWrites.
std::atomic<int> g_failed{0};
// The VFS that was the default at construction; every call other than the refused ones is
// forwarded to it.
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;

// Our file first, the real one's own structure right behind it.
struct File {
    // base must be the first member, so the sqlite3_file pointer SQLite passes in can be cast to
    // File.
    sqlite3_file base;
    sqlite3_file* real;
};

// Only valid for files opened through vfsOpen, which sets the real pointer.
sqlite3_file* real(sqlite3_file* file) {
    return reinterpret_cast<File*>(file)->real;
}

// Uses a compare-and-swap loop: on failure, compare_exchange_weak reloads space, so each retry
// tests the current value. For example, with 100 bytes left, a 60-byte write leaves 40, and the
// next 60-byte write is refused without taking anything, so no write is ever half counted.
bool takeSpace(int bytes) {
    std::int64_t space = g_space.load();
    for (;;) {
        if (space < 0)
            return true;
        if (space < bytes)
            return false;
        if (g_space.compare_exchange_weak(space, space - bytes))
            return true;
    }
}

int fileClose(sqlite3_file* f) {
    return real(f)->pMethods->xClose(real(f));
}
int fileRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
}
int fileWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    // Every write is charged its full length, including overwrites of pages already in the file. A
    // refused write never reaches the real file.
    if (!takeSpace(amount)) {
        ++g_failed;
        errno = ENOSPC;
        return SQLITE_FULL;
    }
    return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return real(f)->pMethods->xTruncate(real(f), size);
}
int fileSync(sqlite3_file* f, int flags) {
    return real(f)->pMethods->xSync(real(f), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int fileLock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xLock(real(f), level);
}
int fileUnlock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xUnlock(real(f), level);
}
int fileCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int fileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int fileSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int fileDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int fileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    // Growing the shared-memory file takes space too; the real VFS then fails as SHMSIZE.
    if (extend && g_space.load() >= 0 && g_space.load() < size) {
        ++g_failed;
        errno = ENOSPC;
        return SQLITE_IOERR_SHMSIZE;
    }
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int fileShmUnmap(sqlite3_file* f, int deleteFlag) {
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int fileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return real(f)->pMethods->xFetch(real(f), offset, amount, out);
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* pointer) {
    return real(f)->pMethods->xUnfetch(real(f), offset, pointer);
}

int vfsOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = reinterpret_cast<File*>(f);
    // SQLite allocates szOsFile bytes per file, which is sizeof(File) plus the real VFS's size. So
    // file + 1 is the start of the real VFS's part of that same block.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    std::memset(file->real, 0, static_cast<std::size_t>(g_real->szOsFile));
    const int result = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    // A file the real system could not open has no methods, and so neither has ours.
    file->base.pMethods = result == SQLITE_OK && file->real->pMethods ? &g_methods : nullptr;
    return result;
}
int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return g_real->xDelete(g_real, name, syncDir);
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_real->xAccess(g_real, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return g_real->xFullPathname(g_real, name, size, out);
}
int vfsRandomness(sqlite3_vfs*, int size, char* out) {
    return g_real->xRandomness(g_real, size, out);
}
int vfsSleep(sqlite3_vfs*, int microseconds) {
    return g_real->xSleep(g_real, microseconds);
}
int vfsCurrentTime(sqlite3_vfs*, double* out) {
    return g_real->xCurrentTime(g_real, out);
}
int vfsGetLastError(sqlite3_vfs*, int size, char* out) {
    return g_real->xGetLastError(g_real, size, out);
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return g_real->xCurrentTimeInt64(g_real, out);
}

} // namespace

FullDiskVfs::FullDiskVfs() {
    g_real = sqlite3_vfs_find(nullptr);
    g_space = -1;
    g_failed = 0;
    // Version 3 of the io_methods table includes the shared-memory and fetch methods, so WAL and
    // memory-mapped access still reach the real file.
    g_methods = sqlite3_io_methods{3,
                                   fileClose,
                                   fileRead,
                                   fileWrite,
                                   fileTruncate,
                                   fileSync,
                                   fileSize,
                                   fileLock,
                                   fileUnlock,
                                   fileCheckReservedLock,
                                   fileControl,
                                   fileSectorSize,
                                   fileDeviceCharacteristics,
                                   fileShmMap,
                                   fileShmLock,
                                   fileShmBarrier,
                                   fileShmUnmap,
                                   fileFetch,
                                   fileUnfetch};
    g_vfs = sqlite3_vfs{};
    // Version 2 carries xCurrentTimeInt64; the system-call hooks of later versions stay null.
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "full-disk";
    g_vfs.xOpen = vfsOpen;
    g_vfs.xDelete = vfsDelete;
    g_vfs.xAccess = vfsAccess;
    g_vfs.xFullPathname = vfsFullPathname;
    g_vfs.xRandomness = vfsRandomness;
    g_vfs.xSleep = vfsSleep;
    g_vfs.xCurrentTime = vfsCurrentTime;
    g_vfs.xGetLastError = vfsGetLastError;
    g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    // The second argument makes this the default VFS, so connections opened without naming a VFS
    // go through the budget.
    sqlite3_vfs_register(&g_vfs, 1);
}

FullDiskVfs::~FullDiskVfs() {
    // Re-registering the captured VFS with the default flag restores it as the default.
    sqlite3_vfs_unregister(&g_vfs);
    sqlite3_vfs_register(g_real, 1);
}

void FullDiskVfs::setSpace(std::int64_t bytes) {
    // The budget is replaced, not added to, so it counts bytes written from this call on.
    g_space = bytes;
}

int FullDiskVfs::failedWrites() const {
    return g_failed.load();
}

} // namespace dropship::test
