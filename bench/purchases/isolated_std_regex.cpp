/*
 * Measures std::regex in a forked child, so that whatever the matcher does to its process stays
 * there. The child runs the passes on a thread with the requested stack size, writes one
 * fixed-size Report into a pipe and exits. The parent waits on the pipe for at most the limit and
 * kills a child that stays silent. It then reaps the child and turns the report, the timeout or
 * the exit status into a StdRegexOutcome.
 */
#include "isolated_std_regex.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace dropship::bench {
namespace {

// Shared by the child's main thread and the matching thread: inputs by pointer, results written by
// runJob and read only after pthread_join.
struct Job {
    const std::string* pattern;
    const std::string* subject;
    int passes;
    bool firstOnly;
    double secondsPerPass = 0;
    long matches = 0;
};

void* runJob(void* argument) {
    auto* job = static_cast<Job*>(argument);
    // The regex is built before the clock starts, so its construction is not part of
    // secondsPerPass.
    const std::regex re(*job->pattern, std::regex::ECMAScript | std::regex::icase | std::regex::multiline);
    const double start = threadCpuSeconds();
    for (int pass = 0; pass < job->passes; ++pass) {
        long matches = 0;
        if (job->firstOnly) {
            std::smatch found;
            matches = std::regex_search(*job->subject, found, re) ? 1 : 0;
        } else {
            for (auto it = std::sregex_iterator(job->subject->begin(), job->subject->end(), re);
                 it != std::sregex_iterator(); ++it)
                ++matches;
        }
        // Each pass overwrites the count, so the reported count is the last pass's.
        job->matches = matches;
    }
    // Example: 2.0 s of thread CPU time over 4 passes gives 0.5 s per pass.
    job->secondsPerPass = (threadCpuSeconds() - start) / job->passes;
    return nullptr;
}

struct Report {
    double secondsPerPass;
    long matches;
};

// Ends only through _exit, which skips the atexit handlers and stdio buffers the child inherited;
// exit codes 3 (no thread) and 4 (short write) reach the parent as "exited with status".
[[noreturn]] void runChild(int output, const std::string& pattern, const std::string& subject, int passes,
                           bool firstOnly, std::size_t stackBytes) {
    Job job{&pattern, &subject, passes, firstOnly};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The matching thread exists to get this stack size; recursion deeper than it allows ends the
    // child by a signal, which the parent reports as "crashed".
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, runJob, &job) != 0)
        _exit(3);
    pthread_join(thread, nullptr);
    const Report report{job.secondsPerPass, job.matches};
    // The Report travels as raw bytes; parent and child are the same program, so both see the same
    // layout.
    const bool written = write(output, &report, sizeof report) == static_cast<ssize_t>(sizeof report);
    _exit(written ? 0 : 4);
}

} // namespace

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Example: tv_sec 2 and tv_nsec 500000000 give 2.5.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

StdRegexOutcome runStdRegexIsolated(const std::string& utf8Pattern, const std::string& utf8Subject,
                                    bool firstOnly, int passes, std::chrono::seconds limit,
                                    std::size_t stackBytes) {
    StdRegexOutcome outcome;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        outcome.failure = "no pipe";
        return outcome;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        runChild(pipeEnds[1], utf8Pattern, utf8Subject, passes, firstOnly, stackBytes);
    }
    // Closing the parent's write end makes a child that dies without writing show up as end of
    // file, so read returns 0 instead of blocking.
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        outcome.failure = "no child process";
        return outcome;
    }
    pollfd readable{pipeEnds[0], POLLIN, 0};
    // The limit is converted from seconds to poll's milliseconds: 300 s gives 300000. A ready of 0
    // means the time ran out; a negative one is a poll error.
    const int ready = poll(&readable, 1, static_cast<int>(limit.count() * 1000));
    Report report{};
    const bool reported =
        ready > 0 && read(pipeEnds[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
    close(pipeEnds[0]);
    // Only a silent child is killed; otherwise waitpid waits for a child that has written or died.
    if (ready == 0)
        kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // A full report counts first, then the timeout, then a signal, and last the exit status.
    if (reported) {
        outcome.finished = true;
        outcome.secondsPerPass = report.secondsPerPass;
        outcome.matches = report.matches;
    } else if (ready == 0) {
        outcome.failure = "did not finish within " + std::to_string(limit.count()) + " s";
    } else if (WIFSIGNALED(status)) {
        outcome.failure = std::string("crashed: ") + strsignal(WTERMSIG(status));
    } else {
        outcome.failure = "exited with status " + std::to_string(WEXITSTATUS(status));
    }
    return outcome;
}

} // namespace dropship::bench
