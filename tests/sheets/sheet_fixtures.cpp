#include "sheet_fixtures.h"

#include "sheets/cell_text.h"
#include "text/gbk.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <stdexcept>
#include <stdlib.h>
#include <xlsxwriter.h>

namespace dropship::test {

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dropship_sheets_XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeXlsxFixture(const std::filesystem::path& file, const FixtureRows& rows) {
    lxw_workbook* workbook = workbook_new(file.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* dateTime = workbook_add_format(workbook);
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
    lxw_format* dateOnly = workbook_add_format(workbook);
    format_set_num_format_index(dateOnly, 14);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const FixtureCell& cell = rows[r][c];
            const auto row = static_cast<lxw_row_t>(r);
            const auto column = static_cast<lxw_col_t>(c);
            switch (cell.kind) {
            case FixtureCell::Kind::Empty:
                break;
            case FixtureCell::Kind::Text:
                worksheet_write_string(sheet, row, column, cell.text.c_str(), nullptr);
                break;
            case FixtureCell::Kind::Number:
                worksheet_write_number(sheet, row, column, cell.number, nullptr);
                break;
            case FixtureCell::Kind::Date:
                worksheet_write_number(sheet, row, column, cell.number, dateTime);
                break;
            case FixtureCell::Kind::DateOnly:
                worksheet_write_number(sheet, row, column, cell.number, dateOnly);
                break;
            }
        }
    }
    if (workbook_close(workbook) != LXW_NO_ERROR)
        throw std::runtime_error("cannot write " + file.string());
}

namespace {

void put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}
void putDouble(std::string& out, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    put32(out, static_cast<std::uint32_t>(bits));
    put32(out, static_cast<std::uint32_t>(bits >> 32));
}

// UTF-16LE of UTF-8 text of the Basic Multilingual Plane, the only characters the fixtures use.
std::string utf16(std::string_view utf8, std::uint32_t& characters) {
    std::string out;
    characters = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::uint32_t code = lead;
        int extra = 0;
        if (lead >= 0xE0) {
            code = lead & 0x0F;
            extra = 2;
        } else if (lead >= 0xC0) {
            code = lead & 0x1F;
            extra = 1;
        }
        for (int k = 1; k <= extra; ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        i += static_cast<std::size_t>(extra) + 1;
        put16(out, code);
        ++characters;
    }
    return out;
}

void record(std::string& stream, std::uint16_t type, const std::string& data) {
    put16(stream, type);
    put16(stream, static_cast<std::uint32_t>(data.size()));
    stream += data;
}

// An XLUnicodeString (16-bit count, flags 1: UTF-16), as FORMAT and LABEL and SST entries hold it.
std::string unicodeString(std::string_view utf8) {
    std::uint32_t characters = 0;
    const std::string chars = utf16(utf8, characters);
    std::string out;
    put16(out, characters);
    out.push_back('\x01');
    return out + chars;
}

std::string bof(std::uint16_t kind) {
    std::string data;
    put16(data, 0x0600); // BIFF8
    put16(data, kind);
    put16(data, 0x0DBB);
    put16(data, 0x07CC);
    put32(data, 0);
    put32(data, 0x06);
    return data;
}

std::string workbookStream(const FixtureRows& rows, bool encrypted) {
    // Shared strings for even columns, LABEL records for odd ones: both ways Excel stores text.
    std::vector<std::string> strings;
    std::string cells;
    std::uint32_t columns = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        columns = std::max<std::uint32_t>(columns, static_cast<std::uint32_t>(rows[r].size()));
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const FixtureCell& cell = rows[r][c];
            std::string data;
            put16(data, static_cast<std::uint32_t>(r));
            put16(data, static_cast<std::uint32_t>(c));
            switch (cell.kind) {
            case FixtureCell::Kind::Empty:
                continue;
            case FixtureCell::Kind::Text:
                put16(data, 0);
                if (c % 2 == 0) {
                    put32(data, static_cast<std::uint32_t>(strings.size()));
                    strings.push_back(cell.text);
                    record(cells, 0x00FD, data); // LABELSST
                } else {
                    record(cells, 0x0204, data + unicodeString(cell.text)); // LABEL
                }
                continue;
            case FixtureCell::Kind::Number:
                put16(data, 0);
                break;
            case FixtureCell::Kind::Date:
                put16(data, 1); // XF 1: built-in format 22, "m/d/yy h:mm"
                break;
            case FixtureCell::Kind::DateOnly:
                put16(data, 2); // XF 2: built-in format 14, a date
                break;
            }
            putDouble(data, cell.number);
            record(cells, 0x0203, data); // NUMBER
        }
    }

    std::string globals;
    record(globals, 0x0809, bof(0x0005));
    if (encrypted)
        record(globals, 0x002F, std::string(6, '\x01')); // FILEPASS
    std::string codePage;
    put16(codePage, 0x04B0);
    record(globals, 0x0042, codePage);
    std::string dateMode;
    put16(dateMode, 0);
    record(globals, 0x0022, dateMode);
    for (std::uint32_t format : {0u, 22u, 14u}) {
        std::string xf;
        put16(xf, 0);      // font
        put16(xf, format); // number format
        xf.append(16, '\0');
        record(globals, 0x00E0, xf);
    }
    std::string sst;
    put32(sst, static_cast<std::uint32_t>(strings.size()));
    put32(sst, static_cast<std::uint32_t>(strings.size()));
    for (const std::string& s : strings)
        sst += unicodeString(s);
    std::string sheetName;
    const std::string name = "Sheet1";
    sheetName.push_back(static_cast<char>(name.size()));
    sheetName.push_back('\0'); // compressed 8-bit characters
    sheetName += name;
    // BOUNDSHEET holds the stream position of the sheet's BOF: everything before it is known.
    const std::size_t boundSheetSize = 4 + 4 + 2 + sheetName.size();
    const std::size_t sheetOffset = globals.size() + boundSheetSize + 4 + sst.size() + 4;
    std::string boundSheet;
    put32(boundSheet, static_cast<std::uint32_t>(sheetOffset));
    boundSheet.push_back('\0');
    boundSheet.push_back('\0');
    boundSheet += sheetName;
    record(globals, 0x0085, boundSheet);
    record(globals, 0x00FC, sst);
    record(globals, 0x000A, {});
    if (globals.size() != sheetOffset)
        throw std::logic_error("sheet offset");

    std::string sheet;
    record(sheet, 0x0809, bof(0x0010));
    std::string dimension;
    put32(dimension, 0);
    put32(dimension, static_cast<std::uint32_t>(rows.size()));
    put16(dimension, 0);
    put16(dimension, columns);
    put16(dimension, 0);
    record(sheet, 0x0200, dimension);
    sheet += cells;
    record(sheet, 0x000A, {});
    return globals + sheet;
}

// A version 3 compound file (512-byte sectors): the FAT in sector 0, the directory in sector 1
// and the workbook stream from sector 2 on, as one regular stream.
std::string compoundFile(const std::string& stream, std::string_view streamName = "Workbook") {
    constexpr std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;
    const std::uint32_t streamSectors = static_cast<std::uint32_t>((stream.size() + 511) / 512);
    if (streamSectors + 2 > 128)
        throw std::length_error("fixture too large for one FAT sector");
    std::string header;
    header += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(16, '\0');
    put16(header, 0x003E);
    put16(header, 0x0003);
    put16(header, 0xFFFE);
    put16(header, 9);
    put16(header, 6);
    header.append(6, '\0');
    put32(header, 0);    // directory sectors (none counted in version 3)
    put32(header, 1);    // FAT sectors
    put32(header, 1);    // first directory sector
    put32(header, 0);    // transaction signature
    put32(header, 4096); // mini stream cutoff
    put32(header, kEnd); // no mini FAT
    put32(header, 0);
    put32(header, kEnd); // no DIFAT sectors
    put32(header, 0);
    put32(header, 0); // the FAT is sector 0
    for (int i = 1; i < 109; ++i)
        put32(header, kFree);

    std::string fat;
    put32(fat, kFatSector);
    put32(fat, kEnd);
    for (std::uint32_t i = 0; i < streamSectors; ++i)
        put32(fat, i + 1 == streamSectors ? kEnd : i + 3);
    while (fat.size() < 512)
        put32(fat, kFree);

    auto entry = [&](std::string_view name, std::uint8_t type, std::uint32_t child, std::uint32_t start,
                     std::uint32_t size) {
        std::string out;
        std::uint32_t characters = 0;
        std::string chars = utf16(name, characters);
        chars.append(64 - chars.size(), '\0');
        out += chars;
        put16(out, name.empty() ? 0 : (characters + 1) * 2);
        out.push_back(static_cast<char>(type));
        out.push_back('\x01'); // black
        put32(out, kFree);     // left sibling
        put32(out, kFree);     // right sibling
        put32(out, child);
        out.append(16 + 4 + 8 + 8, '\0');
        put32(out, start);
        put32(out, size);
        put32(out, 0);
        return out;
    };
    std::string directory = entry("Root Entry", 5, 1, kEnd, 0) +
                            entry(streamName, 2, kFree, 2, static_cast<std::uint32_t>(stream.size())) +
                            entry("", 0, kFree, 0, 0) + entry("", 0, kFree, 0, 0);
    std::string body = stream;
    body.append(streamSectors * 512 - stream.size(), '\0');
    return header + fat + directory + body;
}

} // namespace

void writeXlsFixture(const std::filesystem::path& file, const FixtureRows& rows, bool encrypted) {
    writeBytes(file, compoundFile(workbookStream(rows, encrypted)));
}

void writeEncryptedPackageFixture(const std::filesystem::path& file) {
    writeBytes(file, compoundFile(std::string(600, '\x5A'), "EncryptedPackage"));
}

void writeCsvFixture(const std::filesystem::path& file, const FixtureRows& rows, CsvEncoding encoding) {
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                text += ',';
            const FixtureCell& cell = row[c];
            if (cell.kind == FixtureCell::Kind::Text) {
                const bool quote = cell.text.find_first_of(",\"\r\n") != std::string::npos;
                std::string escaped;
                for (char ch : cell.text)
                    escaped += ch == '"' ? std::string("\"\"") : std::string(1, ch);
                text += quote ? "\"" + escaped + "\"" : escaped;
            } else if (cell.kind == FixtureCell::Kind::Number) {
                text += numberText(cell.number);
            } else if (cell.kind != FixtureCell::Kind::Empty) {
                text += serialDateText(cell.number, false).value_or("");
            }
        }
        text += "\r\n";
    }
    writeBytes(file, encoding == CsvEncoding::Gbk ? utf8ToGbk(text) : "\xEF\xBB\xBF" + text);
}

const FixtureFormat kFixtureFormats[4] = {
    {"xlsx", ".xlsx", [](const auto& file, const auto& rows) { writeXlsxFixture(file, rows); }},
    {"xls", ".xls", [](const auto& file, const auto& rows) { writeXlsFixture(file, rows); }},
    {"csvGbk", ".csv",
     [](const auto& file, const auto& rows) { writeCsvFixture(file, rows, CsvEncoding::Gbk); }},
    {"csvUtf8", ".csv",
     [](const auto& file, const auto& rows) { writeCsvFixture(file, rows, CsvEncoding::Utf8WithMark); }},
};

void writeZipFixture(const std::filesystem::path& file, const std::map<std::string, std::string>& parts) {
    zipFile zip = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("cannot create " + file.string());
    for (const auto& [name, bytes] : parts) {
        zip_fileinfo info{};
        if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0) != ZIP_OK ||
            zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK)
            throw std::runtime_error("cannot write " + name);
    }
    zipClose(zip, nullptr);
}

std::string readZipPart(const std::filesystem::path& file, const std::string& name) {
    unzFile zip = unzOpen64(file.c_str());
    std::string bytes;
    if (zip && unzLocateFile(zip, name.c_str(), 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buffer[4096];
        int got = 0;
        while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(got));
        unzCloseCurrentFile(zip);
    }
    if (zip)
        unzClose(zip);
    return bytes;
}

void writeRawXlsx(const std::filesystem::path& file, const std::string& sheetData,
                  const std::string& sharedStringItems, const std::string& stylesXml,
                  const std::string& workbookPr) {
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::map<std::string, std::string> parts;
    parts["[Content_Types].xml"] =
        R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
    parts["xl/workbook.xml"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + main +
                               "\" xmlns:r=\"" + rel + "\">" + workbookPr +
                               "<sheets><sheet name=\"chart\" sheetId=\"3\" r:id=\"rId5\"/>"
                               "<sheet name=\"first\" sheetId=\"7\" r:id=\"rId9\"/>"
                               "<sheet name=\"second\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    std::string relations = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Type=\"" +
                            rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>" +
                            "<Relationship Id=\"rId9\" Type=\"" + rel +
                            "/worksheet\" Target=\"/xl/worksheets/other.xml\"/>";
    relations +=
        "<Relationship Id=\"rId5\" Type=\"" + rel + "/chartsheet\" Target=\"chartsheets/sheet1.xml\"/>";
    if (!sharedStringItems.empty())
        relations += "<Relationship Id=\"rId3\" Type=\"" + rel + "/sharedStrings\" Target=\"strings.xml\"/>";
    if (!stylesXml.empty())
        relations += "<Relationship Id=\"rId4\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/>";
    parts["xl/_rels/workbook.xml.rels"] = relations + "</Relationships>";
    // A chart sheet comes first, then the first worksheet, which is the second worksheet part:
    // neither the order of the parts nor their names decide.
    parts["xl/worksheets/sheet1.xml"] = "<?xml version=\"1.0\"?><worksheet xmlns=\"" + main +
                                        "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>wrong "
                                        "sheet</t></is></c></row></sheetData></worksheet>";
    parts["xl/worksheets/other.xml"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" +
                                       main + "\"><sheetData>" + sheetData + "</sheetData></worksheet>";
    if (!sharedStringItems.empty())
        parts["xl/strings.xml"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" + main + "\">" +
                                  sharedStringItems + "</sst>";
    if (!stylesXml.empty())
        parts["xl/styles.xml"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"" + main +
                                 "\">" + stylesXml + "</styleSheet>";
    writeZipFixture(file, parts);
}

} // namespace dropship::test
