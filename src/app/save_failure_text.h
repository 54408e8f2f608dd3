#pragma once
// What the owner is told when a list file could not be written: which file, the cause in words
// ("磁盘已满"), and that the file on disk is still the old one.

#include "model/list_file.h"

#include <QString>
#include <filesystem>

namespace dropship {

// The cause of a failed save by its errno, in the owner's words.
QString saveFailureCause(int errorNumber);

// "订单没有保存到 FILE：CAUSE。磁盘上仍是原来的文件。（the system's own words）"
QString saveFailureText(const std::filesystem::path& file, const SaveResult& result);

} // namespace dropship
