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
// would come back shifted or split in two, or (a NUL) as a blank, and a text file with a NUL ends
// there for many readers. A new file gets mode 0600, an existing one keeps its permissions.
SaveResult saveList(const OrderList& list, const std::filesystem::path& file);

// What a load read, and what in the file it had to mend: a file the save wrote never needs any,
// but one damaged by a crash, a full disk or a hand edit can.
struct ListLoad {
    int lines = 0;                           // rows appended
    std::size_t blankedNulBytes = 0;         // NUL bytes, read as blanks
    int linesWithCellsPastTheLastColumn = 0; // lines whose text past the last column was left out
    int charactersCutByALineEnd = 0;         // lone lead bytes just before a CR LF, kept as they are
    bool needsRepair() const {
        return blankedNulBytes > 0 || linesWithCellsPastTheLastColumn > 0 || charactersCutByALineEnd > 0;
    }
};

// Appends one row per line of file: the text before each separator goes into the next column, a
// non-empty rest after the last separator too; texts beyond the last column are left out, missing
// ones leave cells empty, an empty line gives a row of empty cells. Separators count only on GBK
// character boundaries; a CR LF always ends a line (no GBK character ends in CR, so a lead byte
// before one is a cut character, not one that hides the line end). A NUL byte reads as a blank.
// A missing or unreadable file adds nothing.
ListLoad loadListFile(OrderList& list, const std::filesystem::path& file);
// The same, giving only the number of lines read.
int loadList(OrderList& list, const std::filesystem::path& file);

} // namespace dropship
