// Formulas moved as a spreadsheet moves a formula it copies.
#include "sheets/formula_shift.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

// Each case gives a formula, the rows and columns to move it by, and the expected text. "A:A"
// moved 5 rows and 1 column becomes "B:B" because a whole column ignores the row shift. "A1048576"
// moved down one row runs past the last row and turns into #REF!.
TEST(ShiftFormula, RelativeReferencesFollowAbsoluteOnesStay) {
    struct Case {
        const char* formula;
        int rows;
        int columns;
        const char* shifted;
    };
    const Case cases[] = {
        {"B1*2+$B$1", 3, 0, "B4*2+$B$1"},
        {"SUM(A1:B2)", 1, 1, "SUM(B2:C3)"},
        {"$A1+A$1", 2, 2, "$A3+C$1"},
        {"A:A", 5, 1, "B:B"},
        {"SUM(1:1)", 2, 3, "SUM(3:3)"},
        {"$A:B", 0, 1, "$A:C"},
        {"Sheet2!A1", 1, 0, "Sheet2!A2"},
        {"'My Sheet'!B$2+'it''s'!C3", 5, 5, "'My Sheet'!G$2+'it''s'!H8"},
        {"Sheet1:Sheet3!A1", 1, 0, "Sheet1:Sheet3!A2"},
        {"[1]Sheet1!A1", 1, 0, "[1]Sheet1!A2"},
        {"\"A1\"&A1", 1, 0, "\"A1\"&A2"},
        {"\"say \"\"B2\"\"\"&B2", 1, 0, "\"say \"\"B2\"\"\"&B3"},
        {"LOG10(A1)", 1, 0, "LOG10(A2)"},
        {"_xlfn.CONCAT(A1,\"x\")", 0, 1, "_xlfn.CONCAT(B1,\"x\")"},
        {"Table1[[#This Row],[A1]]+A1", 1, 0, "Table1[[#This Row],[A1]]+A2"},
        {"1.5E+10+A1*2", 1, 0, "1.5E+10+A2*2"},
        {"TRUE+A1", 1, 0, "TRUE+A2"},
        {"IF(#REF!,#DIV/0!,A1)", 1, 0, "IF(#REF!,#DIV/0!,A2)"},
        {"总计1+A1", 1, 0, "总计1+A2"},
        {"Tax_2023*A1", 0, 1, "Tax_2023*B1"},
        {"A1048576+A1", 1, 0, "#REF!+A2"},
        {"XFD1", 0, 1, "#REF!"},
        {"SUM(A1:B1048576)", 1, 0, "SUM(#REF!)"},
        {"ZZZ1+A1", 0, 1, "ZZZ1+B1"}, // ZZZ is past the last column: a name
        {"A1 B1:C2", 1, 0, "A2 B2:C3"},
    };
    // Quoted strings, sheet and table names, function names such as LOG10, and a name like ZZZ1
    // past the last column must come through unchanged; only the cell references move.
    for (const Case& c : cases)
        EXPECT_EQ(shiftFormula(c.formula, c.rows, c.columns), c.shifted) << c.formula;
}

} // namespace
} // namespace dropship
