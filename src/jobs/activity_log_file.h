#pragma once
// The jobs' activity appended to a file of the day in the working folder, so that what a run did
// can be read after the program has ended. The lines hold buyers' names, telephones and addresses:
// the file is readable and writable by its owner only.

#include <chrono>
#include <filesystem>
#include <string>

namespace dropship {

// "活动记录-YYYY-MM-DD.log" of the local date of `when`.
std::filesystem::path activityLogPath(const std::filesystem::path& folder,
                                      std::chrono::system_clock::time_point when);

// Appends the text (UTF-8 lines, each ending in "\n") to the file of that day, creating it with
// owner-only permissions and taking any wider ones away. False when it could not be written.
bool appendActivityLog(const std::filesystem::path& folder, std::chrono::system_clock::time_point when,
                       const std::string& text);

// "HH:MM:SS", local time.
std::string clockTimeText(std::chrono::system_clock::time_point when);

} // namespace dropship
