/*
 * Reads an xlsx archive through minizip and pugixml. ZipReader holds one open archive handle for
 * its lifetime and finds each part by name. It hands a part on unzipped in 64 KiB pieces, as its
 * raw stored bytes, or gathered whole. The XML helpers match element and attribute names by their
 * local part, so prefixed and unprefixed writers read alike. readWorkbookLayout reads the workbook
 * part and its relationships part whole and parses both in place. It then joins each sheet's
 * relationship id to a target, giving the sheets in order along with the shared strings, styles
 * and calculation chain part names.
 */
#include "sheets/xlsx_package.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <minizip/unzip.h>

namespace dropship {

// When unzOpen64 fails the handle stays null, which isOpen reports; every other method checks it
// first and returns nothing or false.
ZipReader::ZipReader(const std::filesystem::path& file) : m_zip(unzOpen64(file.c_str())) {}

ZipReader::~ZipReader() {
    if (m_zip)
        unzClose(m_zip);
}

std::vector<std::string> ZipReader::partNames() {
    std::vector<std::string> names;
    if (!m_zip)
        return names;
    // A part whose info cannot be read is left out rather than ending the walk.
    for (int at = unzGoToFirstFile(m_zip); at == UNZ_OK; at = unzGoToNextFile(m_zip)) {
        char name[1024];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK)
            names.emplace_back(name);
    }
    return names;
}

bool ZipReader::streamPart(const std::string& name,
                           const std::function<bool(std::string_view piece, double done)>& consume,
                           std::string& error, bool* ended) {
    if (ended)
        *ended = false;
    if (!m_zip || unzLocateFile(m_zip, name.c_str(), 2 /* part names ignore case */) != UNZ_OK)
        return false;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(m_zip) != UNZ_OK) {
        error = "工作簿中的 " + name + " 无法读取";
        return false;
    }
    // The size is floored at 1 so an empty part does not divide by zero; done is total over size,
    // capped at 1, e.g. after 65,536 of 131,072 bytes it is 0.5.
    const double size = static_cast<double>(std::max<std::uint64_t>(info.uncompressed_size, 1));
    std::uint64_t total = 0;
    // One buffer per thread, reused by every call: each piece points into it and holds only until
    // consume returns.
    static thread_local char buffer[1 << 16];
    int got = 0;
    bool tooLarge = false;
    while ((got = unzReadCurrentFile(m_zip, buffer, sizeof buffer)) > 0) {
        total += static_cast<std::uint64_t>(got);
        // Checked before consume, so the piece that crosses the limit is never handed on and the
        // caller gets an error instead of a cut-short part.
        if (total > kMaxPartBytes) {
            tooLarge = true;
            break;
        }
        if (!consume(std::string_view(buffer, static_cast<std::size_t>(got)),
                     std::min(1.0, static_cast<double>(total) / size))) {
            // An early end leaves error untouched and sets ended, which is how a caller tells it
            // apart from a missing part.
            unzCloseCurrentFile(m_zip);
            if (ended)
                *ended = true;
            return false;
        }
    }
    const int closed = unzCloseCurrentFile(m_zip); // reports a wrong checksum
    if (tooLarge) {
        error = "工作簿中的 " + name + " 太大";
        return false;
    }
    // A negative read result means unzipping failed partway.
    if (got < 0 || closed != UNZ_OK) {
        error = "工作簿中的 " + name + " 已损坏";
        return false;
    }
    return true;
}

bool ZipReader::streamStoredPart(const std::string& name,
                                 const std::function<bool(std::string_view piece)>& consume,
                                 StoredPart& stored) {
    if (!m_zip || unzLocateFile(m_zip, name.c_str(), 2 /* part names ignore case */) != UNZ_OK)
        return false;
    unz_file_info64 info{};
    int method = 0;
    if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile2(m_zip, &method, nullptr, 1 /* raw */) != UNZ_OK)
        return false;
    stored = StoredPart{method,
                        static_cast<std::uint32_t>(info.crc),
                        info.uncompressed_size,
                        static_cast<std::uint32_t>(info.dosDate),
                        static_cast<std::uint32_t>(info.internal_fa),
                        static_cast<std::uint32_t>(info.external_fa)};
    static thread_local char buffer[1 << 16];
    int got = 0;
    bool consumed = true;
    // Stops as soon as consume refuses a piece; success needs every piece taken and the last read
    // returning 0, the end of the data, rather than a negative error.
    while (consumed && (got = unzReadCurrentFile(m_zip, buffer, sizeof buffer)) > 0)
        consumed = consume(std::string_view(buffer, static_cast<std::size_t>(got)));
    unzCloseCurrentFile(m_zip);
    return consumed && got == 0;
}

// Errors from streamPart pass through unchanged, so a missing part gives nothing with error left
// as it was.
std::optional<std::string> ZipReader::readPart(const std::string& name, std::string& error) {
    std::string bytes;
    const bool read = streamPart(
        name,
        [&](std::string_view piece, double) {
            bytes.append(piece);
            return true;
        },
        error);
    if (!read)
        return std::nullopt;
    return bytes;
}

std::string_view localName(std::string_view qualifiedName) {
    const std::size_t colon = qualifiedName.find(':');
    return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

pugi::xml_node childNamed(const pugi::xml_node& parent, std::string_view name) {
    for (pugi::xml_node node = parent.first_child(); node; node = node.next_sibling())
        if (localName(node.name()) == name)
            return node;
    return {};
}

std::string_view attributeNamed(const pugi::xml_node& node, std::string_view name) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (localName(a.name()) == name)
            return a.value();
    return {};
}

int attributeNumber(std::string_view text, int fallback) {
    int value = 0;
    // from_chars takes no leading space or plus sign and stops at the first non-digit: "12abc"
    // gives 12, while "" or " 7" gives fallback.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : fallback;
}

bool parseXmlPart(pugi::xml_document& document, std::string& bytes, const std::string& part,
                  std::string& error, unsigned options) {
    // The buffer is parsed in place, so bytes must outlive document and every string_view taken
    // from it.
    const pugi::xml_parse_result parsed = document.load_buffer_inplace(bytes.data(), bytes.size(), options);
    if (!parsed) {
        error = "工作簿中的 " + part + " 不是有效的XML（第 " + std::to_string(parsed.offset) + " 字节处）";
        return false;
    }
    return true;
}

std::string partNameOfTarget(std::string_view target) {
    if (target.starts_with('/'))
        return std::string(target.substr(1));
    std::string name = "xl/";
    // Each leading "../" climbs out of xl/ to the archive root: "worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml", "../customXml/item1.xml" becomes "customXml/item1.xml".
    while (target.starts_with("../")) {
        target.remove_prefix(3);
        name.clear();
    }
    return name + std::string(target);
}

std::optional<WorkbookLayout> readWorkbookLayout(ZipReader& zip, std::string& error) {
    std::optional<std::string> workbookBytes = zip.readPart("xl/workbook.xml", error);
    // The relationships are read only when the workbook part was, so an error from the first read
    // is not overwritten.
    std::optional<std::string> relationBytes =
        workbookBytes ? zip.readPart("xl/_rels/workbook.xml.rels", error) : std::nullopt;
    pugi::xml_document workbook;
    pugi::xml_document relations;
    if (!workbookBytes || !relationBytes ||
        !parseXmlPart(workbook, *workbookBytes, "xl/workbook.xml", error) ||
        !parseXmlPart(relations, *relationBytes, "xl/_rels/workbook.xml.rels", error))
        return std::nullopt;
    WorkbookLayout layout;
    const pugi::xml_node root = childNamed(workbook, "workbook");
    const std::string_view date1904 = attributeNamed(childNamed(root, "workbookPr"), "date1904");
    // Both "1" and "true" count as set, the two spellings of an XML boolean; anything else,
    // absence included, means the 1900 date system.
    layout.date1904 = date1904 == "1" || date1904 == "true";
    // Views into the relationships document, which lives until the function returns.
    std::map<std::string_view, std::pair<std::string_view, std::string>> sheetRelations; // id: type, part
    for (pugi::xml_node relation : childNamed(relations, "Relationships").children()) {
        const std::string_view type = attributeNamed(relation, "Type");
        const std::string target = partNameOfTarget(attributeNamed(relation, "Target"));
        // Shared strings, styles and the calculation chain are picked by the end of their Type;
        // every other relationship is kept by its Id, and only those a sheet names are used below.
        if (type.ends_with("/sharedStrings"))
            layout.sharedStringsPart = target;
        else if (type.ends_with("/styles"))
            layout.stylesPart = target;
        else if (type.ends_with("/calcChain"))
            layout.calcChainPart = target;
        else
            sheetRelations[attributeNamed(relation, "Id")] = {type, target};
    }
    for (pugi::xml_node sheet : childNamed(root, "sheets").children()) {
        // The sheet's r:id matches "id" through its local name; a sheet whose relationship is
        // missing is dropped.
        const auto found = sheetRelations.find(attributeNamed(sheet, "id"));
        if (found == sheetRelations.end())
            continue;
        const std::string_view type = found->second.first;
        const std::string_view state = attributeNamed(sheet, "state");
        layout.sheets.push_back(
            WorkbookSheet{std::string(attributeNamed(sheet, "name")), found->second.second,
                          state == "hidden" || state == "veryHidden",
                          !type.ends_with("/chartsheet") && !type.ends_with("/dialogsheet") &&
                              !type.ends_with("/macrosheet")});
    }
    return layout;
}

} // namespace dropship
