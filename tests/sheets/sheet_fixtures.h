#pragma once
// Small order files written by the tests themselves, in each of the three formats, from one
// description of the cells: .xlsx through libxlsxwriter (or raw parts zipped with minizip, for the
// shapes other writers produce), .xls as a minimal BIFF8 workbook in a compound file (the records
// FreeXL reads: BOF, CODEPAGE, XF, BOUNDSHEET, SST, DIMENSION, LABELSST, LABEL, NUMBER, EOF, in one
// regular stream without a mini stream), .csv as GBK or UTF-8 with a byte-order mark.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace dropship::test {

struct FixtureCell {
    enum class Kind { Empty, Text, Number, Date, DateOnly };
    Kind kind = Kind::Empty;
    std::string text;  // UTF-8 (Text)
    double number = 0; // Number, or the serial day number of a Date
};

inline FixtureCell text(std::string value) {
    return {FixtureCell::Kind::Text, std::move(value), 0};
}
inline FixtureCell number(double value) {
    return {FixtureCell::Kind::Number, {}, value};
}
// A date-time shown with a date format; serial days since 1899-12-30.
inline FixtureCell date(double serial) {
    return {FixtureCell::Kind::Date, {}, serial};
}
inline FixtureCell dateOnly(double serial) {
    return {FixtureCell::Kind::DateOnly, {}, serial};
}

using FixtureRows = std::vector<std::vector<FixtureCell>>;

void writeXlsxFixture(const std::filesystem::path& file, const FixtureRows& rows);
// encrypted: a FILEPASS record marks the workbook as password-protected (the records stay plain).
void writeXlsFixture(const std::filesystem::path& file, const FixtureRows& rows, bool encrypted = false);
// A password-protected .xlsx as Office writes one: a compound file holding an EncryptedPackage
// stream (here of meaningless bytes) instead of the zip archive.
void writeEncryptedPackageFixture(const std::filesystem::path& file);
enum class CsvEncoding { Gbk, Utf8WithMark };
void writeCsvFixture(const std::filesystem::path& file, const FixtureRows& rows, CsvEncoding encoding);

// Each format an order file comes in, for tests that run over all of them.
struct FixtureFormat {
    const char* name;
    const char* extension;
    void (*write)(const std::filesystem::path&, const FixtureRows&);
};
extern const FixtureFormat kFixtureFormats[4];

// A zip archive holding the given parts (name to bytes).
void writeZipFixture(const std::filesystem::path& file, const std::map<std::string, std::string>& parts);
// The bytes of one part of a zip archive (empty when it has none).
std::string readZipPart(const std::filesystem::path& file, const std::string& name);
// A workbook of raw parts: the workbook and its relationships around the given sheet XML (the
// contents of <sheetData>), with optional shared strings (<si> items) and styles parts.
void writeRawXlsx(const std::filesystem::path& file, const std::string& sheetData,
                  const std::string& sharedStringItems = {}, const std::string& stylesXml = {},
                  const std::string& workbookPr = {});

void writeBytes(const std::filesystem::path& file, const std::string& bytes);

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

  private:
    std::filesystem::path m_path;
};
std::string readBytes(const std::filesystem::path& file);

} // namespace dropship::test
