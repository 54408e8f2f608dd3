#include "sheets/sheet_file.h"

#include "sheets/csv_reader.h"
#include "sheets/xls_reader.h"
#include "sheets/xlsx_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

namespace dropship {

namespace {

constexpr std::string_view kZipMagic = "PK\x03\x04";
constexpr std::string_view kCompoundFileMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
// A comma-separated file this large is not an order file; reading it whole would only hurt.
constexpr std::uintmax_t kMaxCsvBytes = std::uintmax_t{1} << 30;

std::string lowerExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

} // namespace

SheetRead readSheetFile(const std::filesystem::path& file, ReadLimits limits) {
    if (file.empty())
        return {{}, "没有指定文件"};
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status))
        return {{}, "文件不存在"};
    if (!std::filesystem::is_regular_file(status))
        return {{}, "不是文件"};
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {{}, std::string("文件无法打开：") + std::strerror(errno)};
    std::string head(8, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));

    if (head.starts_with(kZipMagic))
        return readXlsx(file, limits);
    if (head.starts_with(kCompoundFileMagic))
        return readXls(file, limits);
    const std::string extension = lowerExtension(file);
    if (extension == ".xls") // the oldest Excel formats have no compound file around them
        return readXls(file, limits);
    if (extension != ".csv" && extension != ".txt")
        return {{}, "不是Excel工作簿或CSV文件"};
    if (std::filesystem::file_size(file, error) > kMaxCsvBytes)
        return {{}, "文件太大"};
    in.seekg(0);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return {{}, "文件无法读取"};
    return {readCsv(bytes, limits), {}};
}

} // namespace dropship
