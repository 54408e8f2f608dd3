/*
 * Opens an order file and picks its reader, first from the first eight bytes and then from the
 * extension, and hands every row to a SheetRowSink. Zip archives go to the .xlsx reader. Compound
 * files are first checked for an encrypted package. .xls files go through readXls, whose whole
 * sheet replaySheet feeds to the sink row by row. .csv and .txt files are read whole into memory
 * for readCsvRows. readSheetFile wraps all this with readFirstSheet to collect one sheet.
 */
#include "sheets/sheet_file.h"

#include "sheets/csv_reader.h"
#include "sheets/xls_reader.h"
#include "sheets/xlsx_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

namespace dropship {

namespace {

// The signature that opens a zip archive's first local file header; it decides the format whatever
// the file's name.
constexpr std::string_view kZipMagic = "PK\x03\x04";
constexpr std::string_view kCompoundFileMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
// A delimited text file this large is not an order file; reading it whole would only hurt.
constexpr std::uintmax_t kMaxCsvBytes = std::uintmax_t{1} << 30;
constexpr const char* kPasswordProtected = "工作簿有密码保护，请先在Excel中取消密码";

std::string lowerExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// A password-protected .xlsx is a compound file whose directory holds the streams EncryptionInfo
// and EncryptedPackage instead of a workbook; their entries come first in the directory.
bool isEncryptedPackage(std::ifstream& in) {
    std::array<unsigned char, 512> header{};
    in.clear();
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size()))
        return false;
    // Offset 30 of the compound file header holds the sector shift: 9 for 512-byte sectors, 12 for
    // 4096-byte ones. Any other value ends the check as not encrypted.
    const unsigned shift = header[30] | (header[31] << 8);
    if (shift != 9 && shift != 12)
        return false;
    const std::uint32_t sectorSize = 1u << shift;
    // Offset 48 holds the number of the first directory sector, as a little-endian 32-bit value.
    const std::uint32_t firstDirectorySector =
        header[48] | (header[49] << 8) | (header[50] << 16) | (static_cast<std::uint32_t>(header[51]) << 24);
    std::vector<char> directory(sectorSize);
    // Sector n starts at (n + 1) * sectorSize because the header fills the space before sector 0.
    // With 512-byte sectors, directory sector 3 begins at byte 2048.
    in.seekg(
        static_cast<std::streamoff>((static_cast<std::uint64_t>(firstDirectorySector) + 1) * sectorSize));
    if (!in.read(directory.data(), static_cast<std::streamsize>(directory.size())))
        return false;
    static const std::u16string_view names[] = {u"EncryptedPackage", u"EncryptionInfo"};
    // Directory entries are 128 bytes each, and only the first directory sector is scanned: 4
    // entries with 512-byte sectors, 32 with 4096.
    for (std::uint32_t entry = 0; entry + 128 <= sectorSize; entry += 128) {
        // Offset 64 of an entry holds the name's length in bytes, including its two-byte
        // terminator.
        const unsigned nameBytes = static_cast<unsigned char>(directory[entry + 64]) |
                                   (static_cast<unsigned char>(directory[entry + 65]) << 8);
        std::u16string name;
        // The loop stops before the terminator and within the 64-byte name field. A length of 34
        // for "EncryptedPackage" (16 characters) reads i = 0..30, giving 16 units.
        for (unsigned i = 0; i + 3 < nameBytes && i + 1 < 64; i += 2)
            name.push_back(
                static_cast<char16_t>(static_cast<unsigned char>(directory[entry + i]) |
                                      (static_cast<unsigned char>(directory[entry + i + 1]) << 8)));
        if (std::find(std::begin(names), std::end(names), name) != std::end(names))
            return true;
    }
    return false;
}

// Hands a sheet read whole to a sink, as a reader that goes row by row would.
void replaySheet(const Sheet& sheet, SheetRowSink& sink, const ReadLimits& limits) {
    // Either NextSheet or Stop ends here, because this sheet is the only one there is.
    if (sink.beginSheet(SheetInfo{}) != ReadStep::Continue)
        return;
    std::vector<SheetCell> cells;
    for (int row = 0; row < sheet.rowCount(); ++row) {
        const auto& source = sheet.rows[static_cast<std::size_t>(row)];
        // A row with no stored cells is not handed over.
        if (source.empty())
            continue;
        // The vector is reused from row to row and cut to limits.maxColumns. Columns the sink does
        // not want stay empty, as the sink's contract allows.
        cells.assign(std::min<std::size_t>(source.size(), static_cast<std::size_t>(limits.maxColumns)), {});
        for (std::size_t column = 0; column < cells.size(); ++column)
            if (sink.wantsColumn(static_cast<int>(column)))
                cells[column] = source[column];
        if (sink.row(row, cells) != ReadStep::Continue)
            return;
    }
}

} // namespace

std::string readSheetFileRows(const std::filesystem::path& file, SheetRowSink& sink, ReadLimits limits,
                              const ReadControl& control) {
    // The checks run in order from the path to the bytes, so each file gets the first reason that
    // applies.
    if (file.empty())
        return "没有指定文件";
    std::error_code error;
    // The error_code overload keeps a failure from throwing. Any status failure, not only a
    // missing file, ends at the "does not exist" text.
    const auto status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status))
        return "文件不存在";
    if (!std::filesystem::is_regular_file(status))
        return "不是文件";
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return errno == EACCES ? "没有读取这个文件的权限" : "文件无法打开";
    std::string head(8, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // gcount is smaller than 8 for a short file; a file of zero bytes reads nothing and is
    // reported empty.
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (head.empty())
        return "文件是空的";

    if (head.starts_with(kZipMagic))
        return readXlsxRows(file, sink, limits, control);
    // Only a compound file holding an encrypted package is reported as password protected; any
    // other compound file goes on to readXls.
    if (head.starts_with(kCompoundFileMagic) && isEncryptedPackage(in))
        return kPasswordProtected;
    const std::string extension = lowerExtension(file);
    // The oldest Excel formats have no compound file around them.
    if (head.starts_with(kCompoundFileMagic) || extension == ".xls") {
        // readXls gives the whole first sheet, which replaySheet then hands to the sink as if it
        // had been read row by row.
        const SheetRead read = readXls(file, limits);
        if (!read.ok())
            return read.error;
        replaySheet(read.sheet, sink, limits);
        return {};
    }
    // Other extensions are refused only after the content checks, so a zip or compound file under
    // any name still reads.
    if (extension != ".csv" && extension != ".txt")
        return "不是Excel工作簿或CSV文件";
    // With the error_code overload, a failed size query returns the largest uintmax_t, so it is
    // also reported as too large.
    if (std::filesystem::file_size(file, error) > kMaxCsvBytes)
        return "文件太大";
    // A file shorter than the probe has ended the stream: it is read from its start again.
    in.clear();
    in.seekg(0);
    // The whole file is read into one string for readCsvRows. Reaching end of file sets failbit,
    // so only bad() signals a real read error.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return "文件无法读取";
    readCsvRows(bytes, sink, limits);
    return {};
}

SheetRead readSheetFile(const std::filesystem::path& file, ReadLimits limits) {
    // The default ReadControl is used, so this reading cannot be stopped and reports no progress.
    return readFirstSheet([&](SheetRowSink& sink) { return readSheetFileRows(file, sink, limits); });
}

} // namespace dropship
