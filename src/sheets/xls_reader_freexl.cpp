#include "sheets/cell_text.h"
#include "sheets/xls_reader.h"
#include "sheets/xls_serials.h"

#include <cstdint>
#include <cstring>
#include <freexl.h>
#include <fstream>
#include <string>
#include <vector>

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
        return "Excel工作簿已损坏";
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

// serial: the number the cell stores, when it could be read from the records (see xls_serials.h).
SheetCell cellOf(const FreeXL_CellValue& value, const double* serial, bool date1904) {
    const bool dateOrTime = value.type == FREEXL_CELL_DATE || value.type == FREEXL_CELL_DATETIME ||
                            value.type == FREEXL_CELL_TIME;
    if (dateOrTime && serial)
        return numberCell(*serial, date1904, NumberFormatKind::DateTime);
    switch (value.type) {
    case FREEXL_CELL_INT:
        return {std::to_string(value.value.int_value), CellKind::Number};
    case FREEXL_CELL_DOUBLE:
        return numberCell(value.value.double_value, date1904, NumberFormatKind::Number);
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

std::uint32_t little32(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// FreeXL trusts the name lengths of the directory entries it looks through for the workbook
// stream: a length past the 64-byte name field makes it read beyond its buffer, a zero length makes
// it write past an empty allocation. Those entries (the first directory sector, up to the one
// named Workbook or Book) are checked here first.
bool directoryIsSafeForFreeXl(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[512];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return true; // not a compound file: FreeXL reads the oldest formats without a directory
    if (std::memcmp(header, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0)
        return true;
    const unsigned shift = header[30] | (header[31] << 8);
    if (shift != 9 && shift != 12)
        return true; // FreeXL refuses it itself
    const std::uint32_t sectorSize = 1u << shift;
    // FreeXL computes the position in 32 bits, so a huge sector number wraps around (to the header
    // itself, say): the same sector is checked here.
    const std::uint32_t where = (little32(header + 48) + 1) * sectorSize;
    std::vector<unsigned char> directory(sectorSize);
    in.seekg(static_cast<std::streamoff>(where));
    if (!in.read(reinterpret_cast<char*>(directory.data()), sectorSize))
        return true; // FreeXL fails its own read of the sector
    for (std::uint32_t entry = 0; entry < sectorSize / 128; ++entry) {
        const unsigned char* bytes = directory.data() + entry * 128;
        const unsigned nameSize = bytes[64] | (bytes[65] << 8);
        if (nameSize < 2 || nameSize > 64 || nameSize % 2 != 0)
            return false;
        std::string name;
        for (unsigned i = 0; i + 2 < nameSize; i += 2)
            name.push_back(bytes[i + 1] == 0 ? static_cast<char>(bytes[i]) : '?');
        if (name == "Workbook" || name == "Book")
            return true;
    }
    return true; // no workbook stream: FreeXL says so
}

} // namespace

SheetRead readXlsInProcess(const std::filesystem::path& file, ReadLimits limits) {
    SheetRead result;
    if (!directoryIsSafeForFreeXl(file)) {
        result.error = "Excel工作簿已损坏（目录项无效）";
        return result;
    }
    Workbook workbook;
    int code = freexl_open(file.c_str(), &workbook.handle);
    if (code != FREEXL_OK) {
        result.error = freexlError(code);
        return result;
    }
    // FreeXL reads the records of an encrypted workbook as if they were plain; anything but "plain"
    // (1.0.6 answers the XF count instead of "obfuscated") means the cells would be garbage.
    unsigned int password = FREEXL_BIFF_PLAIN;
    if (freexl_get_info(workbook.handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password != FREEXL_BIFF_PLAIN) {
        result.error = "工作簿有密码保护，请先在Excel中取消密码";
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
    unsigned int dateMode = FREEXL_BIFF_DATEMODE_1900;
    freexl_get_info(workbook.handle, FREEXL_BIFF_DATEMODE, &dateMode);
    const bool date1904 = dateMode == FREEXL_BIFF_DATEMODE_1904;
    const XlsSerials serials = readXlsFirstSheetNumbers(file);
    const unsigned short readColumns = static_cast<unsigned short>(std::min<int>(columns, limits.maxColumns));
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < readColumns; ++column) {
            FreeXL_CellValue value{};
            if (freexl_get_cell_value(workbook.handle, row, column, &value) != FREEXL_OK)
                continue;
            const auto serial = serials.find(xlsCellKey(row, column));
            SheetCell cell = cellOf(value, serial == serials.end() ? nullptr : &serial->second, date1904);
            if (!cell.text.empty())
                result.sheet.set(static_cast<int>(row), column, std::move(cell));
        }
    }
    result.sheet.trim();
    return result;
}

} // namespace dropship
