/*
 * Rewrites the template's first worksheet as it streams through: the template's bytes pass on
 * unchanged, and the list's rows are spliced in. For each tag, SheetWriter keeps the bytes up to
 * it, puts new text, or leaves the element out. m_dropDepth counts nested tags until the element's
 * end. Rows in the written area get the list's cells in place of the template's cells in those
 * columns. Missing rows are inserted in order, and the dimension and merged ranges reaching into
 * the area are rewritten. Shared formulas whose first cell is written over get their own formula.
 * writeTemplateSheet runs the writer through streamSheetPart.
 */
#include "sheets/template_sheet.h"

#include "sheets/cell_reference.h"
#include "sheets/formula_shift.h"
#include "sheets/sheet_cursor.h"
#include "sheets/xml_rewriter.h"
#include "text/gbk.h"

#include <algorithm>

namespace dropship {

namespace {

// The element's start tag again, with the attributes in set changed (or added) and the one
// named omit left out.
std::string startTag(std::string_view qualifiedName, const char** attributes,
                     const std::vector<std::pair<std::string_view, std::string>>& set,
                     std::string_view omit = {}) {
    // Attributes in set that the tag lacks come first, then the tag's own in their order, with
    // replaced values. A <row r="7" spans="1:3"> given r=5 and omit "spans" becomes <row r="5">.
    std::string tag = "<" + std::string(qualifiedName);
    auto append = [&](std::string_view name, std::string_view value) {
        tag += ' ';
        tag += name;
        tag += "=\"";
        appendXmlEscaped(tag, value, true);
        tag += '"';
    };
    for (std::size_t i = 0; i < set.size(); ++i) {
        bool present = false;
        // attributes is a null-terminated array of name/value pairs.
        for (const char** a = attributes; a[0]; a += 2)
            present = present || set[i].first == a[0];
        if (!present)
            append(set[i].first, set[i].second);
    }
    for (const char** a = attributes; a[0]; a += 2) {
        if (omit == a[0])
            continue;
        std::string_view value = a[1];
        for (std::size_t i = 0; i < set.size(); ++i)
            if (set[i].first == a[0])
                value = set[i].second;
        append(a[0], value);
    }
    tag += '>';
    return tag;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// "_x" followed by four hex digits and "_" is how spreadsheet text escapes a character. A literal
// underscore starting that pattern must itself be escaped, or it would be read as one.
bool looksLikeEscape(std::string_view text, std::size_t at) {
    return at + 7 <= text.size() && text[at + 1] == 'x' && isHexDigit(text[at + 2]) &&
           isHexDigit(text[at + 3]) && isHexDigit(text[at + 4]) && isHexDigit(text[at + 5]) &&
           text[at + 6] == '_';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

class SheetWriter : public XmlRewriter {
  public:
    // Column styles start at 0, the default style; cell styles start at -1, meaning the template
    // has no cell there.
    SheetWriter(const TemplateSheetPlan& plan, const std::map<int, int>& textStyles,
                const std::vector<PackedRow>& rows, TextArea area,
                const std::function<bool(std::string_view)>& output)
        : XmlRewriter(output), m_plan(plan), m_textStyles(textStyles), m_rows(rows), m_area(area),
          m_columnStyles(static_cast<std::size_t>(area.columns), 0),
          m_cellStyles(static_cast<std::size_t>(area.columns), -1) {}

    std::vector<int> cutRows;

  protected:
    void start(std::string_view name, const char** attributes) override {
        // While an element is left out, every nested start tag deepens the count, so its matching
        // end is found.
        if (m_dropDepth > 0) {
            ++m_dropDepth;
            return;
        }
        // Every tag offers its r attribute to the cursor, but only sheetData, row and c take it.
        if (m_cursor.start(name, attribute(attributes, "r"))) {
            if (name == "sheetData")
                startSheetData();
            else if (name == "row")
                startRow(attributes);
            else
                startCell(attributes);
            return;
        }
        // The dimension is rewritten only when there are rows to write; otherwise the template's
        // dimension stays.
        if (name == "dimension" && m_area.rows > 0) {
            keepTo(eventOffset());
            put(dimension(attribute(attributes, "ref")));
            m_dropDepth = 1;
        } else if (name == "col") {
            // A col range is clipped to the written columns, and max defaults to min. With min 2,
            // max 10 and 6 written columns, columns 2..6 take its style.
            const int first = std::max(attributeNumber(attribute(attributes, "min"), 1), 1);
            const int last = std::min(attributeNumber(attribute(attributes, "max"), first), m_area.columns);
            for (int column = first; column <= last; ++column)
                m_columnStyles[static_cast<std::size_t>(column - 1)] =
                    attributeNumber(attribute(attributes, "style"), 0);
        } else if (name == "f" && m_cursor.inCell()) {
            startFormula(attributes);
        } else if (name == "mergeCells" && m_plan.mergesDropped > 0) {
            keepTo(eventOffset());
            if (m_plan.mergesKept == 0) {
                m_dropDepth = 1;
            } else {
                put(startTag(eventName(), attributes, {{"count", std::to_string(m_plan.mergesKept)}}));
                dropTo(eventEnd());
            }
        } else if (name == "mergeCell") {
            const std::optional<CellRange> range = parseRange(attribute(attributes, "ref"));
            // The area begins at A1, so a range reaches into it exactly when its top-left corner
            // lies inside. With 10 rows and 6 columns, B12:C13 (first row 11) is kept.
            if (range && reachesInto(*range, m_area)) {
                keepTo(eventOffset());
                m_dropDepth = 1;
            }
        }
    }

    void end(std::string_view name) override {
        if (m_dropDepth > 0) {
            if (--m_dropDepth > 0)
                return;
            // When the outermost left-out element ends, its bytes are skipped through its end tag.
            dropTo(eventEnd());
        } else if (name == "row" && m_rebuilding && m_cursor.inRow() && !m_cursor.inCell()) {
            // A rebuilt row with no template cell beyond the area still needs the list's cells,
            // written just before </row>.
            if (!m_rowWrittenWhole && !m_cellsWritten) {
                keepTo(eventOffset());
                putCells(m_cursor.row(), m_rowStyle);
            }
            m_rebuilding = false;
        } else if (name == "sheetData" && m_cursor.inSheetData() && !m_cursor.inRow() &&
                   !m_sheetDataWrittenWhole) {
            keepTo(eventOffset());
            // List rows past the template's last row are added before </sheetData>.
            putRowsBefore(m_area.rows);
        }
        // The cursor moves last, so the checks above see the state inside the closing element.
        m_cursor.end(name);
    }

  private:
    void startSheetData() {
        // <cols> comes before <sheetData>, so every column style is known here and the default
        // text style of each written column can be fixed.
        m_prefix = eventPrefix();
        for (int column = 0; column < m_area.columns; ++column) {
            m_defaultStyles.push_back(textStyle(m_columnStyles[static_cast<std::size_t>(column)]));
            m_cellStarts.push_back("<" + m_prefix + "c r=\"" + columnLetters(column));
        }
        m_textStart = " t=\"inlineStr\"><" + m_prefix + "is><" + m_prefix + "t";
        m_textEnd = "</" + m_prefix + "t></" + m_prefix + "is></" + m_prefix + "c>";
        // A self-closing <sheetData/> is expanded so that all the list's rows can go inside it.
        if (!eventBytes().ends_with("/>"))
            return;
        // <sheetData/>: a template without cells
        keepTo(eventOffset());
        put("<" + m_prefix + "sheetData>");
        putRowsBefore(m_area.rows);
        put("</" + m_prefix + "sheetData>");
        dropTo(eventEnd());
        m_sheetDataWrittenWhole = true;
    }

    void startRow(const char** attributes) {
        const int row = m_cursor.row();
        keepTo(eventOffset());
        // A row number already passed inside the area would be a duplicate, so the template's row
        // is left out.
        if (row < m_nextRow && row < m_area.rows) {
            m_dropDepth = 1; // a second row of a number already written: no sheet can hold both
            return;
        }
        // List rows missing from the template are written first. A row past the area is kept as it
        // is, after all the list's rows.
        putRowsBefore(std::min(row, m_area.rows));
        if (row >= m_area.rows)
            return;
        m_rebuilding = true;
        m_cellsWritten = false;
        // A row's s counts only when customFormat is true; -1 means the cells fall back to their
        // column's style.
        m_rowStyle = attributeIsTrue(attribute(attributes, "customFormat"))
                         ? attributeNumber(attribute(attributes, "s"), 0)
                         : -1;
        std::fill(m_cellStyles.begin(), m_cellStyles.end(), -1);
        m_nextRow = row + 1;
        // The written cells may reach past the columns the row said it spans: the hint goes.
        m_rowWrittenWhole = eventBytes().ends_with("/>");
        // r is written out again from the cursor's numbering, and spans is left out.
        put(startTag(eventName(), attributes, {{"r", std::to_string(row + 1)}}, "spans"));
        dropTo(eventEnd());
        // A self-closing row has no cells and no end tag, so its cells and the closing tag are put
        // now, in place of the original "/>".
        if (m_rowWrittenWhole) {
            putCells(row, m_rowStyle);
            put("</" + std::string(eventName()) + ">");
        }
    }

    void startCell(const char** attributes) {
        if (!m_rebuilding)
            return;
        const int column = m_cursor.column();
        // A template cell in a written column only lends its style and is left out. The first cell
        // past the area gets the list's cells written before it, once per row.
        if (column < m_area.columns) {
            m_cellStyles[static_cast<std::size_t>(column)] = attributeNumber(attribute(attributes, "s"), 0);
            keepTo(eventOffset());
            m_dropDepth = 1;
        } else if (!m_cellsWritten) {
            keepTo(eventOffset());
            putCells(m_cursor.row(), m_rowStyle);
        }
    }

    // A cell that shared a formula whose first cell is written over gets the formula as its own.
    void startFormula(const char** attributes) {
        // Only cells following a shared formula carry no ref; the formula's first cell carries one
        // and is not touched here.
        if (attribute(attributes, "t") != "shared" || !attribute(attributes, "ref").empty())
            return;
        const auto source = m_plan.overwrittenSharedFormulas.find(attribute(attributes, "si"));
        if (source == m_plan.overwrittenSharedFormulas.end())
            return;
        const std::string name(eventName());
        std::string formula = "<" + name + ">";
        // The formula is moved by this cell's offset from the shared formula's first cell: a cell
        // two rows below and one column right shifts by 2 and 1.
        appendXmlEscaped(formula,
                         shiftFormula(source->second.text, m_cursor.row() - source->second.row,
                                      m_cursor.column() - source->second.column),
                         false);
        formula += "</" + name + ">";
        // The original f element, self-closing or not, is left out and this one put in its place.
        keepTo(eventOffset());
        put(formula);
        m_dropDepth = 1;
    }

    std::string dimension(std::string_view oldReference) const {
        // The new dimension spans from A1 to the larger of the list's area and the old extent. A
        // 100-row, 6-column list with an old A1:H20 gives A1:H100.
        CellRange range{0, 0, m_area.rows - 1, m_area.columns - 1};
        if (const std::optional<CellRange> old = parseRange(oldReference)) {
            range.lastRow = std::max(range.lastRow, old->lastRow);
            range.lastColumn = std::max(range.lastColumn, old->lastColumn);
        }
        return "<" + std::string(eventName()) +
               " ref=\"A1:" + referenceText(range.lastRow, range.lastColumn) + "\"/>";
    }

    int textStyle(int base) const {
        const auto found = m_textStyles.find(base);
        if (found != m_textStyles.end())
            return found->second;
        // A base missing from the map gets style 0's twin.
        return m_textStyles.at(0); // a style the workbook does not have: its default
    }

    void putRowsBefore(int end) {
        for (; m_nextRow < end; ++m_nextRow) {
            // Rows the template lacks take no row style, so their cells use their column's style.
            put("<" + m_prefix + "row r=\"" + std::to_string(m_nextRow + 1) + "\">");
            std::fill(m_cellStyles.begin(), m_cellStyles.end(), -1);
            putCells(m_nextRow, -1);
            put("</" + m_prefix + "row>");
        }
    }

    // The row's list cells, each in the text twin of its own style, its row's or its column's.
    void putCells(int row, int rowStyle) {
        // The flag stops the row's end or a later cell from writing the same cells again.
        m_cellsWritten = true;
        const PackedRow& cells = m_rows[static_cast<std::size_t>(row)];
        const std::string number = std::to_string(row + 1);
        bool cut = false;
        for (int column = 0; column < m_area.columns; ++column) {
            const int own = m_cellStyles[static_cast<std::size_t>(column)];
            // A template cell's own style comes first, then the row's custom style, then the
            // column's. A template cell with s=3 gets the twin of 3.
            const int style = own >= 0        ? textStyle(own)
                              : rowStyle >= 0 ? textStyle(rowStyle)
                                              : m_defaultStyles[static_cast<std::size_t>(column)];
            m_cell.assign(m_cellStarts[static_cast<std::size_t>(column)]);
            m_cell.append(number).append("\" s=\"").append(std::to_string(style)).append("\"");
            const std::string text = gbkToUtf8(cells.cell(column));
            // An empty list cell is still written as a blank cell in its style.
            if (text.empty()) {
                m_cell.append("/>");
                put(m_cell);
                continue;
            }
            const std::string_view within = cellTextWithinLimit(text);
            // A row enters cutRows at most once, however many of its cells were cut.
            cut = cut || within.size() < text.size();
            m_cell.append(m_textStart);
            // Leading or trailing blanks need xml:space="preserve", or a spreadsheet may strip
            // them.
            if (isBlank(within.front()) || isBlank(within.back()))
                m_cell.append(" xml:space=\"preserve\"");
            m_cell.push_back('>');
            appendCellText(m_cell, within);
            m_cell.append(m_textEnd);
            put(m_cell);
        }
        if (cut)
            cutRows.push_back(row);
    }

    const TemplateSheetPlan& m_plan;
    const std::map<int, int>& m_textStyles;
    const std::vector<PackedRow>& m_rows;
    TextArea m_area;
    SheetCursor m_cursor;
    std::string m_prefix;             // of the sheet's elements ("x:" when they are written <x:row>)
    std::vector<int> m_columnStyles;  // <cols> style of each written column
    std::vector<int> m_defaultStyles; // text style of a new cell of each written column
    std::vector<int> m_cellStyles;    // style of the template's cell in each written column (-1: none)
    int m_dropDepth = 0;              // > 0 while an element is left out
    int m_nextRow = 0;                // the first list row not yet written
    bool m_rebuilding = false;        // inside a template row the list writes over
    bool m_rowWrittenWhole = false;   // that row was <row/>, written at once
    bool m_cellsWritten = false;      // the list's cells of that row are written
    int m_rowStyle = -1;              // that row's own style, -1 when it has none
    bool m_sheetDataWrittenWhole = false;
    std::vector<std::string> m_cellStarts; // "<c r=\"B" for each written column
    std::string m_textStart;               // from the cell's type to its text
    std::string m_textEnd;
    std::string m_cell;
};

} // namespace

// Escapes &, < and >, and turns each control character other than tab and newline into _x00HH_. An
// underscore that starts an escape pattern becomes _x005F_. So carriage return (0x0D) becomes
// _x000D_, and literal "_x0041_" becomes "_x005F_x0041_".
void appendCellText(std::string& out, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t plain = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const bool control = c < 0x20 && c != '\t' && c != '\n';
        if (!control && c != '_' && c != '&' && c != '<' && c != '>')
            continue;
        if (c == '_' && !looksLikeEscape(utf8, i))
            continue;
        out.append(utf8.substr(plain, i - plain));
        // plain marks the start of the run not yet copied, so unescaped text is appended in one
        // piece.
        plain = i + 1;
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += std::string("_x00") + kHex[c >> 4] + kHex[c & 0xF] + "_";
    }
    out.append(utf8.substr(plain));
}

TemplateSheetWrite writeTemplateSheet(ZipReader& zip, const std::string& part, const TemplateSheetPlan& plan,
                                      const std::map<int, int>& textStyles,
                                      const std::vector<PackedRow>& rows, TextArea area,
                                      const std::function<bool(std::string_view)>& output) {
    SheetWriter writer(plan, textStyles, rows, area, output);
    TemplateSheetWrite result;
    // The writer serves both as the stream, whose error and stop streamSheetPart reads, and as the
    // parser the pieces go to.
    result.error = streamSheetPart(
        zip, part, writer, [&](std::string_view piece, bool last) { return writer.rewrite(piece, last); });
    // Reported separately, so the caller can tell a failed output from a fault in the template.
    result.outputFailed = writer.outputFailed();
    result.cutRows = std::move(writer.cutRows);
    return result;
}

} // namespace dropship
