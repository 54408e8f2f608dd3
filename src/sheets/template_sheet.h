#pragma once
// The first worksheet of the export's template with the list written over its first rows: read
// once to learn what the writing will change (the styles the written cells start from, the
// formulas and merged ranges they cover), then passed on as it is written, byte for byte outside
// the written cells, into the new workbook.

#include "model/packed_row.h"
#include "sheets/xlsx_package.h"
#include "sheets/xlsx_writer.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace dropship {

// A formula a column or row of cells shares: stored in its first cell, and given to the others
// by their distance from that cell.
struct SharedFormulaSource {
    int row = 0;
    int column = 0;
    std::string text;
};

struct TemplateSheetPlan {
    // Styles of the cells that become text: their own, their row's, their column's, and the
    // workbook's default (0); each gets a text twin.
    std::set<int> baseStyles{0};
    // Shared formulas whose first cell is written over, by their index (si).
    std::map<std::string, SharedFormulaSource, std::less<>> overwrittenSharedFormulas;
    bool hasSheetData = false;
    bool hasFormula = false;         // any formula on the sheet
    bool formulaWrittenOver = false; // a formula cell in the written area
    bool formulaMoved = false;       // a cell that shared an overwritten formula gets its own
    int mergesKept = 0;
    int mergesDropped = 0; // merged ranges that reach into the written area
};

// Reads the sheet part; an error (Chinese) when it is no sheet this writer can keep.
std::string planTemplateSheet(ZipReader& zip, const std::string& part, TextArea area,
                              TemplateSheetPlan& plan);

struct TemplateSheetWrite {
    std::string error;         // Chinese; empty when written
    bool outputFailed = false; // the error came from output
    std::vector<int> cutRows;  // rows (0-based) with a cell cut at kMaxCellCharacters
};

// Writes the sheet to output with rows (GBK cells) over its first area.rows rows and
// area.columns columns, every written cell a string in its text style (textStyles: base style to
// its text twin), the cells' formulas, merged ranges and styles elsewhere as they were.
TemplateSheetWrite writeTemplateSheet(ZipReader& zip, const std::string& part, const TemplateSheetPlan& plan,
                                      const std::map<int, int>& textStyles,
                                      const std::vector<PackedRow>& rows, TextArea area,
                                      const std::function<bool(std::string_view)>& output);

// The cell text as an inline string's XML text: & < > escaped, control characters and
// look-alikes of their escapes written as _xHHHH_.
void appendCellText(std::string& out, std::string_view utf8);

} // namespace dropship
