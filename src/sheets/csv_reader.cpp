#include "sheets/csv_reader.h"

#include "text/gbk.h"

namespace dropship {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

class CsvParser {
  public:
    CsvParser(std::string_view text, ReadLimits limits) : m_text(text), m_limits(limits) {}

    Sheet parse() {
        while (m_pos < m_text.size()) {
            readField();
            if (m_pos >= m_text.size())
                break;
            const char c = m_text[m_pos++];
            if (c == '\r' || c == '\n') {
                if (c == '\r' && m_pos < m_text.size() && m_text[m_pos] == '\n')
                    ++m_pos;
                endRow();
            }
        }
        if (m_column > 0)
            endRow(); // a last line without a line break
        m_sheet.trim();
        return std::move(m_sheet);
    }

  private:
    void readField() {
        std::string field;
        if (startsQuoted(m_pos)) {
            m_pos += m_text[m_pos] == '=' ? 2 : 1;
            readQuoted(field);
        }
        // Unquoted text, or what follows a closing quote, up to the separator or the line end.
        const std::size_t end = m_text.find_first_of(",\r\n", m_pos);
        const std::size_t stop = end == std::string_view::npos ? m_text.size() : end;
        field.append(m_text.substr(m_pos, stop - m_pos));
        m_pos = stop;
        if (m_column < m_limits.maxColumns && !field.empty())
            m_sheet.set(m_row, m_column, SheetCell{std::move(field), CellKind::Text});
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
            if (m_pos < m_text.size() && m_text[m_pos] == '"') {
                field.push_back('"');
                ++m_pos;
            } else {
                return;
            }
        }
    }

    void endRow() {
        ++m_row;
        m_column = 0;
    }

    std::string_view m_text;
    ReadLimits m_limits;
    std::size_t m_pos = 0;
    int m_row = 0;
    int m_column = 0;
    Sheet m_sheet;
};

} // namespace

Sheet readCsv(std::string_view bytes, ReadLimits limits) {
    std::string utf8;
    if (bytes.starts_with(kUtf8Mark))
        utf8 = bytes.substr(kUtf8Mark.size());
    else
        utf8 = gbkToUtf8(bytes);
    return CsvParser(utf8, limits).parse();
}

} // namespace dropship
