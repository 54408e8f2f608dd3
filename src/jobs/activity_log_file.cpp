/*
 * Builds the path of a day's activity log file from the local date of a time point, appends text
 * to that file with POSIX calls, and formats a local clock time for log lines. Both the file name
 * and the clock text come from one local-time conversion, so a line and its file agree on the day.
 */
#include "jobs/activity_log_file.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dropship {
namespace {

// localtime_r fills the caller's own tm instead of a shared static one, so job threads formatting
// times at once do not overwrite each other's result.
std::tm localTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

} // namespace

std::filesystem::path activityLogPath(const std::filesystem::path& folder,
                                      std::chrono::system_clock::time_point when) {
    const std::tm local = localTime(when);
    char date[40];
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return folder / (std::string("活动记录-") + date + ".log");
}

bool appendActivityLog(const std::filesystem::path& folder, std::chrono::system_clock::time_point when,
                       const std::string& text) {
    const std::filesystem::path file = activityLogPath(folder, when);
    // O_APPEND puts every write at the end, O_NOFOLLOW makes the open fail when the name is a
    // symbolic link, and O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // A file made before, or by another program, with wider permissions is narrowed.
    bool ok = ::fchmod(fd, 0600) == 0;
    std::size_t written = 0;
    // Loops over short writes; an interrupted write is retried, and a write of zero bytes ends the
    // loop as a failure rather than spinning.
    while (ok && written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        written += ok ? static_cast<std::size_t>(n) : 0;
    }
    // The descriptor is closed even after a failed write, and a failed close also counts as a
    // failure.
    return ::close(fd) == 0 && ok;
}

std::string clockTimeText(std::chrono::system_clock::time_point when) {
    const std::tm local = localTime(when);
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

} // namespace dropship
