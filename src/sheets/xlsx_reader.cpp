/*
 * Reads the rows of every worksheet in an xlsx workbook and hands them, sheet by sheet, to a
 * SheetRowSink. readXlsxRows first reads the workbook layout, then streams the shared strings part
 * into one SharedStrings store and reads the number format kind of each cell style, since sheet
 * cells refer to both by index. Each worksheet is then unzipped piece by piece into a
 * WorksheetStream. Its start, end and text callbacks gather one row's cells and pass the row to
 * the sink when it closes. The sink can skip a sheet or end the reading, and a stop request and
 * progress are checked for each piece.
 */
#include "sheets/xlsx_reader.h"

#include "sheets/cell_reference.h"
#include "sheets/cell_text.h"
#include "sheets/xlsx_package.h"
#include "sheets/xml_stream.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace dropship {

namespace {

// Text in cells is written with _xHHHH_ for characters XML cannot hold (control characters).
void appendUnescaped(std::string& out, std::string_view text) {
    std::size_t pos = 0;
    while (true) {
        // An escape is seven characters, _x, four hex digits and _, e.g. _x000D_ for a carriage
        // return; with fewer than seven left after the mark, the rest is copied as it is.
        const std::size_t mark = text.find("_x", pos);
        if (mark == std::string_view::npos || mark + 7 > text.size()) {
            out.append(text.substr(pos));
            return;
        }
        unsigned code = 0;
        const char* hex = text.data() + mark + 2;
        const auto parsed = std::from_chars(hex, hex + 4, code, 16);
        // Not an escape: the _x is copied and the search resumes just after it, so in _x_x0009_
        // the second escape still decodes.
        if (parsed.ptr != hex + 4 || text[mark + 6] != '_') {
            out.append(text.substr(pos, mark + 2 - pos));
            pos = mark + 2;
            continue;
        }
        out.append(text.substr(pos, mark - pos));
        // The code is written as UTF-8 in one to three bytes: 0x0009 gives one byte, 0x00E9 gives
        // C3 A9.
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

// The shared strings, all in one text: a workbook of 100,000 rows holds hundreds of thousands.
class SharedStrings : public XmlStream {
  public:
    // m_ends holds each item's end offset in m_texts, its start being the previous end: for items
    // "ab", "" and "cde", m_texts is "abcde" and m_ends {2, 2, 5}, so at(2) is "cde"; an index
    // past the end gives an empty view.
    std::string_view at(std::size_t index) const {
        if (index >= m_ends.size())
            return {};
        const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
        return std::string_view(m_texts).substr(begin, m_ends[index] - begin);
    }
    std::size_t size() const { return m_ends.size(); }

  protected:
    // The text of a string item (<si>) is its <t>, or the <t> of each rich-text run; the phonetic
    // runs (<rPh>) are hints, not text.
    void start(std::string_view name, const char**) override {
        // m_phonetic counts open rPh elements, so a <t> inside one is skipped however deep it
        // sits.
        if (name == "si")
            m_inItem = true;
        else if (name == "rPh")
            ++m_phonetic;
        else if (name == "t" && m_inItem && m_phonetic == 0)
            m_inText = true;
    }
    void end(std::string_view name) override {
        if (name == "t" && m_inText) {
            // The text of one <t> is gathered whole first, since it may arrive in several pieces,
            // so an escape split between them still decodes; the runs of a rich-text item append
            // one after another into the same item.
            appendUnescaped(m_texts, m_piece);
            m_piece.clear();
            m_inText = false;
        } else if (name == "rPh" && m_phonetic > 0) {
            --m_phonetic;
        } else if (name == "si" && m_inItem) {
            // An item's end is recorded even when it has no text, so indexes stay in step with the
            // order of the items.
            m_ends.push_back(m_texts.size());
            m_inItem = false;
        }
    }
    void text(std::string_view text) override {
        if (m_inText)
            m_piece.append(text);
    }

  private:
    // Every item's text back to back, one buffer in place of a string per item.
    std::string m_texts;
    std::vector<std::size_t> m_ends;
    std::string m_piece;
    bool m_inItem = false;
    bool m_inText = false;
    int m_phonetic = 0;
};

// The number format kind of each cell style (cellXfs), by index.
std::vector<NumberFormatKind> readStyleKinds(ZipReader& zip, const std::string& part, std::string& error) {
    // Indexed by position in cellXfs, the number a cell's s attribute names.
    std::vector<NumberFormatKind> kinds;
    if (part.empty())
        return kinds;
    // A failed read leaves the reason in error, which the caller checks; a missing part leaves
    // error empty and gives no kinds.
    std::optional<std::string> bytes = zip.readPart(part, error);
    pugi::xml_document document;
    if (!bytes || !parseXmlPart(document, *bytes, part, error))
        return kinds; // a part the workbook names but lacks holds nothing
    const pugi::xml_node root = childNamed(document, "styleSheet");
    std::vector<std::pair<int, NumberFormatKind>> customFormats;
    for (pugi::xml_node format : childNamed(root, "numFmts").children())
        customFormats.emplace_back(attributeNumber(attributeNamed(format, "numFmtId"), -1),
                                   formatCodeKind(attributeNamed(format, "formatCode")));
    for (pugi::xml_node xf : childNamed(root, "cellXfs").children()) {
        // An xf with no readable numFmtId is taken as id 0.
        const int id = attributeNumber(attributeNamed(xf, "numFmtId"), 0);
        NumberFormatKind kind = builtInFormatKind(id);
        // A custom format with the same id replaces the built-in kind, and the last such one wins.
        for (const auto& [customId, customKind] : customFormats)
            if (customId == id)
                kind = customKind;
        kinds.push_back(kind);
    }
    return kinds;
}

// One worksheet's rows, parsed as its XML arrives.
class WorksheetStream : public XmlStream {
  public:
    WorksheetStream(SheetRowSink& sink, const ReadLimits& limits, const SharedStrings& strings,
                    const std::vector<NumberFormatKind>& styleKinds, bool date1904)
        : m_sink(sink), m_limits(limits), m_strings(strings), m_styleKinds(styleKinds), m_date1904(date1904) {
    }

    // How the sink ended the reading, when it did.
    ReadStep step() const { return m_step; }

  protected:
    void start(std::string_view name, const char** attributes) override {
        // Cells outside a row, or in a row skipped for its number, are ignored.
        if (name == "c" && m_row >= 0) {
            const std::string_view reference = attribute(attributes, "r");
            // A cell without a reference follows the previous one; m_column is -1 at each row's
            // start, so the first such cell is column 0.
            m_column = reference.empty() ? m_column + 1 : parseReference(reference).first;
            // Columns past maxColumns or not asked for are still parsed, to learn whether the row
            // holds anything, but their text is not kept.
            m_wanted = m_column >= 0 && m_column < m_limits.maxColumns && m_sink.wantsColumn(m_column);
            m_type = attribute(attributes, "t");
            // A missing or non-numeric s means style 0.
            m_style = attributeNumber(attribute(attributes, "s"), 0);
            m_value.clear();
            m_inlineText.clear();
            m_cellHasValue = false;
        } else if (name == "v") {
            m_capture = Capture::Value;
        } else if (name == "is") {
            m_inInline = true;
        } else if (name == "rPh") {
            ++m_phonetic;
        } else if (name == "t" && m_inInline && m_phonetic == 0) {
            m_capture = Capture::InlineText;
            m_piece.clear();
        } else if (name == "row") {
            // Kept within -1..kSheetRows, so that neither this nor the next row's count overflows.
            m_row =
                static_cast<int>(std::clamp(attributeNumber(attribute(attributes, "r"), m_lastRow + 2) - 1LL,
                                            -1LL, static_cast<long long>(kSheetRows)));
            // The fallback r is the last row plus 2, the next row in 1-based numbering: after
            // 0-based row 4, a row without r becomes row 5. r="0" lands on -1, and a row at or
            // past kSheetRows is set to -1, so both are skipped whole.
            if (m_row >= kSheetRows)
                m_row = -1;
            if (m_row >= 0)
                m_lastRow = m_row;
            m_column = -1;
            m_rowHasValue = false;
            // The cells are cleared but the vector keeps its length, so a row handed on may end in
            // empty slots left by a wider row before it.
            for (SheetCell& cell : m_cells)
                cell = SheetCell{};
        }
    }

    void end(std::string_view name) override {
        if (name == "v") {
            m_capture = Capture::None;
        } else if (name == "t" && m_capture == Capture::InlineText) {
            appendUnescaped(m_inlineText, m_piece);
            m_capture = Capture::None;
        } else if (name == "rPh" && m_phonetic > 0) {
            --m_phonetic;
        } else if (name == "is") {
            m_inInline = false;
        } else if (name == "c" && m_row >= 0) {
            endCell();
        } else if (name == "row" && m_row >= 0) {
            // A row reaches the sink only if some cell had a value, wanted or not, so its wanted
            // cells may all be empty.
            if (m_rowHasValue) {
                const ReadStep step = m_sink.row(m_row, m_cells);
                if (step != ReadStep::Continue) {
                    m_step = step;
                    // Any step but Continue halts the parse, and readXlsxRows reads it back
                    // through step().
                    stop();
                }
            }
            m_row = -1;
        }
    }

    void text(std::string_view text) override {
        if (m_capture == Capture::None || m_row < 0)
            return;
        // Set before the wanted check, so an unwanted cell still marks its row as holding a value.
        m_cellHasValue = true;
        if (!m_wanted)
            return;
        if (m_capture == Capture::Value)
            m_value.append(text);
        else
            m_piece.append(text);
    }

  private:
    enum class Capture { None, Value, InlineText };

    void endCell() {
        if (!m_cellHasValue)
            return;
        m_rowHasValue = true;
        if (!m_wanted)
            return;
        SheetCell cell = cellValue();
        // A cell whose text comes out empty, such as a shared string index past the end, leaves
        // its slot empty.
        if (cell.text.empty())
            return;
        if (static_cast<std::size_t>(m_column) >= m_cells.size())
            m_cells.resize(static_cast<std::size_t>(m_column) + 1);
        m_cells[static_cast<std::size_t>(m_column)] = std::move(cell);
    }

    SheetCell cellValue() const {
        const std::string_view value = m_value;
        if (m_type == "s") {
            // A negative or non-numeric index gives an empty cell, which endCell drops.
            const int index = attributeNumber(value, -1);
            if (index >= 0)
                return {std::string(m_strings.at(static_cast<std::size_t>(index))), CellKind::Text};
            return {};
        }
        if (m_type == "inlineStr")
            return {m_inlineText, CellKind::Text};
        if (m_type == "str") {
            std::string text;
            appendUnescaped(text, value);
            return {std::move(text), CellKind::Text};
        }
        // Only "1" is true; any other value, empty included, gives FALSE.
        if (m_type == "b")
            return {value == "1" ? "TRUE" : "FALSE", CellKind::Boolean};
        if (m_type == "e")
            return {std::string(value), CellKind::Error};
        if (m_type == "d") {
            // A date cell that isoDateText cannot read is kept as plain text.
            if (auto text = isoDateText(value))
                return {std::move(*text), CellKind::DateTime};
            return {std::string(value), CellKind::Text};
        }
        if (value.empty())
            return {};
        // A style index outside cellXfs, or a workbook with no styles part, reads as a plain
        // number.
        const NumberFormatKind kind = m_style >= 0 && static_cast<std::size_t>(m_style) < m_styleKinds.size()
                                          ? m_styleKinds[static_cast<std::size_t>(m_style)]
                                          : NumberFormatKind::Number;
        return numberLiteralCell(value, m_date1904, kind);
    }

    SheetRowSink& m_sink;
    const ReadLimits& m_limits;
    const SharedStrings& m_strings;
    const std::vector<NumberFormatKind>& m_styleKinds;
    bool m_date1904;
    ReadStep m_step = ReadStep::Continue;

    std::vector<SheetCell> m_cells; // the current row's wanted cells
    int m_row = -1;                 // -1 outside a row (or in one no sheet can hold)
    int m_lastRow = -1;
    bool m_rowHasValue = false;
    int m_column = -1;
    bool m_wanted = false;
    std::string m_type;
    int m_style = 0;
    bool m_cellHasValue = false;
    std::string m_value;
    std::string m_inlineText;
    std::string m_piece;
    bool m_inInline = false;
    int m_phonetic = 0;
    Capture m_capture = Capture::None;
};

class ProgressReport {
  public:
    explicit ProgressReport(const ReadControl& control) : m_control(control) {}
    void operator()(double done) {
        // done is cut to thousandths and reported only when that changes: 0.4567 gives 456, so one
        // sheet makes at most 1,001 calls; one instance serves every sheet, so each new sheet's
        // start at 0 is reported again.
        const int permille = static_cast<int>(done * 1000);
        if (m_control.progress && permille != m_last) {
            m_last = permille;
            m_control.progress(permille);
        }
    }

  private:
    const ReadControl& m_control;
    int m_last = -1;
};

} // namespace

// Returns an empty string when the sheets were read or the sink ended the reading, kStoppedReading
// when a stop was requested, and otherwise a reason in Chinese.
std::string readXlsxRows(const std::filesystem::path& file, SheetRowSink& sink, ReadLimits limits,
                         const ReadControl& control) {
    ZipReader zip(file);
    if (!zip.isOpen())
        return "不是Excel工作簿（不是zip文件）";
    std::string error;
    const std::optional<WorkbookLayout> layout = readWorkbookLayout(zip, error);
    if (!layout)
        return error.empty() ? "不是Excel工作簿（缺少 xl/workbook.xml）" : error;
    if (std::none_of(layout->sheets.begin(), layout->sheets.end(),
                     [](const WorkbookSheet& sheet) { return sheet.worksheet; }))
        return "不是Excel工作簿（缺少工作表）";

    SharedStrings strings;
    if (!layout->sharedStringsPart.empty()) {
        const bool read = zip.streamPart(
            layout->sharedStringsPart,
            [&](std::string_view piece, double) {
                // A stop request refuses the next piece, which ends the unzipping early.
                return !control.stop.stop_requested() && strings.feed(piece, false);
            },
            error);
        if (control.stop.stop_requested())
            return kStoppedReading;
        // The final feed closes the parse only when the whole part arrived; otherwise the reason
        // lies in the stream's or the zip's error, checked below.
        if (read)
            strings.feed({}, true);
        if (!strings.error().empty())
            return "工作簿中的 " + layout->sharedStringsPart + " " + strings.error();
        if (!error.empty())
            return error; // a part the workbook names but lacks holds nothing
    }
    // Read before any sheet, like the shared strings, because cells look both up by index.
    const std::vector<NumberFormatKind> styleKinds = readStyleKinds(zip, layout->stylesPart, error);
    if (!error.empty())
        return error;

    ProgressReport progress(control);
    for (const WorkbookSheet& sheet : layout->sheets) {
        if (!sheet.worksheet)
            continue;
        // The sink decides for each sheet: Stop ends all reading, NextSheet skips this one unread.
        const ReadStep begin = sink.beginSheet(SheetInfo{sheet.name, sheet.hidden});
        if (begin == ReadStep::Stop)
            break;
        if (begin == ReadStep::NextSheet)
            continue;
        // A fresh stream per sheet, so row state never carries from one sheet to the next, while
        // strings and style kinds are shared.
        WorksheetStream stream(sink, limits, strings, styleKinds, layout->date1904);
        bool stopped = false;
        const bool read = zip.streamPart(
            sheet.part,
            [&](std::string_view piece, double done) {
                if (control.stop.stop_requested()) {
                    stopped = true;
                    return false;
                }
                progress(done);
                return stream.feed(piece, false);
            },
            error);
        if (stopped)
            return kStoppedReading;
        if (read)
            stream.feed({}, true);
        if (!stream.error().empty())
            return "工作簿中的 " + sheet.part + " " + stream.error();
        if (!error.empty())
            return error;
        // False with no error and no stop means the part was missing; a stream its sink stopped
        // ended the unzipping on purpose.
        if (!read && !stream.stopped())
            return "工作簿中缺少 " + sheet.part;
        // NextSheet from a row moves on to the next sheet; only Stop ends the loop.
        if (stream.step() == ReadStep::Stop)
            break;
    }
    return {};
}

SheetRead readXlsx(const std::filesystem::path& file, ReadLimits limits) {
    // Hands readFirstSheet a reader that reads this file with the given limits.
    return readFirstSheet([&](SheetRowSink& sink) { return readXlsxRows(file, sink, limits); });
}

} // namespace dropship
