#include "sheets/formula_shift.h"

#include "sheets/cell_reference.h"

#include <optional>

namespace dropship {

namespace {

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// Characters of names, references and numbers: a run of them is one token. Bytes of non-ASCII
// characters belong to names (a defined name "总计1" is no reference).
bool isNameCharacter(char c) {
    return isLetter(c) || isDigit(c) || c == '_' || c == '.' || c == '$' || c == '\\' || c == '?' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// One end of a reference: a cell ("$B3"), a whole column ("B") or a whole row ("3").
struct ReferenceEnd {
    bool hasColumn = false;
    bool columnFixed = false;
    int column = 0; // 0-based
    bool hasRow = false;
    bool rowFixed = false;
    int row = 0; // 0-based
};

std::optional<ReferenceEnd> parseEnd(std::string_view token) {
    ReferenceEnd end;
    std::size_t i = 0;
    if (i < token.size() && token[i] == '$') {
        end.columnFixed = true;
        ++i;
    }
    const std::size_t lettersBegin = i;
    int column = 0;
    while (i < token.size() && isLetter(token[i]) && i - lettersBegin < 3)
        column = column * 26 + ((token[i++] & ~0x20) - 'A' + 1);
    end.hasColumn = i > lettersBegin;
    if (end.hasColumn) {
        if (column > kSheetColumns)
            return std::nullopt;
        end.column = column - 1;
    } else if (end.columnFixed) { // "$3": the "$" belongs to the row
        end.columnFixed = false;
        end.rowFixed = true;
    }
    if (i < token.size() && token[i] == '$') {
        if (!end.hasColumn)
            return std::nullopt;
        end.rowFixed = true;
        ++i;
    }
    const std::size_t digitsBegin = i;
    long long row = 0;
    while (i < token.size() && isDigit(token[i]) && row <= kSheetRows)
        row = row * 10 + (token[i++] - '0');
    end.hasRow = i > digitsBegin;
    if (i != token.size() || (!end.hasColumn && !end.hasRow) || (end.rowFixed && !end.hasRow))
        return std::nullopt;
    if (end.hasRow) {
        if (row < 1 || row > kSheetRows)
            return std::nullopt;
        end.row = static_cast<int>(row - 1);
    }
    return end;
}

// Moves one end; false when it leaves the sheet.
bool shiftEnd(ReferenceEnd& end, int rows, int columns) {
    if (end.hasColumn && !end.columnFixed) {
        end.column += columns;
        if (end.column < 0 || end.column >= kSheetColumns)
            return false;
    }
    if (end.hasRow && !end.rowFixed) {
        end.row += rows;
        if (end.row < 0 || end.row >= kSheetRows)
            return false;
    }
    return true;
}

std::string endText(const ReferenceEnd& end) {
    std::string text;
    if (end.hasColumn)
        text += (end.columnFixed ? "$" : "") + columnLetters(end.column);
    if (end.hasRow)
        text += (end.rowFixed ? "$" : "") + std::to_string(end.row + 1);
    return text;
}

// The end of a quoted part that starts at from (a string in double quotes, a sheet name in single
// quotes); a doubled quote stands for one.
std::size_t quotedEnd(std::string_view formula, std::size_t from) {
    const char quote = formula[from];
    std::size_t i = from + 1;
    while (i < formula.size()) {
        if (formula[i] == quote) {
            if (i + 1 < formula.size() && formula[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return formula.size();
}

// The end of a bracketed part ("[1]", "Table1[[#This Row],[Price]]"); "'" escapes the next
// character inside.
std::size_t bracketEnd(std::string_view formula, std::size_t from) {
    int depth = 0;
    for (std::size_t i = from; i < formula.size(); ++i) {
        if (formula[i] == '\'') {
            ++i;
        } else if (formula[i] == '[') {
            ++depth;
        } else if (formula[i] == ']' && --depth == 0) {
            return i + 1;
        }
    }
    return formula.size();
}

std::size_t tokenEnd(std::string_view formula, std::size_t from) {
    std::size_t i = from;
    while (i < formula.size() && isNameCharacter(formula[i]))
        ++i;
    return i;
}

} // namespace

std::string shiftFormula(std::string_view formula, int rows, int columns) {
    std::string out;
    out.reserve(formula.size() + 8);
    std::size_t i = 0;
    while (i < formula.size()) {
        const char c = formula[i];
        if (c == '"' || c == '\'') {
            const std::size_t end = quotedEnd(formula, i);
            out.append(formula.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '[') {
            const std::size_t end = bracketEnd(formula, i);
            out.append(formula.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '#') { // an error value such as #REF! or #DIV/0!
            std::size_t end = i + 1;
            while (end < formula.size() &&
                   (isLetter(formula[end]) || isDigit(formula[end]) || formula[end] == '/' ||
                    formula[end] == '!' || formula[end] == '?'))
                ++end;
            out.append(formula.substr(i, end - i));
            i = end;
            continue;
        }
        if (!isNameCharacter(c)) {
            out.push_back(c);
            ++i;
            continue;
        }
        const std::size_t end = tokenEnd(formula, i);
        const std::string_view token = formula.substr(i, end - i);
        const char next = end < formula.size() ? formula[end] : '\0';
        // A function's name, a sheet's name, or a token that runs on into a table's column.
        if (next == '(' || next == '!' || next == '[') {
            out.append(token);
            i = end;
            continue;
        }
        std::optional<ReferenceEnd> first = parseEnd(token);
        std::optional<ReferenceEnd> second;
        std::size_t referenceEnd = end;
        if (first && next == ':') {
            const std::size_t secondEnd = tokenEnd(formula, end + 1);
            const char after = secondEnd < formula.size() ? formula[secondEnd] : '\0';
            second = after == '(' || after == '!' ? std::nullopt
                                                  : parseEnd(formula.substr(end + 1, secondEnd - end - 1));
            // "A:B" and "1:2" are ranges only as a pair of the same kind; "A1:B2" ends alike.
            if (second && (second->hasColumn != first->hasColumn || second->hasRow != first->hasRow))
                second.reset();
            if (second)
                referenceEnd = secondEnd;
        }
        // A lone column ("A") or row ("3") is a name or a number; a cell needs both.
        if (!first || (!second && !(first->hasColumn && first->hasRow))) {
            out.append(token);
            i = end;
            continue;
        }
        const bool kept = shiftEnd(*first, rows, columns) && (!second || shiftEnd(*second, rows, columns));
        if (!kept)
            out += "#REF!";
        else
            out += endText(*first) + (second ? ":" + endText(*second) : std::string());
        i = referenceEnd;
    }
    return out;
}

} // namespace dropship
