#include "sheets/xls_reader.h"

#include "sheets/cell_text.h"

#include <freexl.h>
#include <string>

namespace dropship {

namespace {

std::string freexlError(int code) {
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return "文件无法打开";
    case FREEXL_INSUFFICIENT_MEMORY:
        return "内存不足";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return "不是Excel工作簿（没有Workbook）";
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_BIFF_INVALID_BOF:
        return "不是Excel工作簿";
    default:
        return "Excel工作簿已损坏（FreeXL错误 " + std::to_string(code) + "）";
    }
}

struct Workbook {
    const void* handle = nullptr;
    ~Workbook() {
        // FreeXL keeps its handle also when opening fails after allocating it.
        if (handle)
            freexl_close(handle);
    }
};

SheetCell cellOf(const FreeXL_CellValue& value) {
    switch (value.type) {
    case FREEXL_CELL_INT:
        return {std::to_string(value.value.int_value), CellKind::Number};
    case FREEXL_CELL_DOUBLE:
        return {numberText(value.value.double_value), CellKind::Number};
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return {value.value.text_value ? value.value.text_value : "", CellKind::Text};
    case FREEXL_CELL_DATE: // "YYYY-MM-DD"
        return {std::string(value.value.text_value) + " 00:00:00", CellKind::DateTime};
    case FREEXL_CELL_DATETIME:
        return {value.value.text_value, CellKind::DateTime};
    case FREEXL_CELL_TIME:
        return {value.value.text_value, CellKind::Time};
    default:
        return {};
    }
}

} // namespace

SheetRead readXls(const std::filesystem::path& file, ReadLimits limits) {
    SheetRead result;
    Workbook workbook;
    int code = freexl_open(file.c_str(), &workbook.handle);
    if (code != FREEXL_OK) {
        result.error = freexlError(code);
        return result;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    code = freexl_select_active_worksheet(workbook.handle, 0);
    if (code == FREEXL_OK)
        code = freexl_worksheet_dimensions(workbook.handle, &rows, &columns);
    if (code != FREEXL_OK) {
        result.error = freexlError(code);
        return result;
    }
    const unsigned short readColumns = static_cast<unsigned short>(std::min<int>(columns, limits.maxColumns));
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < readColumns; ++column) {
            FreeXL_CellValue value{};
            if (freexl_get_cell_value(workbook.handle, row, column, &value) != FREEXL_OK)
                continue;
            SheetCell cell = cellOf(value);
            if (!cell.text.empty())
                result.sheet.set(static_cast<int>(row), column, std::move(cell));
        }
    }
    result.sheet.trim();
    return result;
}

} // namespace dropship
