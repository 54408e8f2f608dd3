/*
 * Models, apart from the list code, what a saved list file holds and what each cell turns into
 * through a save, so checkSaveThenLoad can hold saveList and loadList to it. rowsOfListText parses
 * file text into rows at CRLF line ends and at the separator, stepping over two-byte GBK
 * characters so separator bytes inside a character are not taken as one. cellAfterSave predicts a
 * cell's text after the save. checkSaveThenLoad saves, loads into a new list of the same column
 * count, checks the row count and every cell against that prediction, and returns the file's
 * bytes.
 */
#include "list_file_oracle.h"

#include "fuzz_support.h"
#include "model/list_file.h"
#include "model/order_list.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace dropship::fuzz {
namespace {

constexpr std::string_view kSeparator = "\xA1\xFB\xA1\xFA";

bool isLeadByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x81 && byte <= 0xFE;
}

} // namespace

Rows rowsOfListText(std::string_view original, std::size_t columns) {
    std::string blanked(original);
    // NUL bytes are parsed as spaces.
    std::replace(blanked.begin(), blanked.end(), '\0', ' ');
    const std::string_view text = blanked;
    Rows rows;
    std::vector<std::string> cells;
    std::size_t lineStart = 0;
    std::size_t cellStart = 0;
    // Cells past the column count are dropped.
    const auto endCell = [&](std::size_t end) {
        if (cells.size() < columns)
            cells.emplace_back(text.substr(cellStart, end - cellStart));
    };
    const auto endLine = [&] {
        // Short lines are padded with empty cells.
        cells.resize(columns);
        rows.push_back(std::move(cells));
        cells.clear();
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text.substr(pos, 2) == "\r\n") {
            // An empty last cell is not added here; the resize in endLine supplies it empty.
            if (cellStart < pos)
                endCell(pos);
            endLine();
            pos += 2;
            lineStart = cellStart = pos;
        } else if (text.substr(pos, kSeparator.size()) == kSeparator) {
            endCell(pos);
            pos += kSeparator.size();
            cellStart = pos;
        } else {
            // A lead byte takes the byte after it, except the CR of a line end.
            const bool pair =
                isLeadByte(text[pos]) && pos + 1 < text.size() && text.substr(pos + 1, 2) != "\r\n";
            pos += pair ? 2 : 1;
        }
    }
    // A last line without CRLF counts when it holds any byte; text ending in CRLF adds no empty
    // row.
    if (lineStart < text.size()) {
        if (cellStart < text.size())
            endCell(text.size());
        endLine();
    }
    return rows;
}

std::string cellAfterSave(std::string_view cell) {
    // First the NUL bytes go, a lead byte before one becoming "?".
    std::string clean;
    for (std::size_t pos = 0; pos < cell.size(); ++pos) {
        if (cell[pos] == '\0')
            continue;
        // "\x81\0A" becomes "?A": a lead byte with nothing or a NUL after it cannot form a
        // character.
        if (isLeadByte(cell[pos]) && (pos + 1 == cell.size() || cell[pos + 1] == '\0')) {
            clean += '?';
        } else if (isLeadByte(cell[pos])) {
            clean += cell.substr(pos, 2);
            ++pos;
        } else {
            clean += cell[pos];
        }
    }
    // Then line breaks, separators and a cut character at the end, character by character.
    std::string out;
    std::size_t pos = 0;
    while (pos < clean.size()) {
        const char c = clean[pos];
        if (c == '\r' || c == '\n') {
            out += ' ';
            // CRLF gives one space; a lone CR or LF gives one space each.
            pos += clean.substr(pos, 2) == "\r\n" ? 2 : 1;
        } else if (clean.substr(pos, kSeparator.size()) == kSeparator) {
            // The separator in a cell becomes "<->", so it cannot split the cell when loaded.
            out += "<->";
            pos += kSeparator.size();
        } else if (isLeadByte(c) && pos + 1 < clean.size()) {
            out += clean.substr(pos, 2);
            pos += 2;
        } else {
            // A lead byte left at the very end is a cut character and becomes "?".
            out += isLeadByte(c) ? '?' : c;
            pos += 1;
        }
    }
    return out;
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string checkSaveThenLoad(const OrderList& list, const std::filesystem::path& file) {
    const SaveResult saved = saveList(list, file);
    check(saved.ok, "the save failed", saved.error);
    OrderList loaded(list.columnCount());
    // The returned line count must equal the row count, as must the loaded list's rows.
    const int lines = loadList(loaded, file);
    const std::string bytes = readFile(file);
    check(lines == list.rowCount() && loaded.rowCount() == list.rowCount(),
          "the saved list came back with another row count", bytes);
    for (int row = 0; row < list.rowCount(); ++row) {
        for (int column = 0; column < list.columnCount(); ++column) {
            const std::string before = list.cell(row, column);
            const std::string expected = cellAfterSave(before);
            check(loaded.cell(row, column) == expected, "a cell came back other than its save says",
                  "row " + std::to_string(row) + " column " + std::to_string(column) + ": " + before +
                      " -> " + loaded.cell(row, column));
        }
    }
    // The file bytes are returned for the caller to inspect further.
    return bytes;
}

} // namespace dropship::fuzz
