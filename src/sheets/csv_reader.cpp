/*
 * Turns the bytes of a delimited text file into rows of text cells for a SheetRowSink. The
 * encoding is detected first and the whole text converted to UTF-8, then CsvParser walks it once,
 * field by field. readField takes one field and leaves the position on the separator or line
 * break. parse consumes that character, and at a line break endRow hands the filled row to the
 * sink and clears it for the next. readCsv collects the rows into one trimmed Sheet.
 */
#include "sheets/csv_reader.h"

#include "text/gbk.h"

namespace dropship {

namespace {

// Byte-order marks, which detectTextEncoding checks in this order before it looks at the bytes
// themselves.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF), and
// whether any of them is beyond ASCII.
bool isUtf8(std::string_view bytes, bool& beyondAscii) {
    beyondAscii = false;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        beyondAscii = true;
        std::size_t length = 0;
        // The second byte's range is narrowed by the lead byte. After E0 it starts at A0, so there
        // are no overlong three-byte forms; after ED it stops at 9F, so there are no surrogates.
        // After F0 it starts at 90, and after F4 it stops at 8F, so nothing goes past U+10FFFF.
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // A sequence cut off by the end of the bytes makes the whole text not UTF-8.
        if (i + length > bytes.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// UTF-16 to UTF-8; a surrogate without its other half becomes "?", as GBK's unknown bytes do.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    auto unit = [&](std::size_t at) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<char32_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
    };
    // Units are read in pairs, so a last odd byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char32_t code = unit(i);
        // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (code >= 0xD800 && code <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        appendUtf8(out, code >= 0xD800 && code <= 0xDFFF ? U'?' : code);
    }
    return out;
}

class CsvParser {
  public:
    CsvParser(std::string_view text, SheetRowSink& sink, ReadLimits limits)
        : m_text(text), m_sink(sink), m_limits(limits) {
        // Only the first line decides the separator, and it holds for the whole text: "a\tb" makes
        // tabs the separator, while "a\tb,c" keeps commas.
        const std::string_view firstLine = text.substr(0, text.find_first_of("\r\n"));
        if (firstLine.find('\t') != std::string_view::npos && firstLine.find(',') == std::string_view::npos)
            m_separators = "\t\r\n";
    }

    void parse() {
        // The sink may refuse the sheet, and then no field is read.
        if (m_sink.beginSheet(SheetInfo{}) != ReadStep::Continue)
            return;
        while (m_pos < m_text.size()) {
            readField();
            if (m_pos >= m_text.size())
                break;
            // The character after a field is a separator or a line break. A separator just leads
            // to the next field, and CR LF counts as one break.
            const char c = m_text[m_pos++];
            if (c == '\r' || c == '\n') {
                if (c == '\r' && m_pos < m_text.size() && m_text[m_pos] == '\n')
                    ++m_pos;
                if (!endRow())
                    return;
            }
        }
        if (m_column > 0)
            endRow(); // a last line without a line break
    }

  private:
    void readField() {
        std::string field;
        if (startsQuoted(m_pos)) {
            // Skips the opening quote, or the equals sign and quote of ="…".
            m_pos += m_text[m_pos] == '=' ? 2 : 1;
            readQuoted(field);
        }
        // Unquoted text, or what follows a closing quote, up to the separator or the line end.
        const std::size_t end = m_text.find_first_of(m_separators, m_pos);
        const std::size_t stop = end == std::string_view::npos ? m_text.size() : end;
        field.append(m_text.substr(m_pos, stop - m_pos));
        m_pos = stop;
        // Any field of the row that holds something, wanted or not, makes it a row.
        m_rowHasText = m_rowHasText || !field.empty();
        // Empty fields, columns past the limit and columns the sink does not want leave their cell
        // empty, but each of them still advances the column count.
        if (!field.empty() && m_column < m_limits.maxColumns && m_sink.wantsColumn(m_column)) {
            if (m_cells.size() <= static_cast<std::size_t>(m_column))
                m_cells.resize(static_cast<std::size_t>(m_column) + 1);
            m_cells[static_cast<std::size_t>(m_column)] = SheetCell{std::move(field), CellKind::Text};
        }
        ++m_column;
    }

    bool startsQuoted(std::size_t pos) const {
        if (pos < m_text.size() && m_text[pos] == '"')
            return true;
        return m_text.substr(pos, 2) == "=\"";
    }

    void readQuoted(std::string& field) {
        while (m_pos < m_text.size()) {
            const std::size_t quote = m_text.find('"', m_pos);
            if (quote == std::string_view::npos) {
                field.append(m_text.substr(m_pos));
                m_pos = m_text.size();
                return;
            }
            field.append(m_text.substr(m_pos, quote - m_pos));
            m_pos = quote + 1;
            // A doubled quote is one quote in the text, and the field goes on. Any other character
            // after a quote closes the quoted part, and readField appends the rest up to the
            // separator, so "ab"c reads as abc.
            if (m_pos < m_text.size() && m_text[m_pos] == '"') {
                field.push_back('"');
                ++m_pos;
            } else {
                return;
            }
        }
    }

    // False when the sink wants no more rows.
    bool endRow() {
        ReadStep step = ReadStep::Continue;
        // A row without text is not passed on, yet m_row still counts it, so the row numbers given
        // to the sink keep their place in the file.
        if (m_rowHasText)
            step = m_sink.row(m_row, m_cells);
        // Cells are cleared, not removed, so the vector keeps its size from row to row and a
        // shorter row gets empty cells past its last field.
        for (SheetCell& cell : m_cells)
            cell = SheetCell{};
        ++m_row;
        m_column = 0;
        m_rowHasText = false;
        return step == ReadStep::Continue;
    }

    std::string_view m_text;
    SheetRowSink& m_sink;
    ReadLimits m_limits;
    const char* m_separators = ",\r\n";
    std::size_t m_pos = 0;
    int m_row = 0;
    int m_column = 0;
    bool m_rowHasText = false;
    std::vector<SheetCell> m_cells;
};

} // namespace

TextEncoding detectTextEncoding(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Mark))
        return TextEncoding::Utf8;
    if (bytes.starts_with(kUtf16LittleEndianMark))
        return TextEncoding::Utf16LittleEndian;
    if (bytes.starts_with(kUtf16BigEndianMark))
        return TextEncoding::Utf16BigEndian;
    bool beyondAscii = false;
    // Text that is all ASCII, or that is not valid UTF-8, is taken as GBK.
    return isUtf8(bytes, beyondAscii) && beyondAscii ? TextEncoding::Utf8 : TextEncoding::Gbk;
}

std::string textAsUtf8(std::string_view bytes, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8:
        return std::string(bytes.starts_with(kUtf8Mark) ? bytes.substr(kUtf8Mark.size()) : bytes);
    case TextEncoding::Utf16LittleEndian:
        return utf16ToUtf8(bytes.substr(bytes.starts_with(kUtf16LittleEndianMark) ? 2 : 0), false);
    case TextEncoding::Utf16BigEndian:
        return utf16ToUtf8(bytes.substr(bytes.starts_with(kUtf16BigEndianMark) ? 2 : 0), true);
    case TextEncoding::Gbk:
        break;
    }
    return gbkToUtf8(bytes);
}

void readCsvRows(std::string_view bytes, SheetRowSink& sink, ReadLimits limits) {
    // Converting first lets the parser work on UTF-8 alone, whatever the file's encoding.
    const std::string utf8 = textAsUtf8(bytes, detectTextEncoding(bytes));
    CsvParser(utf8, sink, limits).parse();
}

Sheet readCsv(std::string_view bytes, ReadLimits limits) {
    SheetCollector collector;
    readCsvRows(bytes, collector, limits);
    collector.sheet.trim();
    return std::move(collector.sheet);
}

} // namespace dropship
