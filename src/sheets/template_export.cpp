/*
 * Builds the export by copying the template's zip package part by part. The first worksheet is
 * streamed through writeTemplateSheet, and a few small parts are replaced by edited copies. The
 * sheet is planned first. The styles part is always loaded to add text twins. The workbook part is
 * loaded only when some sheet holds formulas, and the content types and relations only when the
 * calculation chain must go. Each XmlPart marks itself changed, so the copy loop prints it instead
 * of copying the template's bytes. Unusable blames the template; Failed blames writing the output
 * file.
 */
#include "sheets/template_export.h"

#include "sheets/cell_reference.h"
#include "sheets/purchase_export.h"
#include "sheets/template_sheet.h"
#include "sheets/xml_stream.h"
#include "sheets/zip_writer.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <set>

namespace dropship {

namespace {

constexpr const char* kWorkbookPart = "xl/workbook.xml";
constexpr const char* kWorkbookRelationsPart = "xl/_rels/workbook.xml.rels";
constexpr const char* kContentTypesPart = "[Content_Types].xml";
constexpr const char* kTextFormatId = "49"; // the built-in number format "@"

// Compares ASCII case-insensitively; names of different lengths are never equal, since std::equal
// is given both ends.
bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// A small part as a tree that prints back as it was read: declaration, comments and blanks kept.
struct XmlPart {
    std::string name;
    pugi::xml_document document;
    // Set by whichever edit touches the tree; only a changed part is printed in place of the
    // template's bytes.
    bool changed = false;
    std::string bytes; // the document points into them

    bool load(ZipReader& zip, std::string& error) {
        // A part that is absent without a reading error is reported as missing from the workbook.
        std::optional<std::string> read = zip.readPart(name, error);
        if (!read) {
            if (error.empty())
                error = "工作簿中缺少 " + name;
            return false;
        }
        bytes = std::move(*read);
        // parse_full keeps the declaration, comments and processing instructions, and
        // parse_ws_pcdata keeps whitespace-only text, so print gives the part back unchanged apart
        // from the edits.
        return parseXmlPart(document, bytes, name, error, pugi::parse_full | pugi::parse_ws_pcdata);
    }
    std::string print() const {
        struct Writer : pugi::xml_writer {
            std::string text;
            void write(const void* data, std::size_t size) override {
                text.append(static_cast<const char*>(data), size);
            }
        } writer;
        // format_raw adds no indentation. format_no_declaration keeps a part that had no
        // declaration from gaining one; a declaration that was parsed is a node and prints as it
        // was.
        document.save(writer, "", pugi::format_raw | pugi::format_no_declaration);
        return writer.text;
    }
};

// The prefix keeps its colon: "x:workbook" gives "x:", an unprefixed name gives the empty text.
std::string prefixOf(const pugi::xml_node& node) {
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
}

// An existing attribute keeps its place and gets the new value; a missing one is appended last.
void setAttribute(pugi::xml_node node, const char* name, const char* value) {
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        attribute = node.append_attribute(name);
    attribute.set_value(value);
}

// Gives each base style a twin that shows its cells as text (number format "@"), added after the
// workbook's own cell styles, which keep their numbers; a style that is text already is its own.
bool addTextStyles(XmlPart& styles, const std::set<int>& bases, std::map<int, int>& textStyles,
                   std::string& error) {
    pugi::xml_node cellStyles = childNamed(childNamed(styles.document, "styleSheet"), "cellXfs");
    std::vector<pugi::xml_node> formats;
    for (pugi::xml_node xf : cellStyles.children())
        if (localName(xf.name()) == "xf")
            formats.push_back(xf);
    if (formats.empty()) {
        error = "工作簿的样式中没有单元格格式";
        return false;
    }
    // Indexes below ownCount are the template's own styles; twins take the following indexes in
    // the order they are appended. With 5 own formats and bases {0, 3}, neither of them text, the
    // twins are 5 and 6.
    const std::size_t ownCount = formats.size();
    std::map<std::size_t, int> twins;
    for (const int base : bases) {
        // A base outside the template's styles falls back to format 0, but textStyles stays keyed
        // by the base as the sheet wrote it.
        const std::size_t from = base >= 0 && static_cast<std::size_t>(base) < ownCount ? base : 0;
        const pugi::xml_node xf = formats[from];
        const std::string_view applied = attributeNamed(xf, "applyNumberFormat");
        // A style that already shows "@" maps to itself, unless applyNumberFormat is explicitly
        // "0" or "false".
        if (attributeNamed(xf, "numFmtId") == kTextFormatId && applied != "0" && applied != "false") {
            textStyles[base] = static_cast<int>(from);
            continue;
        }
        // Twins are keyed by source format, so bases that fall back to the same format share one
        // twin.
        auto twin = twins.find(from);
        if (twin == twins.end()) {
            // Inserting right after the last xf keeps each twin's position among the xf elements
            // equal to its index in formats.
            pugi::xml_node copy = cellStyles.insert_copy_after(xf, formats.back());
            setAttribute(copy, "numFmtId", kTextFormatId);
            setAttribute(copy, "applyNumberFormat", "1");
            formats.push_back(copy);
            twin = twins.emplace(from, static_cast<int>(formats.size() - 1)).first;
        }
        textStyles[base] = twin->second;
    }
    if (formats.size() > ownCount) {
        // The count attribute is corrected only where the template has one.
        if (cellStyles.attribute("count"))
            cellStyles.attribute("count").set_value(std::to_string(formats.size()).c_str());
        styles.changed = true;
    }
    return true;
}

// Asks a spreadsheet to calculate every formula when it opens the workbook: their saved values
// were calculated from the template's cells.
void recalculateOnLoad(XmlPart& workbook) {
    pugi::xml_node root = childNamed(workbook.document, "workbook");
    // An existing calcPr is kept with its other settings; only fullCalcOnLoad is set on it.
    pugi::xml_node calculation = childNamed(root, "calcPr");
    if (!calculation) {
        // Its place among the workbook's parts is fixed: before these.
        static constexpr std::string_view kLater[] = {
            "oleSize",       "customWorkbookViews", "pivotCaches",       "smartTagPr", "smartTagTypes",
            "webPublishing", "fileRecoveryPr",      "webPublishObjects", "extLst"};
        // The first child named in kLater marks the insertion point; without one, calcPr goes
        // last.
        pugi::xml_node later;
        for (pugi::xml_node child = root.first_child(); child && !later; child = child.next_sibling())
            if (std::find(std::begin(kLater), std::end(kLater), localName(child.name())) != std::end(kLater))
                later = child;
        // calcPr takes the root's prefix, so a workbook written as <x:workbook> gets <x:calcPr>.
        const std::string name = prefixOf(root) + "calcPr";
        calculation = later ? root.insert_child_before(name.c_str(), later) : root.append_child(name.c_str());
    }
    setAttribute(calculation, "fullCalcOnLoad", "1");
    workbook.changed = true;
}

// Takes out the children of the root whose attribute matches.
void removeEntries(XmlPart& part, std::string_view attribute,
                   const std::function<bool(std::string_view)>& matches) {
    pugi::xml_node root = part.document.document_element();
    for (pugi::xml_node child = root.first_child(); child;) {
        // The next sibling is taken before removal, since a removed node no longer links to its
        // siblings.
        const pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_element && matches(attributeNamed(child, attribute))) {
            root.remove_child(child);
            part.changed = true;
        }
        child = next;
    }
}

// Scans a whole part and stops at the first f element, wherever it appears.
class FormulaProbe : public XmlStream {
  public:
    bool found = false;

  protected:
    void start(std::string_view name, const char**) override {
        if (name == "f") {
            found = true;
            stop();
        }
    }
    void end(std::string_view) override {}
};

// A part that cannot be read counts as holding no formula, because found stays false.
bool holdsFormula(ZipReader& zip, const std::string& part) {
    FormulaProbe probe;
    std::string error;
    if (zip.streamPart(
            part, [&](std::string_view piece, double) { return probe.feed(piece, false); }, error))
        probe.feed({}, true);
    return probe.found;
}

TemplateWrite unusable(std::string error) {
    return TemplateWrite{TemplateWrite::Outcome::Unusable, std::move(error), {}};
}

} // namespace

TemplateWrite writeIntoTemplate(const std::filesystem::path& templateFile, const std::filesystem::path& file,
                                const std::vector<PackedRow>& rows, int columns) {
    ZipReader zip(templateFile);
    // The outcome is Unusable whenever the template itself cannot be used; Failed is kept for rows
    // the sheet cannot hold and for writing errors.
    if (!zip.isOpen())
        return unusable("不是Excel工作簿（不是zip文件）");
    std::string error;
    const std::optional<WorkbookLayout> layout = readWorkbookLayout(zip, error);
    if (!layout)
        return unusable(error.empty() ? "不是Excel工作簿（缺少 xl/workbook.xml）" : error);
    // The first entry marked as a worksheet, in the workbook's order, is the one written into.
    const auto sheet = std::find_if(layout->sheets.begin(), layout->sheets.end(),
                                    [](const WorkbookSheet& each) { return each.worksheet; });
    if (sheet == layout->sheets.end())
        return unusable("不是Excel工作簿（缺少工作表）");
    if (layout->stylesPart.empty())
        return unusable("工作簿中没有样式部分");
    // Too many rows is Failed, not Unusable, because the template is not at fault.
    if (rows.size() > static_cast<std::size_t>(kSheetRows))
        return TemplateWrite{TemplateWrite::Outcome::Failed, "行数超出工作表的范围", {}};
    const TextArea area{static_cast<int>(rows.size()), columns};

    TemplateSheetPlan plan;
    // Planning reads the sheet once before anything is written. It gives the base styles, the
    // formula flags, the merge counts and the shared formulas that get written over.
    error = planTemplateSheet(zip, sheet->part, area, plan);
    if (!error.empty())
        return unusable(error);
    XmlPart styles{layout->stylesPart, {}, false, {}};
    std::map<int, int> textStyles;
    if (!styles.load(zip, error) || !addTextStyles(styles, plan.baseStyles, textStyles, error))
        return unusable(error);

    XmlPart workbook{kWorkbookPart, {}, false, {}};
    // Other sheets are probed only when the written sheet has no formula, and any_of stops at the
    // first sheet that does.
    const bool formulas =
        plan.hasFormula ||
        std::any_of(layout->sheets.begin(), layout->sheets.end(), [&](const WorkbookSheet& each) {
            return each.worksheet && each.part != sheet->part && holdsFormula(zip, each.part);
        });
    if (formulas) {
        if (!workbook.load(zip, error))
            return unusable(error);
        recalculateOnLoad(workbook);
    }
    // The order of calculation names cells that no longer hold a formula: a spreadsheet would call
    // the workbook damaged. Without it, it works the order out again.
    XmlPart contentTypes{kContentTypesPart, {}, false, {}};
    XmlPart relations{kWorkbookRelationsPart, {}, false, {}};
    // The calculation chain is dropped only when the package has one and a formula was written
    // over or moved.
    const bool dropCalcChain =
        !layout->calcChainPart.empty() && (plan.formulaWrittenOver || plan.formulaMoved);
    if (dropCalcChain) {
        if (!contentTypes.load(zip, error) || !relations.load(zip, error))
            return unusable(error);
        // Content types name parts by absolute path, so the chain's part name gets a leading
        // slash.
        const std::string calcChainName = "/" + layout->calcChainPart;
        removeEntries(contentTypes, "PartName",
                      [&](std::string_view name) { return sameName(name, calcChainName); });
        // The relation is matched by its type, whatever target path the template gives it.
        removeEntries(relations, "Type", [](std::string_view type) { return type.ends_with("/calcChain"); });
    }

    ZipWriter out(file);
    TemplateWrite result{TemplateWrite::Outcome::Written, {}, {}};
    // Parts are written in the template's order; the loop stops at the first output failure or
    // template error.
    for (const std::string& name : zip.partNames()) {
        if (out.failed() || !result.error.empty())
            break;
        if (dropCalcChain && sameName(name, layout->calcChainPart))
            continue;
        if (sameName(name, sheet->part)) {
            // Past 4 GB only with cells far beyond a shop's lists: the estimate errs on the large side.
            std::uint64_t listBytes = 0;
            for (const PackedRow& row : rows)
                listBytes += row.cellBytes() * 3 / 2 + 64 * static_cast<std::uint64_t>(columns);
            out.beginPart(name, listBytes > (std::uint64_t{1} << 31));
            TemplateSheetWrite written =
                writeTemplateSheet(zip, sheet->part, plan, textStyles, rows, area,
                                   [&](std::string_view piece) { return out.write(piece); });
            // Errors caused by output failing are left to out.failed below, so they count as
            // Failed rather than as a fault of the template.
            if (!written.error.empty() && !written.outputFailed)
                result.error = written.error;
            result.cutRows = std::move(written.cutRows);
            out.endPart();
            continue;
        }
        const XmlPart* replaced = nullptr;
        // Only changed parts replace the template's bytes; a part that was loaded but never edited
        // is copied as it is.
        for (const XmlPart* part : {&styles, &workbook, &contentTypes, &relations})
            if (part->changed && sameName(name, part->name))
                replaced = part;
        if (replaced) {
            const std::string bytes = replaced->print();
            // If beginPart or write fails, out.failed() ends the loop on the next part.
            if (out.beginPart(name, false) && out.write(bytes))
                out.endPart();
        } else if (!out.copyPart(zip, name) && !out.failed()) {
            result.error = "模板中的 " + name + " 无法读取";
        }
    }
    // close runs even after an error, so the output file is always finished or reported.
    const bool closed = out.close();
    // Output failures win over template errors, reported with the file error's text when there is
    // one.
    if (out.failed() || !closed)
        return TemplateWrite{TemplateWrite::Outcome::Failed,
                             "无法写入：" +
                                 (out.failure() ? fileErrorText(out.failure()) : std::string("写入出错")),
                             {}};
    // A template part that could not be read makes the result Unusable, even though a file was
    // written and cutRows is filled.
    if (!result.error.empty())
        result.outcome = TemplateWrite::Outcome::Unusable;
    return result;
}

} // namespace dropship
