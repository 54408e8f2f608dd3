/*
 * Writes the purchase list to a new workbook in the working folder. exportPurchaseList creates a
 * temporary file beside the target with mkstemp, and writeExport fills it either through the
 * template or directly with writeXlsx. The temporary file is synced and then moved to a name that
 * is not taken, with numbered names tried in turn, and the folder is synced afterwards. Each
 * failure and each stop before the move unlinks the temporary file. fileErrorText turns errno into
 * the owner's words, and showPurchaseExportOutcome speaks only on failure or when cells were cut.
 */
#include "sheets/purchase_export.h"

#include "model/order_columns.h"
#include "sheets/template_export.h"
#include "sheets/xlsx_reader.h"
#include "sheets/xlsx_writer.h"
#include "text/gbk.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace dropship {

namespace {

constexpr const char* kExportBaseName = "买家订单详情";

std::string timeStamp(const DateTime& t) {
    std::string stamp =
        std::to_string(t.year) + "年" + std::to_string(t.month) + "月" + std::to_string(t.day) + "日";
    // Precision follows the smallest nonzero part. Hour 9, minute 0, second 30 gives "9时0分30秒",
    // and hour 9, minute 5, second 0 gives "9时5分".
    if (t.second != 0)
        return stamp + std::to_string(t.hour) + "时" + std::to_string(t.minute) + "分" +
               std::to_string(t.second) + "秒";
    if (t.minute != 0)
        return stamp + std::to_string(t.hour) + "时" + std::to_string(t.minute) + "分";
    if (t.hour != 0)
        return stamp + std::to_string(t.hour) + "时";
    return stamp;
}

// The list's cells written over a sheet (the template's values, or nothing): visit hands each
// list row on in order. listRows gets the number of rows handed on.
Sheet listOver(Sheet sheet, const std::function<void(const std::function<void(const PackedRow&)>&)>& visit,
               int& listRows) {
    int row = 0;
    // Each list row overwrites columns A to N of the sheet row with the same index. Template cells
    // right of N and template rows below the list stay as they were.
    visit([&](const PackedRow& cells) {
        if (sheet.rows.size() <= static_cast<std::size_t>(row))
            sheet.rows.resize(static_cast<std::size_t>(row) + 1);
        auto& sheetRow = sheet.rows[static_cast<std::size_t>(row)];
        if (sheetRow.size() < PurchaseColumn::Count)
            sheetRow.resize(PurchaseColumn::Count);
        for (int column = 0; column < PurchaseColumn::Count; ++column)
            sheetRow[static_cast<std::size_t>(column)] =
                SheetCell{gbkToUtf8(cells.cell(column)), CellKind::Text};
        ++row;
    });
    // This is the number of list rows, which can be fewer than the sheet's rows when the template
    // holds more.
    listRows = row;
    return sheet;
}

// The list's rows as they are at one moment (a job may append meanwhile), copied quickly so that
// the list is locked only that long.
std::vector<PackedRow> listRowsNow(const OrderList& purchases) {
    std::vector<PackedRow> rows;
    // rowCount is read before forEachRow, so it only sizes the reservation; the vector still grows
    // if rows were appended in between.
    rows.reserve(static_cast<std::size_t>(purchases.rowCount()));
    std::array<std::string_view, PurchaseColumn::Count> cells;
    purchases.forEachRow([&](const PackedRow& row) {
        for (int column = 0; column < PurchaseColumn::Count; ++column)
            cells[static_cast<std::size_t>(column)] = row.cell(column);
        rows.emplace_back(cells, PurchaseColumn::Count);
    });
    return rows;
}

// The workbook in temporary: the template's package with the list in its first sheet, or, when
// there is no template or it cannot be kept, a new workbook of the template's first sheet's values
// (if they read) with the list over them.
XlsxWrite writeExport(const OrderList& purchases, const std::filesystem::path& folder,
                      const std::filesystem::path& temporary, int& listRows) {
    const std::filesystem::path templateFile = folder / kExportTemplateFile;
    std::error_code noTemplate;
    // Without a template, rows are handed straight from the list to the sheet, with no
    // intermediate copy. TextArea marks the list's rows and columns to be written as text.
    if (!std::filesystem::is_regular_file(templateFile, noTemplate)) {
        const Sheet sheet = listOver(
            Sheet{}, [&](const auto& visitRow) { purchases.forEachRow(visitRow); }, listRows);
        return writeXlsx(temporary, sheet, TextArea{listRows, PurchaseColumn::Count});
    }
    // The rows are copied once so that the template write and the fallback below see the same
    // rows.
    const std::vector<PackedRow> rows = listRowsNow(purchases);
    TemplateWrite intoTemplate = writeIntoTemplate(templateFile, temporary, rows, PurchaseColumn::Count);
    listRows = static_cast<int>(rows.size());
    // Only an unusable template falls back. A success or an error from the template write is
    // returned as it is, together with its cut rows.
    if (intoTemplate.outcome != TemplateWrite::Outcome::Unusable)
        return XlsxWrite{std::move(intoTemplate.error), std::move(intoTemplate.cutRows)};
    // The fallback keeps the template's first-sheet values when they read, and otherwise starts
    // from an empty sheet.
    SheetRead templateRead = readXlsx(templateFile);
    const Sheet sheet = listOver(
        templateRead.ok() ? std::move(templateRead.sheet) : Sheet{},
        [&](const auto& visitRow) {
            for (const PackedRow& row : rows)
                visitRow(row);
        },
        listRows);
    return writeXlsx(temporary, sheet, TextArea{listRows, PurchaseColumn::Count});
}

std::string systemError(const char* what, const std::filesystem::path& file) {
    return std::string(what) + " " + file.string() + "：" + fileErrorText(errno);
}

// Moves temporary to target unless target exists; false with errno EEXIST when it does.
bool moveWithoutReplacing(const std::filesystem::path& temporary, const std::filesystem::path& target) {
    // RENAME_NOREPLACE fails with EEXIST when the target exists. EINVAL or ENOSYS means the flag
    // is not supported here.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: a hard link also refuses an existing name.
    if (::link(temporary.c_str(), target.c_str()) != 0)
        return false;
    ::unlink(temporary.c_str());
    return true;
}

void syncFile(const std::filesystem::path& file) {
    // Failures to open or sync are ignored; the export does not depend on them.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

} // namespace

std::string fileErrorText(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "磁盘已满";
    case EACCES:
    case EPERM:
        return "没有写入权限";
    case EROFS:
        return "磁盘只读";
    case ENOENT:
    case ENOTDIR:
        return "文件夹不存在";
    case EIO:
        return "磁盘读写出错";
    default:
        // For example, an unlisted errno of 22 gives "系统错误 22".
        return "系统错误 " + std::to_string(error);
    }
}

std::string exportFileName(const DateTime& now) {
    return kExportBaseName + timeStamp(now) + ".xlsx";
}

ExportResult exportPurchaseList(const OrderList& purchases, const std::filesystem::path& folder,
                                const DateTime& now, std::stop_token stop) {
    ExportResult result;
    const std::string name = exportFileName(now);
    result.file = folder / name;
    // The leading dot and the XXXXXX suffix that mkstemp replaces in place give a unique temporary
    // name in the same folder, so the final move stays on one file system.
    std::string temporaryName = (folder / ("." + name + ".XXXXXX")).string();
    const int descriptor = ::mkstemp(temporaryName.data());
    if (descriptor < 0) {
        result.error = systemError("无法在文件夹中写入", folder);
        return result;
    }
    ::close(descriptor);
    const std::filesystem::path temporary = temporaryName;

    int listRows = 0;
    const XlsxWrite written = writeExport(purchases, folder, temporary, listRows);
    if (!written.ok()) {
        ::unlink(temporary.c_str());
        result.error = result.file.string() + "：" + written.error;
        return result;
    }
    // The stop is checked once, after writing and before the move. Once the file is moved, the
    // export counts as done.
    if (stop.stop_requested()) {
        ::unlink(temporary.c_str());
        result.stopped = true;
        return result;
    }
    // The writer's cut rows are 0-based sheet rows. Only rows inside the list are reported,
    // 1-based, so row 0 becomes 1, and template rows below the list are left out.
    for (const int row : written.cutRows)
        if (row < listRows)
            result.cutRows.push_back(row + 1);
    // The contents reach the disk before the name appears, and the folder is synced after the move
    // so that the new name is kept too.
    syncFile(temporary);
    const std::string stem = result.file.stem().string();
    // The first attempt uses the plain name, later attempts "stem(2).xlsx", "stem(3).xlsx" and so
    // on. EEXIST on the 100th attempt ends the export with an error.
    for (int attempt = 1;; ++attempt) {
        if (attempt > 1)
            result.file = folder / (stem + "(" + std::to_string(attempt) + ").xlsx");
        if (moveWithoutReplacing(temporary, result.file))
            break;
        // Any error other than a taken name stops at once, since another name would not help.
        if (errno != EEXIST || attempt == 100) {
            result.error = systemError("无法保存", result.file);
            ::unlink(temporary.c_str());
            return result;
        }
    }
    syncFile(folder);
    return result;
}

void runPurchaseExport(CommandViews& views, const OrderList& purchases, const std::filesystem::path& folder,
                       const DateTime& now) {
    showPurchaseExportOutcome(views, exportPurchaseList(purchases, folder, now));
}

void showPurchaseExportOutcome(CommandViews& views, const ExportResult& result) {
    // A stopped export, and a success with no cut cells, show nothing.
    if (result.stopped)
        return;
    if (!result.ok()) {
        views.showWarning(utf8ToGbk("导出到EXCEL失败：" + result.error));
        return;
    }
    if (!result.cutRows.empty()) {
        std::string rows;
        // Only the first ten rows are listed; more add " 等".
        for (std::size_t i = 0; i < result.cutRows.size() && i < 10; ++i)
            rows += (i ? "、" : "") + std::to_string(result.cutRows[i]);
        if (result.cutRows.size() > 10)
            rows += " 等";
        views.showInformation(utf8ToGbk("已导出到 " + result.file.filename().string() + "，但第 " + rows +
                                        " 行有内容超过表格一格能放的 32767 个字，已截断"));
    }
}

} // namespace dropship
