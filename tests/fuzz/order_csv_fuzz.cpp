// An order file of comma-separated text of any bytes: every field a text cell, and the sheet holds
// what every reader's sheet must (sheet_checks.h). Input: a column limit byte, then the file.

#include "fuzz_support.h"
#include "sheet_checks.h"
#include "sheets/csv_reader.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dropship;
    using namespace dropship::fuzz;
    FuzzInput input(data, size);
    const ReadLimits limits{1 + input.byte() % 100};
    const SheetRead read{readCsv(input.rest(), limits), {}};
    for (const auto& row : read.sheet.rows)
        check(std::all_of(row.begin(), row.end(),
                          [](const SheetCell& cell) { return cell.kind == CellKind::Text; }),
              "a comma-separated field read as other than text");
    checkSheet(read, limits, "csv");
    return 0;
}
