// The list file scanner gives the same lines, cell ends and notes whether it looks at 32, 16 or one
// position at a time, and what it gives is what a plain walk over the characters finds.
#include "list_file_fixture.h"
#include "model/list_scan.h"
#include "text/gbk.h"

#include <algorithm>
#include <random>

namespace dropship {
namespace {

using namespace testing_support;

struct Line {
    std::size_t start;
    std::size_t end;
    std::vector<std::uint32_t> cellEnds;
    std::size_t separators;
    bool plain;
    bool operator==(const Line&) const = default;
};

struct Scan {
    std::vector<Line> lines;
    std::size_t blanked;
    std::string text; // after the scan: NUL bytes blanked
    bool operator==(const Scan&) const = default;
};

class Collect final : public LineSink {
  public:
    void line(const ScannedLine& line) override {
        lines.push_back({line.start,
                         line.end,
                         {line.cellEnds.begin(), line.cellEnds.end()},
                         line.separators,
                         line.plain});
    }
    std::vector<Line> lines;
};

Scan scan(std::string text, std::size_t columns, ScanWidth width) {
    Collect collect;
    const std::size_t blanked = scanListLines(text.data(), text.size(), true, columns, collect, width);
    return {collect.lines, blanked, text};
}

// What the scan should find in one line, from a walk over its characters: the separators (gbkSplit),
// and whether it holds a lone CR or LF or a "←" besides the separators' own.
Line expectedLine(std::string_view text, std::size_t start, std::size_t end, std::size_t columns) {
    const std::string_view line = text.substr(start, end - start);
    Line expected{start, end, {}, 0, true};
    std::size_t position = 0;
    for (const std::string_view piece : gbkSplit(line, S)) {
        position = static_cast<std::size_t>(piece.data() - line.data()) + piece.size();
        if (position + S.size() > line.size() || line.substr(position, S.size()) != S)
            break; // the rest after the last separator
        if (expected.separators++ < columns)
            expected.cellEnds.push_back(static_cast<std::uint32_t>(position));
    }
    std::size_t arrows = 0;
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (line[at] == '\r' || line[at] == '\n')
            expected.plain = false;
        if (line.substr(at, 2) == "\xA1\xFB")
            ++arrows;
    }
    if (arrows != expected.separators)
        expected.plain = false;
    return expected;
}

TEST(ListScan, EveryWidthFindsWhatAWalkOverTheCharactersFinds) {
    std::mt19937 random(5151);
    for (int round = 0; round < 400; ++round) {
        const std::size_t columns = round % 2 == 0 ? 3 : 14;
        const std::string file = randomListFile(random, columns);
        const Scan widest = scan(file, columns, ScanWidth::Widest);
        ASSERT_EQ(scan(file, columns, ScanWidth::Sixteen), widest) << "round " << round;
        ASSERT_EQ(scan(file, columns, ScanWidth::One), widest) << "round " << round;

        std::string blanked = file;
        std::replace(blanked.begin(), blanked.end(), '\0', ' ');
        ASSERT_EQ(widest.text, blanked);
        ASSERT_EQ(widest.blanked, static_cast<std::size_t>(std::count(file.begin(), file.end(), '\0')));
        std::vector<Line> expected;
        for (std::size_t start = 0; start < blanked.size();) {
            const std::size_t end = std::min(blanked.find("\r\n", start), blanked.size());
            expected.push_back(expectedLine(blanked, start, end, columns));
            start = end == blanked.size() ? end : end + 2;
        }
        ASSERT_EQ(widest.lines, expected) << "round " << round;
    }
}

} // namespace
} // namespace dropship
