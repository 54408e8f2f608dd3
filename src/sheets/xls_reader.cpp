/*
 * Runs the separate reader program on a legacy workbook and turns its standard output into a sheet
 * read, so that a reader that crashes or hangs only produces an error text. readXlsWith spawns the
 * program with the file path and column limit as arguments and its standard output on a pipe.
 * collectOutput drains that pipe against one overall deadline and kills the child when time runs
 * out or a read fails. The child is then reaped, and its exit status and the decoded answer decide
 * the result.
 */
#include "sheets/xls_reader.h"

#include "sheets/sheet_wire.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn takes the environment explicitly; passing environ gives the reader this process's
// environment.
extern char** environ;

namespace dropship {

namespace {

// Everything the reader wrote on its standard output until it ended, or nothing when it had to be
// stopped (too slow) or its answer could not be read whole.
std::optional<std::string> collectOutput(int descriptor, pid_t reader, std::chrono::milliseconds timeLimit) {
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    char buffer[1 << 16];
    while (true) {
        // The deadline covers the whole answer, not each read: every wait gets only the time still
        // left, and nothing left counts as a timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{descriptor, POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&wait, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            ::kill(reader, SIGKILL);
            return std::nullopt;
        }
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) { // a part of the answer would pass for a smaller sheet
            ::kill(reader, SIGKILL);
            return std::nullopt;
        }
        // End of file comes only once every write end is closed, which is why readXlsWith closes
        // its own copy right after spawning; without that, every read would end in the timeout.
        if (got == 0)
            return output;
        output.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace

XlsReaderProcess builtXlsReader() {
    return XlsReaderProcess{DROPSHIP_XLS_READER};
}

SheetRead readXls(const std::filesystem::path& file, ReadLimits limits) {
    return readXlsWith(builtXlsReader(), file, limits);
}

SheetRead readXlsWith(const XlsReaderProcess& process, const std::filesystem::path& file, ReadLimits limits) {
    const std::string program = process.program.string();
    if (::access(program.c_str(), X_OK) != 0)
        return {{}, "缺少读取.xls文件的程序 " + program};
    int pipe[2];
    // O_CLOEXEC keeps both original pipe ends out of the reader, while the dup2 onto its standard
    // output gives it the one copy it needs.
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return {{}, std::string("无法启动读取程序：") + std::strerror(errno)};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    const std::string columns = std::to_string(limits.maxColumns);
    const std::string path = file.string();
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()),
                          const_cast<char*>(columns.c_str()), nullptr};
    pid_t reader = 0;
    const int spawned = ::posix_spawn(&reader, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    // posix_spawn returns its error number instead of setting errno, hence strerror(spawned).
    if (spawned != 0) {
        ::close(pipe[0]);
        return {{}, std::string("无法启动读取程序：") + std::strerror(spawned)};
    }
    const std::optional<std::string> output = collectOutput(pipe[0], reader, process.timeLimit);
    ::close(pipe[0]);
    int status = 0;
    // Reaps the reader in every case, including after collectOutput killed it.
    while (::waitpid(reader, &status, 0) < 0 && errno == EINTR) {
    }
    // An answer counts only after a normal exit with status 0 and output read whole; otherwise the
    // message says timeout when there is no output, crash when a signal ended the reader, and
    // failure for anything else.
    const bool ended = output && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::optional<SheetRead> read = ended ? decodeSheetRead(*output) : std::nullopt;
    if (!read)
        return {{},
                "Excel工作簿已损坏（读取程序" +
                    std::string(!output               ? "超时"
                                : WIFSIGNALED(status) ? "崩溃"
                                                      : "出错") +
                    "）"};
    return std::move(*read);
}

} // namespace dropship
