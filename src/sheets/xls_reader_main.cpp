// dropship-xls-reader FILE MAX-COLUMNS: reads the first sheet of a legacy Excel workbook and writes
// it to standard output for readXls, which runs this program so that a damaged file cannot harm the
// desk itself.

#include "sheets/sheet_wire.h"
#include "sheets/xls_reader.h"

#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    dropship::ReadLimits limits;
    limits.maxColumns = std::atoi(argv[2]);
    const std::string answer = dropship::encodeSheetRead(dropship::readXlsInProcess(argv[1], limits));
    std::size_t written = 0;
    while (written < answer.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, answer.data() + written, answer.size() - written);
        if (n <= 0)
            return 1;
        written += static_cast<std::size_t>(n);
    }
    return 0;
}
