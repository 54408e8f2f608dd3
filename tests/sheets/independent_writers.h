#pragma once
// Files written and read by software no one here wrote, run from the tests: Debian's python3 with
// openpyxl, xlwt and msoffcrypto-tool, LibreOffice (headless) and xlsx2csv, all installed by
// scripts/setup. A tool that is missing fails the test that needs it, naming the package.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace dropship::test {

struct ToolRun {
    int status = -1;
    std::string output; // standard output and error together
    bool ok() const { return status == 0; }
};

// Runs a Python script with Debian's interpreter (/usr/bin/python3, which has the packages),
// with the arguments in sys.argv[1:].
ToolRun runPython(const std::string& script, const std::vector<std::string>& arguments = {});

// LibreOffice converts file into the folder as the filter says ("csv:Text - txt - csv
// (StarCalc):44,34,76"), reading it with inputFilter when one is given; the converted file, or an
// empty path (the run's output in output).
std::filesystem::path convertWithLibreOffice(const std::filesystem::path& file, const std::string& filter,
                                             const std::filesystem::path& folder, std::string& output,
                                             const std::string& inputFilter = {});

ToolRun runProgram(const std::vector<std::string>& argv);

// A workbook's first sheet as CSV from LibreOffice (converting in folder) and from xlsx2csv, each
// with the reader's name; nothing, with why in error, when either could not read it.
std::vector<std::pair<std::string, std::string>> firstSheetAsCsv(const std::filesystem::path& workbook,
                                                                 const std::filesystem::path& folder,
                                                                 std::string& error);

} // namespace dropship::test
