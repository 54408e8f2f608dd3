#pragma once
// A disk that fills up, for the shipping journal's tests: an SQLite file system over the default
// one, made the default while it lives, whose writes fail as a full disk's do (SQLITE_FULL) once
// the bytes written through it have used up a budget. Reads, locks and everything else go to the
// real files, so a journal on it behaves as on a real disk until the space runs out.

#include <cstdint>

namespace dropship::test {

class FullDiskVfs {
  public:
    FullDiskVfs();  // registered as the default file system
    ~FullDiskVfs(); // the previous default again
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;

    // Writes are taken while the bytes written since this call stay within bytes; -1: no limit.
    void setSpace(std::int64_t bytes);
    // The writes that failed so far.
    int failedWrites() const;
};

} // namespace dropship::test
