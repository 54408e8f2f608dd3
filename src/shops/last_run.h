#pragma once
// How the shop's last unattended run went (a --run-chain run, or one of the window's schedule),
// kept in a small file of its own in the shop's folder: written when the run begins, so that a run
// that never ended (killed, or running now) shows as such, and again when it ends.

#include <filesystem>
#include <optional>
#include <string>

namespace dropship {

struct LastRun {
    std::string started;           // yyyy-MM-dd hh:mm:ss, local time
    std::string ended;             // the same; empty while the run has not ended
    std::string how;               // "--run-chain" or "定时自动运行"
    std::optional<int> exitStatus; // the status --run-chain --quit-when-done exits with for this outcome
    std::string outcome;           // what the run said at its end (UTF-8, one line)

    bool operator==(const LastRun&) const = default;
};

// Empty on success, else why not (UTF-8).
std::string writeLastRun(const std::filesystem::path& file, const LastRun& run);
// None when the shop has no record (or it cannot be read).
std::optional<LastRun> readLastRun(const std::filesystem::path& file);

} // namespace dropship
