// An order file in .xlsx: either any bytes as the file (the zip container itself), or a workbook
// zipped from parts of any text (the worksheet's rows, shared strings, styles, workbook
// properties), so that the XML reaches the reader past the archive's checksums. Either way the
// sheet holds what every reader's sheet must (sheet_checks.h). Input: a mode and column limit byte;
// for parts, the four texts separated by 0x01.

#include "../sheets/sheet_fixtures.h"
#include "fuzz_support.h"
#include "sheet_checks.h"
#include "sheets/xlsx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dropship;
    using namespace dropship::fuzz;
    FuzzInput input(data, size);
    const std::uint8_t mode = input.byte();
    const ReadLimits limits{1 + (mode >> 1) % 64};
    const auto file = scratchFolder() / "orders.xlsx";
    if (mode & 1) {
        writeFile(file, input.rest());
    } else {
        const std::string sheetData(input.piece('\x01'));
        const std::string sharedStrings(input.piece('\x01'));
        const std::string styles(input.piece('\x01'));
        const std::string workbookProperties(input.rest());
        std::filesystem::remove(file);
        test::writeRawXlsx(file, sheetData, sharedStrings, styles, workbookProperties);
    }
    checkSheet(readXlsx(file, limits), limits, "xlsx");
    return 0;
}
