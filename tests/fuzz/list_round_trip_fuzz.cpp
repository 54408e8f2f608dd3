// Rows of any cells (GBK, line breaks, NUL bytes, the separator, cut characters) saved and loaded
// again: the same row count, each cell as the saver's cleansing says.
// Input: a column count byte, then rows separated by 0x1E, cells by 0x1F.

#include "fuzz_support.h"
#include "list_file_oracle.h"
#include "model/order_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dropship;
    using namespace dropship::fuzz;
    FuzzInput input(data, size);
    const int columns = 1 + input.byte() % 16;
    std::vector<std::vector<std::string>> rows;
    if (!input.empty())
        for (std::string_view row : splitAt(input.rest(), '\x1E')) {
            auto& cells = rows.emplace_back();
            for (std::string_view cell : splitAt(row, '\x1F'))
                cells.emplace_back(cell);
        }
    const std::size_t rowCount = rows.size();
    OrderList list(columns);
    list.appendRows(std::move(rows));
    check(list.rowCount() == static_cast<int>(rowCount), "appendRows lost rows");
    checkSaveThenLoad(list, scratchFolder() / "rows.txt");
    return 0;
}
