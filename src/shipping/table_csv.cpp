#include "shipping/table_csv.h"

#include "text/gbk.h"

namespace dropship {
namespace {

void appendLine(std::string& csv, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        csv += i ? ",\"" : "\"";
        for (const char c : fields[i]) {
            if (c == '"')
                csv += '"';
            csv += c;
        }
        csv += '"';
    }
    csv += "\r\n";
}

} // namespace

std::string tableCsv(const std::vector<std::string>& utf8Captions,
                     const std::vector<std::vector<std::string>>& gbkRows) {
    std::string csv;
    std::vector<std::string> captions;
    for (const std::string& caption : utf8Captions)
        captions.push_back(utf8ToGbk(caption));
    appendLine(csv, captions);
    for (const std::vector<std::string>& row : gbkRows)
        appendLine(csv, row);
    return csv;
}

} // namespace dropship
