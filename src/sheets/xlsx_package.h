#pragma once
// The parts of an Office Open XML workbook (.xlsx): a zip archive read with minizip, the small
// parts (workbook, relationships, styles) with pugixml. Shared by the reader and by the export,
// which rewrites a template's first sheet and keeps every other part.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace dropship {

// A part larger than this is not read: no order file comes near it, a zip bomb would.
inline constexpr std::uint64_t kMaxPartBytes = std::uint64_t{1} << 30;

class ZipReader {
  public:
    explicit ZipReader(const std::filesystem::path& file);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;
    bool isOpen() const { return m_zip != nullptr; }

    // Every part's name, in the archive's order.
    std::vector<std::string> partNames();
    // The bytes of one part, or nothing when the archive has no such part (error empty) or it
    // cannot be read (error says why, in Chinese).
    std::optional<std::string> readPart(const std::string& name, std::string& error);
    // Hands a part on in pieces as it is unzipped, with the share of it done so far (0..1); consume
    // returns false to end early. False when the part is missing (error empty), cannot be read
    // whole (error says why) or was ended early (error empty, ended set).
    bool streamPart(const std::string& name,
                    const std::function<bool(std::string_view piece, double done)>& consume,
                    std::string& error, bool* ended = nullptr);

    // A part's bytes as the archive stores them (compressed), for a copy that keeps them: false
    // when the part is missing or cannot be read, or consume returned false.
    struct StoredPart {
        int method = 0; // 0 stored, 8 deflated
        std::uint32_t crc = 0;
        std::uint64_t size = 0; // uncompressed
        std::uint32_t dosDate = 0;
        std::uint32_t internalAttributes = 0;
        std::uint32_t externalAttributes = 0;
    };
    bool streamStoredPart(const std::string& name, const std::function<bool(std::string_view piece)>& consume,
                          StoredPart& stored);

  private:
    void* m_zip = nullptr;
};

// Element and attribute names without their namespace prefix: some writers prefix every element.
std::string_view localName(std::string_view qualifiedName);
pugi::xml_node childNamed(const pugi::xml_node& parent, std::string_view name);
std::string_view attributeNamed(const pugi::xml_node& node, std::string_view name);
// The whole number an attribute's text starts with, or fallback when it starts with none.
int attributeNumber(std::string_view text, int fallback);
// Parses bytes in place (the document points into them); false with a Chinese reason.
bool parseXmlPart(pugi::xml_document& document, std::string& bytes, const std::string& part,
                  std::string& error, unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single);

// What the workbook part and its relationships say.
struct WorkbookSheet {
    std::string name; // UTF-8
    std::string part; // "xl/worksheets/sheet1.xml"
    bool hidden = false;
    bool worksheet = true; // false for chart, dialog and macro sheets, which hold no cells
};
struct WorkbookLayout {
    std::vector<WorkbookSheet> sheets; // in the workbook's order
    std::string sharedStringsPart;     // empty when there is none
    std::string stylesPart;
    std::string calcChainPart; // the order of recalculation a spreadsheet kept; empty when none
    bool date1904 = false;
};
// Nothing when the archive has no workbook part or it cannot be read (error says why).
std::optional<WorkbookLayout> readWorkbookLayout(ZipReader& zip, std::string& error);

// A relationship's target as a part name: relative to xl/, or absolute from the archive's root.
std::string partNameOfTarget(std::string_view target);

} // namespace dropship
