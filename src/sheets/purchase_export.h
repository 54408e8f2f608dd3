#pragma once
// The export of the whole purchase list (the purchase tab's 导出到EXCEL button) into a new .xlsx
// workbook in the working folder: list row r in sheet row r + 1, the 14 columns in A to N, no
// header row, every cell as text. The template "买家订单详情.xlsx" in the same folder, when there
// is one, is copied whole with the list written into its first sheet (template_export.h); it is
// never written itself.

#include "jobs/command_views.h"
#include "model/order_list.h"
#include "text/date_time.h"

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace dropship {

inline constexpr const char* kExportTemplateFile = "买家订单详情.xlsx";

// "买家订单详情" + year年month月day日 + the time (H时M分S秒; H时M分 when the seconds are 0; H时 when
// the minutes are 0 too; nothing at midnight), no leading zeros, + ".xlsx". UTF-8.
std::string exportFileName(const DateTime& now);

struct ExportResult {
    std::filesystem::path file; // the written workbook
    std::string error;          // UTF-8, naming the file; empty on success
    std::vector<int> cutRows;   // list rows (1-based) with a cell cut at a cell's limit
    bool stopped = false;       // stopped before the workbook was moved to its name: nothing written
    bool ok() const { return error.empty() && !stopped; }
};

// Writes the workbook beside its final name and moves it there only once it is complete, never
// over an existing file: when the name is taken (two exports in one second) the workbook gets
// "(2)", "(3)" … before ".xlsx". A stop asked for before that move leaves no file behind.
ExportResult exportPurchaseList(const OrderList& purchases, const std::filesystem::path& folder,
                                const DateTime& now, std::stop_token stop = {});

// Why a file operation failed, in the owner's words ("磁盘已满"), from errno.
std::string fileErrorText(int error);

// The command: silent on success, a warning when the workbook could not be written, a notice
// naming the rows when a cell was too long for a spreadsheet and was cut.
void runPurchaseExport(CommandViews& views, const OrderList& purchases, const std::filesystem::path& folder,
                       const DateTime& now);
// The same command's words on an export already made.
void showPurchaseExportOutcome(CommandViews& views, const ExportResult& result);

} // namespace dropship
