#include "sheets/purchase_export.h"

#include "model/order_columns.h"
#include "sheets/xlsx_reader.h"
#include "sheets/xlsx_writer.h"
#include "text/gbk.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace dropship {

namespace {

constexpr const char* kExportBaseName = "买家订单详情";

std::string timeStamp(const DateTime& t) {
    std::string stamp =
        std::to_string(t.year) + "年" + std::to_string(t.month) + "月" + std::to_string(t.day) + "日";
    if (t.second != 0)
        return stamp + std::to_string(t.hour) + "时" + std::to_string(t.minute) + "分" +
               std::to_string(t.second) + "秒";
    if (t.minute != 0)
        return stamp + std::to_string(t.hour) + "时" + std::to_string(t.minute) + "分";
    if (t.hour != 0)
        return stamp + std::to_string(t.hour) + "时";
    return stamp;
}

// The template's first sheet with the list over it; listRows gets the number of list rows, read in
// the same pass as the cells (a job may append meanwhile).
Sheet exportSheet(const OrderList& purchases, const std::filesystem::path& folder, int& listRows) {
    SheetRead templateRead = readXlsx(folder / kExportTemplateFile);
    Sheet sheet = templateRead.ok() ? std::move(templateRead.sheet) : Sheet{};
    int row = 0;
    purchases.forEachRow([&](const PackedRow& cells) {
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
    listRows = row;
    return sheet;
}

std::string systemError(const char* what, const std::filesystem::path& file) {
    return std::string(what) + " " + file.string() + "：" + fileErrorText(errno);
}

// Moves temporary to target unless target exists; false with errno EEXIST when it does.
bool moveWithoutReplacing(const std::filesystem::path& temporary, const std::filesystem::path& target) {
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
        return "系统错误 " + std::to_string(error);
    }
}

std::string exportFileName(const DateTime& now) {
    return kExportBaseName + timeStamp(now) + ".xlsx";
}

ExportResult exportPurchaseList(const OrderList& purchases, const std::filesystem::path& folder,
                                const DateTime& now) {
    ExportResult result;
    const std::string name = exportFileName(now);
    result.file = folder / name;
    std::string temporaryName = (folder / ("." + name + ".XXXXXX")).string();
    const int descriptor = ::mkstemp(temporaryName.data());
    if (descriptor < 0) {
        result.error = systemError("无法在文件夹中写入", folder);
        return result;
    }
    ::close(descriptor);
    const std::filesystem::path temporary = temporaryName;

    int listRows = 0;
    const Sheet sheet = exportSheet(purchases, folder, listRows);
    const XlsxWrite written = writeXlsx(temporary, sheet, TextArea{listRows, PurchaseColumn::Count});
    if (!written.ok()) {
        ::unlink(temporary.c_str());
        result.error = result.file.string() + "：" + written.error;
        return result;
    }
    for (const int row : written.cutRows)
        if (row < listRows)
            result.cutRows.push_back(row + 1);
    syncFile(temporary);
    const std::string stem = result.file.stem().string();
    for (int attempt = 1;; ++attempt) {
        if (attempt > 1)
            result.file = folder / (stem + "(" + std::to_string(attempt) + ").xlsx");
        if (moveWithoutReplacing(temporary, result.file))
            break;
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
    const ExportResult result = exportPurchaseList(purchases, folder, now);
    if (!result.ok()) {
        views.showWarning(utf8ToGbk("导出到EXCEL失败：" + result.error));
        return;
    }
    if (!result.cutRows.empty()) {
        std::string rows;
        for (std::size_t i = 0; i < result.cutRows.size() && i < 10; ++i)
            rows += (i ? "、" : "") + std::to_string(result.cutRows[i]);
        if (result.cutRows.size() > 10)
            rows += " 等";
        views.showInformation(utf8ToGbk("已导出到 " + result.file.filename().string() + "，但第 " + rows +
                                        " 行有内容超过表格一格能放的 32767 个字，已截断"));
    }
}

} // namespace dropship
