#pragma once
// The two saved order lists: written whole when the window closes, read back at start.
//
// Format: GBK text without byte-order mark, one line per row ending in CR LF, every cell of the
// row followed by the separator "←→" (GBK A1FB A1FA), so a line holds one separator per column.
// On Linux the file names are stored in UTF-8, the way the desktop shows them; the contents are
// GBK, byte for byte what the lists hold.

#include "model/order_list.h"

#include <filesystem>
#include <string>

namespace dropship {

inline constexpr const char* kPurchaseListFile = "买家订单保存.txt";
inline constexpr const char* kSalesListFile = "卖家订单保存.txt";

struct SaveResult {
    bool ok;
    std::string error;   // why the save failed (UTF-8); empty when ok
    int errorNumber = 0; // its errno (ENOSPC: the disk is full), 0 when ok
};

// Rewrites file with every row of list. The old file is replaced only once the new one is
// complete on disk, so a failed save keeps it. A cell's NUL bytes are left out first (a lead byte
// before one is written as "?"); then a line break (CR, LF or CR LF) is written as one blank, the
// separator as "<->" and an incomplete double-byte character at the end as "?": otherwise the row
// would come back shifted or split in two, or (a NUL) the load would end there. A new file gets
// mode 0600, an existing one keeps its permissions.
SaveResult saveList(const OrderList& list, const std::filesystem::path& file);

// Appends one row per line of file (read up to its first NUL byte): the text before each
// separator goes into the next column, a non-empty rest after the last separator too; texts
// beyond the last column are dropped, missing ones leave cells empty, an empty line gives a row
// of empty cells. Separators and line ends count only on GBK character boundaries. Returns the
// number of lines read: 0 for a missing or unreadable file.
int loadList(OrderList& list, const std::filesystem::path& file);

} // namespace dropship
