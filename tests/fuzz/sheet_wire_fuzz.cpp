// The answer of the .xls reader process, any bytes on its pipe: it is refused, or read into a sheet
// that comes over the pipe again unchanged and imports one sales row per data row without a NUL
// byte in any cell.

#include "fuzz_support.h"
#include "sheet_checks.h"
#include "sheets/sheet_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dropship;
    const auto read = decodeSheetRead(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read)
        return 0;
    fuzz::check(fuzz::rowsTrimmed(read->sheet), "a decoded sheet that is not trimmed");
    fuzz::check(fuzz::carriedUnchanged(*read), "a decoded answer does not come over the pipe again the same");
    fuzz::checkImport(read->sheet, "pipe");
    return 0;
}
