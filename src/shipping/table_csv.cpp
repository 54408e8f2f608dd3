/*
 * Builds the CSV text one line at a time. The UTF-8 captions are converted to GBK and written as
 * the first line. Each row's cells are already GBK and go through appendLine unchanged, in order.
 */
#include "shipping/table_csv.h"

#include "text/gbk.h"

#include <string_view>

namespace dropship {
namespace {

bool allDigits(std::string_view field) {
    return !field.empty() && field.find_first_not_of("0123456789") == std::string_view::npos;
}

bool startsLikeAFormula(std::string_view field) {
    return !field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos;
}

void appendLine(std::string& csv, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            csv += ',';
        const std::string& field = fields[i];
        // A field of digits only, such as 123456789012345678, becomes ="123456789012345678". An
        // empty field is not all digits, so it is written as "".
        if (allDigits(field)) {
            csv += "=\"" + field + "\"";
            continue;
        }
        // A field such as -5 is written "'-5". A quote inside a field is doubled, so a"b becomes
        // "a""b".
        csv += startsLikeAFormula(field) ? "\"'" : "\"";
        for (const char c : field) {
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
