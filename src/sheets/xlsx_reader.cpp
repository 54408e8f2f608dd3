#include "sheets/xlsx_reader.h"

#include "sheets/cell_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <minizip/unzip.h>
#include <optional>
#include <pugixml.hpp>
#include <string_view>

namespace dropship {

namespace {

// A part larger than this is not read: no order file comes near it, a zip bomb would.
constexpr std::size_t kMaxPartBytes = std::size_t{1} << 30;

struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};
using Zip = std::unique_ptr<void, ZipCloser>;

// The bytes of one part, or nothing when the archive has no such part or it cannot be read.
std::optional<std::string> readPart(unzFile zip, const std::string& name, std::string& error) {
    if (unzLocateFile(zip, name.c_str(), 2 /* part names ignore case */) != UNZ_OK)
        return std::nullopt;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK) {
        error = "工作簿中的 " + name + " 无法读取";
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(std::min<std::size_t>(info.uncompressed_size, kMaxPartBytes));
    char buffer[1 << 16];
    int got = 0;
    while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
        if (bytes.size() + static_cast<std::size_t>(got) > kMaxPartBytes) {
            got = -1;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    const int closed = unzCloseCurrentFile(zip); // reports a wrong checksum
    if (got < 0 || closed != UNZ_OK) {
        error = "工作簿中的 " + name + " 已损坏";
        return std::nullopt;
    }
    return bytes;
}

// Element names without their namespace prefix: some writers prefix every element.
std::string_view localName(const pugi::xml_node& node) {
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node child(const pugi::xml_node& parent, std::string_view name) {
    for (pugi::xml_node node = parent.first_child(); node; node = node.next_sibling())
        if (localName(node) == name)
            return node;
    return {};
}

// The value of an attribute by its local name (r:id and id alike).
std::string_view attribute(const pugi::xml_node& node, std::string_view name) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        std::string_view attributeName = a.name();
        const std::size_t colon = attributeName.find(':');
        if (colon != std::string_view::npos)
            attributeName.remove_prefix(colon + 1);
        if (attributeName == name)
            return a.value();
    }
    return {};
}

int toInt(std::string_view text, int fallback) {
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : fallback;
}

// Text in cells is written with _xHHHH_ for characters XML cannot hold (control characters).
void appendUnescaped(std::string& out, std::string_view text) {
    std::size_t pos = 0;
    while (true) {
        const std::size_t mark = text.find("_x", pos);
        if (mark == std::string_view::npos || mark + 7 > text.size()) {
            out.append(text.substr(pos));
            return;
        }
        unsigned code = 0;
        const char* hex = text.data() + mark + 2;
        const auto parsed = std::from_chars(hex, hex + 4, code, 16);
        if (parsed.ptr != hex + 4 || text[mark + 6] != '_') {
            out.append(text.substr(pos, mark + 2 - pos));
            pos = mark + 2;
            continue;
        }
        out.append(text.substr(pos, mark - pos));
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        pos = mark + 7;
    }
}

// The text of a string item (<si> or <is>): its <t>, or the <t> of each rich-text run; the
// phonetic runs (<rPh>) are hints, not text.
std::string stringItemText(const pugi::xml_node& item) {
    std::string text;
    for (pugi::xml_node part = item.first_child(); part; part = part.next_sibling()) {
        const std::string_view name = localName(part);
        if (name == "t")
            appendUnescaped(text, part.text().get());
        else if (name == "r")
            if (pugi::xml_node t = child(part, "t"))
                appendUnescaped(text, t.text().get());
    }
    return text;
}

// Column and row (0-based) of a reference such as "AB12"; -1 for a part that is missing or that
// no sheet can hold.
std::pair<int, int> parseReference(std::string_view reference) {
    constexpr int kLastColumn = 16384;
    int column = 0;
    std::size_t i = 0;
    for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z'; ++i)
        // Letters past the last column are read but not counted: the count would overflow.
        if (column <= kLastColumn)
            column = column * 26 + (reference[i] - 'A' + 1);
    const int row = toInt(reference.substr(i), 0);
    return {i == 0 || column > kLastColumn ? -1 : column - 1, row >= 1 ? row - 1 : -1};
}

class XlsxReader {
  public:
    XlsxReader(unzFile zip, ReadLimits limits) : m_zip(zip), m_limits(limits) {}

    SheetRead read() {
        SheetRead result;
        const std::optional<std::string> sheetPart = findFirstSheet(result.error);
        if (!sheetPart) {
            if (result.error.empty())
                result.error = "不是Excel工作簿（缺少工作表）";
            return result;
        }
        if (!readSharedStrings(result.error) || !readStyles(result.error))
            return result;
        std::string bytes;
        pugi::xml_document document;
        if (!loadPart(*sheetPart, bytes, document, result.error)) {
            if (result.error.empty())
                result.error = "工作簿中缺少 " + *sheetPart;
            return result;
        }
        readCells(child(child(document, "worksheet"), "sheetData"), result.sheet);
        result.sheet.trim();
        return result;
    }

  private:
    bool parse(pugi::xml_document& document, std::string& bytes, const std::string& part,
               std::string& error) {
        const pugi::xml_parse_result parsed = document.load_buffer_inplace(
            bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
        if (!parsed) {
            error = "工作簿中的 " + part + " 不是有效的XML：" + parsed.description();
            return false;
        }
        return true;
    }

    // Reads and parses a part into bytes, which the document points into. False when the part is
    // missing (error stays empty) or cannot be read or parsed (error says why).
    bool loadPart(const std::string& name, std::string& bytes, pugi::xml_document& document,
                  std::string& error) {
        std::optional<std::string> read = readPart(m_zip, name, error);
        if (!read)
            return false;
        bytes = std::move(*read);
        return parse(document, bytes, name, error);
    }

    // The part name of the workbook's first sheet, through the workbook's relationships. Also
    // finds the shared strings and styles parts and the date system.
    std::optional<std::string> findFirstSheet(std::string& error) {
        std::string workbookBytes;
        std::string relationBytes;
        pugi::xml_document workbook;
        pugi::xml_document relations;
        if (!loadPart("xl/workbook.xml", workbookBytes, workbook, error) ||
            !loadPart("xl/_rels/workbook.xml.rels", relationBytes, relations, error))
            return std::nullopt;
        const pugi::xml_node root = child(workbook, "workbook");
        const std::string_view date1904 = attribute(child(root, "workbookPr"), "date1904");
        m_date1904 = date1904 == "1" || date1904 == "true";
        std::map<std::string_view, std::pair<std::string_view, std::string>> sheetRelations; // id: type, part
        for (pugi::xml_node relation : child(relations, "Relationships").children()) {
            const std::string_view type = attribute(relation, "Type");
            const std::string target = partName(attribute(relation, "Target"));
            if (type.ends_with("/sharedStrings"))
                m_sharedStringsPart = target;
            else if (type.ends_with("/styles"))
                m_stylesPart = target;
            else
                sheetRelations[attribute(relation, "Id")] = {type, target};
        }
        // The first sheet that is a worksheet: chart and dialog sheets hold no cells.
        std::optional<std::string> sheetPart;
        for (pugi::xml_node sheet : child(root, "sheets").children()) {
            const auto found = sheetRelations.find(attribute(sheet, "id"));
            if (found == sheetRelations.end() || found->second.first.ends_with("/chartsheet") ||
                found->second.first.ends_with("/dialogsheet") || found->second.first.ends_with("/macrosheet"))
                continue;
            sheetPart = found->second.second;
            break;
        }
        return sheetPart;
    }

    // Targets are relative to xl/, or absolute from the archive's root.
    static std::string partName(std::string_view target) {
        if (target.starts_with('/'))
            return std::string(target.substr(1));
        std::string name = "xl/";
        while (target.starts_with("../")) {
            target.remove_prefix(3);
            name.clear();
        }
        return name + std::string(target);
    }

    bool readSharedStrings(std::string& error) {
        if (m_sharedStringsPart.empty())
            return true;
        std::string bytes;
        pugi::xml_document document;
        if (!loadPart(m_sharedStringsPart, bytes, document, error))
            return error.empty(); // a part the workbook names but lacks holds nothing
        for (pugi::xml_node item = child(document, "sst").first_child(); item; item = item.next_sibling())
            if (localName(item) == "si")
                m_sharedStrings.push_back(stringItemText(item));
        return true;
    }

    bool readStyles(std::string& error) {
        if (m_stylesPart.empty())
            return true;
        std::string bytes;
        pugi::xml_document document;
        if (!loadPart(m_stylesPart, bytes, document, error))
            return error.empty();
        const pugi::xml_node root = child(document, "styleSheet");
        std::vector<std::pair<int, NumberFormatKind>> customFormats;
        for (pugi::xml_node format : child(root, "numFmts").children())
            customFormats.emplace_back(toInt(attribute(format, "numFmtId"), -1),
                                       formatCodeKind(attribute(format, "formatCode")));
        for (pugi::xml_node xf : child(root, "cellXfs").children()) {
            const int id = toInt(attribute(xf, "numFmtId"), 0);
            NumberFormatKind kind = builtInFormatKind(id);
            for (const auto& [customId, customKind] : customFormats)
                if (customId == id)
                    kind = customKind;
            m_styleKinds.push_back(kind);
        }
        return true;
    }

    void readCells(const pugi::xml_node& sheetData, Sheet& sheet) {
        int row = -1;
        for (pugi::xml_node rowNode = sheetData.first_child(); rowNode; rowNode = rowNode.next_sibling()) {
            if (localName(rowNode) != "row")
                continue;
            // Kept within -1..kMaxRows, so that neither this nor the next row's count overflows.
            row = static_cast<int>(std::clamp(toInt(attribute(rowNode, "r"), row + 2) - 1LL, -1LL,
                                              static_cast<long long>(kMaxRows)));
            if (row < 0 || row >= kMaxRows)
                continue;
            int column = -1;
            for (pugi::xml_node cell = rowNode.first_child(); cell; cell = cell.next_sibling()) {
                if (localName(cell) != "c")
                    continue;
                const std::string_view reference = attribute(cell, "r");
                column = reference.empty() ? column + 1 : parseReference(reference).first;
                if (column < 0 || column >= m_limits.maxColumns)
                    continue;
                SheetCell value = cellValue(cell);
                if (!value.text.empty())
                    sheet.set(row, column, std::move(value));
            }
        }
    }

    SheetCell cellValue(const pugi::xml_node& cell) const {
        const std::string_view type = attribute(cell, "t");
        const pugi::xml_node valueNode = child(cell, "v");
        const std::string_view value = valueNode.text().get();
        if (type == "s") {
            const int index = toInt(value, -1);
            if (index >= 0 && static_cast<std::size_t>(index) < m_sharedStrings.size())
                return {m_sharedStrings[static_cast<std::size_t>(index)], CellKind::Text};
            return {};
        }
        if (type == "inlineStr")
            return {stringItemText(child(cell, "is")), CellKind::Text};
        if (type == "str") {
            std::string text;
            appendUnescaped(text, value);
            return {std::move(text), CellKind::Text};
        }
        if (type == "b")
            return {value == "1" ? "TRUE" : "FALSE", CellKind::Boolean};
        if (type == "e")
            return {std::string(value), CellKind::Error};
        if (type == "d") {
            if (auto text = isoDateText(value))
                return {std::move(*text), CellKind::DateTime};
            return {std::string(value), CellKind::Text};
        }
        if (value.empty())
            return {};
        double number = 0;
        const auto parsed = std::from_chars(value.data(), value.data() + value.size(), number);
        if (parsed.ec != std::errc())
            return {std::string(value), CellKind::Text};
        const int style = toInt(attribute(cell, "s"), 0);
        const NumberFormatKind kind = style >= 0 && static_cast<std::size_t>(style) < m_styleKinds.size()
                                          ? m_styleKinds[static_cast<std::size_t>(style)]
                                          : NumberFormatKind::Number;
        return numberCell(number, m_date1904, kind);
    }

    static constexpr int kMaxRows = 1048576;

    unzFile m_zip;
    ReadLimits m_limits;
    bool m_date1904 = false;
    std::string m_sharedStringsPart;
    std::string m_stylesPart;
    std::vector<std::string> m_sharedStrings;
    std::vector<NumberFormatKind> m_styleKinds;
};

} // namespace

SheetRead readXlsx(const std::filesystem::path& file, ReadLimits limits) {
    const Zip zip(unzOpen64(file.c_str()));
    if (!zip)
        return SheetRead{{}, "不是Excel工作簿（不是zip文件）"};
    return XlsxReader(zip.get(), limits).read();
}

} // namespace dropship
