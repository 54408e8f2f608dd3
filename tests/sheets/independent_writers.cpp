/*
 * Runs outside programs as child processes and collects what they print, so the tests can check
 * this program's files against other software. runProgram is the base: it starts a program by its
 * full path, sends its stdout and stderr into one pipe, reads the pipe to the end and waits for
 * the exit code. runPython writes a script to a temporary file and runs it through runProgram.
 * convertWithLibreOffice builds a headless conversion command and works out the file it should
 * produce. firstSheetAsCsv pairs that conversion with an xlsx2csv run on the same workbook.
 */
#include "independent_writers.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dropship::test {

ToolRun runProgram(const std::vector<std::string>& argv) {
    ToolRun run;
    int pipe[2];
    // If no pipe can be made, the run keeps status -1 and empty output, so ok() is false.
    if (::pipe(pipe) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
    // The child closes its copy of the read end, and the write end serves as both its stdout and
    // its stderr.
    posix_spawn_file_actions_addclose(&actions, pipe[0]);
    std::vector<char*> args;
    for (const std::string& argument : argv)
        args.push_back(const_cast<char*>(argument.c_str()));
    args.push_back(nullptr);
    pid_t child = 0;
    // posix_spawn, not posix_spawnp, is used, so argv[0] must be a path: it is not searched for on
    // PATH.
    const int spawned = ::posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        ::close(pipe[0]);
        run.output = "cannot start " + argv[0];
        return run;
    }
    std::array<char, 4096> buffer{};
    ssize_t got = 0;
    while ((got = ::read(pipe[0], buffer.data(), buffer.size())) > 0)
        run.output.append(buffer.data(), static_cast<std::size_t>(got));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A failed start and a child ended by a signal both give -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ToolRun runPython(const std::string& script, const std::vector<std::string>& arguments) {
    char name[] = "/tmp/dropship-writer-XXXXXX";
    // mkstemp fills in the XXXXXX and creates the file; only its name is kept, and the file is
    // reopened by name to write the script.
    const int descriptor = ::mkstemp(name);
    if (descriptor < 0)
        return {};
    ::close(descriptor);
    std::ofstream(name, std::ios::binary) << script;
    std::vector<std::string> argv{DROPSHIP_DEBIAN_PYTHON, name};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ToolRun run = runProgram(argv);
    ::unlink(name);
    if (!run.ok())
        run.output +=
            "\n(needs Debian's python3-openpyxl, python3-xlwt and python3-msoffcrypto-tool: scripts/setup)";
    return run;
}

std::filesystem::path convertWithLibreOffice(const std::filesystem::path& file, const std::string& filter,
                                             const std::filesystem::path& folder, std::string& output,
                                             const std::string& inputFilter) {
    // A profile of its own, so that runs side by side do not wait for each other's lock.
    const std::filesystem::path profile = folder / "libreoffice-profile";
    std::vector<std::string> argv{DROPSHIP_SOFFICE, "-env:UserInstallation=file://" + profile.string(),
                                  "--headless"};
    if (!inputFilter.empty())
        argv.push_back("--infilter=" + inputFilter);
    for (const std::string& argument :
         {std::string("--convert-to"), filter, std::string("--outdir"), folder.string(), file.string()})
        argv.push_back(argument);
    const ToolRun run = runProgram(argv);
    output = run.output;
    // The output extension is the filter up to its first colon: "csv:Text - txt - csv
    // (StarCalc):44,34,76" gives "csv". A filter with no colon is used whole.
    const std::string extension = filter.substr(0, filter.find(':'));
    // The result is named after the input's stem, so "book.xlsx" converted with a csv filter is
    // expected as folder/book.csv.
    const std::filesystem::path converted = folder / (file.stem().string() + "." + extension);
    return run.ok() && std::filesystem::exists(converted) ? converted : std::filesystem::path();
}

std::vector<std::pair<std::string, std::string>> firstSheetAsCsv(const std::filesystem::path& workbook,
                                                                 const std::filesystem::path& folder,
                                                                 std::string& error) {
    const std::filesystem::path csv =
        convertWithLibreOffice(workbook, "csv:Text - txt - csv (StarCalc):44,34,76", folder, error);
    if (csv.empty())
        return {};
    // The collected output of xlsx2csv is used as the sheet's CSV text.
    const ToolRun xlsx2csv = runProgram({"/usr/bin/xlsx2csv", workbook.string()});
    if (!xlsx2csv.ok()) {
        error = xlsx2csv.output + " (needs Debian's xlsx2csv: scripts/setup)";
        return {};
    }
    std::ifstream in(csv, std::ios::binary);
    // The file is read in binary, so line endings stay as LibreOffice wrote them.
    const std::string libreOffice((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {{"LibreOffice", libreOffice}, {"xlsx2csv", xlsx2csv.output}};
}

} // namespace dropship::test
