#pragma once
// The import of an order file into the sales list (the sales tab's 导入 button): the header texts
// in the first row of the first sheet name the columns, each data row becomes one appended sales
// row with 订单号, 收件人, 下单时间, 商品标题, 手机号 and 收货地址 filled and the rest empty.

#include "jobs/command_views.h"
#include "model/order_list.h"
#include "sheets/sheet.h"

#include <filesystem>

namespace dropship {

// Spreadsheet columns past the 78th (a to bz) are not looked at.
inline constexpr int kImportColumnLimit = 78;

// Appends one sales row per sheet row after the first, all in one step, and returns how many.
// The "订单编号" column creates the rows; it is taken first wherever it stands, so that the
// recognised columns to its left are not lost. Without it nothing is appended.
int importOrderSheet(const Sheet& sheet, OrderList& sales);

// The command: the file dialog (opening in the working folder) puts the chosen file's name into
// the import box; on cancel the box's name is used. A file that cannot be read appends nothing
// and is reported with its name and the reason; otherwise "导入完成".
void runOrderImport(CommandViews& views, OrderList& sales, const std::filesystem::path& workingFolder);

} // namespace dropship
