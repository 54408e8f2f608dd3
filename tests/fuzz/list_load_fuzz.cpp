// A list file of any bytes: the load gives the rows the format says, and saving what was loaded and
// loading it again keeps every row, with each cell as the saver's cleansing says; a second save
// writes the same bytes.

#include "fuzz_support.h"
#include "list_file_oracle.h"
#include "model/list_file.h"
#include "model/order_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dropship;
    using namespace dropship::fuzz;
    FuzzInput input(data, size);
    const int columns = 1 + input.byte() % 16;
    const std::string_view fileBytes = input.rest();

    const auto file = scratchFolder() / "list.txt";
    writeFile(file, fileBytes);
    OrderList list(columns);
    const int lines = loadList(list, file);
    check(lines == list.rowCount(), "the load reported another line count than it appended");

    const Rows expected = rowsOfListText(fileBytes, static_cast<std::size_t>(columns));
    check(static_cast<int>(expected.size()) == list.rowCount(), "the load gave another row count",
          std::to_string(list.rowCount()) + " rows, expected " + std::to_string(expected.size()));
    for (int row = 0; row < list.rowCount(); ++row)
        check(list.rowCells(row) == expected[static_cast<std::size_t>(row)], "a loaded row differs",
              "row " + std::to_string(row));

    const auto saved = scratchFolder() / "saved.txt";
    const std::string first = checkSaveThenLoad(list, saved);
    OrderList again(columns);
    loadList(again, saved);
    check(checkSaveThenLoad(again, scratchFolder() / "saved-again.txt") == first,
          "saving a saved list again changed its bytes");
    return 0;
}
