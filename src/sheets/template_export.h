#pragma once
// A workbook made from a template workbook (.xlsx) with rows written as text into its first
// worksheet: a copy of the template's package in which every part stays as the template has it
// (other sheets, the sheet's name, column widths, frozen panes, styles, formulas, merged ranges
// outside the written cells) except the first worksheet's written cells and what they need: a
// text style beside each style they start from, formulas that shared a written-over cell's
// formula given their own, merged ranges reaching into them dropped, and a recalculation when
// the workbook is opened where it holds formulas.

#include "model/packed_row.h"
#include "sheets/xlsx_writer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace dropship {

struct TemplateWrite {
    enum class Outcome {
        Written,
        Unusable, // the template is no workbook this writer can keep; nothing useful was written
        Failed,   // the file could not be written
    };
    Outcome outcome = Outcome::Unusable;
    std::string error;        // Chinese: why the template is unusable, or the file was not written
    std::vector<int> cutRows; // sheet rows (0-based) with a cell cut at kMaxCellCharacters
};

// Writes file (created or emptied) from templateFile with rows (GBK cells) over the first
// columns columns of the first worksheet's first rows, as the spreadsheet's own text cells: each
// in its style with the number format "@", an empty cell blank in that style.
TemplateWrite writeIntoTemplate(const std::filesystem::path& templateFile, const std::filesystem::path& file,
                                const std::vector<PackedRow>& rows, int columns);

} // namespace dropship
