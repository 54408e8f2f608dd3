/*
 * Writes the run as five key=value lines through AtomicFileWriter and reads them back line by
 * line, with the keys in any order.
 */
#include "shops/last_run.h"

#include "model/atomic_file.h"

#include <charconv>
#include <fstream>

namespace dropship {
namespace {

// Line breaks become spaces, so a value cannot end its line early or start a false key.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

} // namespace

std::string writeLastRun(const std::filesystem::path& file, const LastRun& run) {
    AtomicFileWriter writer(file);
    writer.append("started=" + oneLine(run.started) + "\n");
    writer.append("ended=" + oneLine(run.ended) + "\n");
    writer.append("how=" + oneLine(run.how) + "\n");
    // status= is left empty when there is no exit status, and reading an empty status leaves
    // exitStatus unset.
    writer.append("status=" + (run.exitStatus ? std::to_string(*run.exitStatus) : std::string()) + "\n");
    writer.append("outcome=" + oneLine(run.outcome) + "\n");
    return writer.commit();
}

std::optional<LastRun> readLastRun(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    LastRun run;
    bool any = false;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        // The value is everything after the first '=', so an outcome containing '=' survives.
        std::string value = line.substr(equals + 1);
        // Any key=value line, even one with an unknown key, makes the record count as present. A
        // file without such a line gives none.
        any = true;
        if (key == "started") {
            run.started = std::move(value);
        } else if (key == "ended") {
            run.ended = std::move(value);
        } else if (key == "how") {
            run.how = std::move(value);
        } else if (key == "outcome") {
            run.outcome = std::move(value);
        } else if (key == "status" && !value.empty()) {
            int status = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), status);
            // A status that is not wholly an integer is ignored instead of failing the read.
            if (error == std::errc() && end == value.data() + value.size())
                run.exitStatus = status;
        }
    }
    return any ? std::optional<LastRun>(std::move(run)) : std::nullopt;
}

} // namespace dropship
