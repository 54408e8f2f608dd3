#include "model/list_file.h"

#include "model/atomic_file.h"
#include "model/list_scan.h"
#include "text/gbk.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dropship {
namespace {

constexpr std::string_view kSeparator = kListSeparator;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSeparatorStandIn = "<->";

// ---- save ----

// Whether the cell's last byte is a lead byte without its second byte: written as it is, it
// would pair with the first byte of the separator and hide it from the next load.
bool endsInsideCharacter(std::string_view cell) {
    return !cell.empty() && inGbkLeadRange(cell.back()) && onCharacterBoundary(cell, 0, cell.size() - 1);
}

bool holds(std::string_view text, char byte) {
    return !text.empty() && std::memchr(text.data(), byte, text.size()) != nullptr;
}

// The cell without its NUL bytes, a lead byte that stood before one written as "?". A text file
// with a NUL ends there for many readers (and came back as a blank at best); taking the NULs out
// before the rest of the mending keeps the characters on either side of one from joining into a
// separator or a line end that the mending would not see.
std::string leaveOutNulBytes(std::string_view cell) {
    std::string out;
    out.reserve(cell.size());
    std::size_t pos = 0;
    while (pos < cell.size()) {
        const char byte = cell[pos];
        if (byte == '\0') {
            ++pos;
        } else if (inGbkLeadRange(byte)) {
            if (pos + 1 < cell.size() && cell[pos + 1] != '\0') {
                out.append(cell.substr(pos, 2));
                pos += 2;
            } else {
                out += '?';
                ++pos;
            }
        } else {
            out += byte;
            ++pos;
        }
    }
    return out;
}

// Writes a cell that holds a line break, a NUL byte or the separator (or, in this row, looked as if
// it did), walking it character by character so that only real characters are replaced.
void appendMended(AtomicFileWriter& out, std::string_view cell) {
    if (holds(cell, '\0')) {
        appendMended(out, leaveOutNulBytes(cell));
        return;
    }
    std::size_t pos = 0;
    while (pos < cell.size()) {
        const char byte = cell[pos];
        if (byte == '\r' || byte == '\n') {
            out.append(' ');
            pos += (byte == '\r' && pos + 1 < cell.size() && cell[pos + 1] == '\n') ? 2 : 1;
        } else if (cell.substr(pos).starts_with(kSeparator)) {
            out.append(kSeparatorStandIn);
            pos += kSeparator.size();
        } else if (inGbkLeadRange(byte)) {
            // A lead byte without its second byte (at the end) becomes "?".
            if (pos + 1 < cell.size()) {
                out.append(cell.substr(pos, 2));
                pos += 2;
            } else {
                out.append('?');
                ++pos;
            }
        } else {
            out.append(byte);
            ++pos;
        }
    }
}

void appendCell(AtomicFileWriter& out, std::string_view cell) {
    if (endsInsideCharacter(cell)) {
        out.append(cell.substr(0, cell.size() - 1));
        out.append('?');
    } else {
        out.append(cell);
    }
}

// What one look over a row's line finds: whether it holds CR, LF or NUL, and how many times the
// separator's first half "←" (A1 FB). A row whose line holds none of the three and exactly one "←"
// per column has no cell that holds a line break, a NUL or the separator.
struct LineLook {
    bool breaksOrNuls = false;
    std::size_t arrows = 0;
};

LineLook lookOver(std::string_view line) {
    LineLook look;
    const char* const bytes = line.data();
    std::size_t pos = 0;
#if defined(__SSE2__)
    for (; line.size() - pos > 16; pos += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos));
        const __m128i following = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos + 1));
        const __m128i breaksOrNuls = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                                               _mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))),
                                                  _mm_cmpeq_epi8(block, _mm_setzero_si128()));
        if (_mm_movemask_epi8(breaksOrNuls) != 0)
            look.breaksOrNuls = true;
        for (auto arrows = static_cast<unsigned>(
                 _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\xA1')),
                                                 _mm_cmpeq_epi8(following, _mm_set1_epi8('\xFB')))));
             arrows != 0; arrows &= arrows - 1)
            ++look.arrows;
    }
#endif
    for (; pos < line.size(); ++pos) {
        const char byte = bytes[pos];
        if (byte == '\r' || byte == '\n' || byte == '\0')
            look.breaksOrNuls = true;
        else if (byte == '\xA1' && pos + 1 < line.size() && bytes[pos + 1] == '\xFB')
            ++look.arrows;
    }
    return look;
}

// The list stays locked while its text goes out, so the file holds one consistent state of it;
// the writes land in the page cache, and the wait for the disk comes after, in commit().
void writeList(const OrderList& list, AtomicFileWriter& out) {
    list.forEachRow([&out](const PackedRow& row) {
        // Almost every row is known to need no mending, from its load or from its cells' writes:
        // it goes out as the row holds it.
        if (row.plain()) {
            out.append(row.line());
            out.append(kLineEnd);
            return;
        }
        // Otherwise one look over the row's line instead of several per cell.
        const LineLook look = lookOver(row.line());
        const bool mayNeedMending =
            look.breaksOrNuls || look.arrows != static_cast<std::size_t>(row.columnCount());
        bool cutCharacter = false;
        if (!mayNeedMending)
            row.forEachCell([&cutCharacter](std::string_view cell) {
                cutCharacter = cutCharacter || endsInsideCharacter(cell);
            });
        if (!mayNeedMending && !cutCharacter) {
            out.append(row.line());
        } else {
            row.forEachCell([&out, mayNeedMending](std::string_view cell) {
                if (mayNeedMending)
                    appendMended(out, cell);
                else
                    appendCell(out, cell);
                out.append(kSeparator);
            });
        }
        out.append(kLineEnd);
    });
}

// ---- load ----

// Makes the rows of the lines the scanner finds: the text before each separator is the line's next
// cell, a non-empty rest before the line end its last; cells beyond the last column are left out.
// What needed mending goes into load.
class RowMaker final : public LineSink {
  public:
    RowMaker(std::size_t columns, RowBatch& batch, ListLoad& load)
        : m_columns(columns), m_cells(columns), m_batch(batch), m_load(load) {}

    // Text that starts a line and ends after a CR LF, or (final) at the end of the file.
    void parse(char* text, std::size_t size, bool final) {
        m_text = text;
        m_size = size;
        m_load.blankedNulBytes += scanListLines(text, size, final, m_columns, *this);
    }

    void line(const ScannedLine& scanned) override {
        const std::string_view line(m_text + scanned.start, scanned.end - scanned.start);
        if (m_columns > 0 && scanned.separators == m_columns &&
            scanned.cellEnds[m_columns - 1] + kSeparator.size() == line.size()) {
            // The line as the save writes it: the row takes it in one copy.
            m_batch.addLine(line, scanned.cellEnds, scanned.plain);
            return;
        }
        // Pieces: the text before each separator, and a non-empty rest.
        std::vector<std::string_view> pieces;
        if (scanned.separators <= m_columns) {
            std::size_t begin = 0;
            for (const std::uint32_t end : scanned.cellEnds) {
                pieces.push_back(line.substr(begin, end - begin));
                begin = end + kSeparator.size();
            }
            if (begin < line.size())
                pieces.push_back(line.substr(begin));
        } else {
            pieces = gbkSplit(line, kSeparator);
        }
        std::size_t cells = 0;
        bool lostText = false;
        for (const std::string_view piece : pieces) {
            if (cells < m_columns)
                m_cells[cells++] = piece;
            else if (!piece.empty())
                lostText = true;
        }
        m_batch.add(std::span<const std::string_view>(m_cells.data(), cells));
        if (lostText)
            ++m_load.linesWithCellsPastTheLastColumn;
        // A lead byte whose character the line end cut: the next save writes it as "?".
        const bool endedByCrLf = scanned.end < m_size;
        // The rest after the last separator is the one piece that reaches the line end.
        const bool rest =
            !pieces.empty() && pieces.back().data() + pieces.back().size() == line.data() + line.size();
        const std::size_t restStart =
            rest ? static_cast<std::size_t>(pieces.back().data() - line.data()) : line.size();
        if (endedByCrLf && restStart < line.size() && inGbkLeadRange(line.back()) &&
            onCharacterBoundary(line, restStart, line.size() - 1))
            ++m_load.charactersCutByALineEnd;
    }

  private:
    const std::size_t m_columns;
    std::vector<std::string_view> m_cells;
    RowBatch& m_batch;
    ListLoad& m_load;
    char* m_text = nullptr;
    std::size_t m_size = 0;
};

// Reads the file a piece at a time into one buffer that stays in the processor's cache, and hands
// on the whole lines of each piece; the rest of a piece waits for the next one. A file read whole
// went through memory three times (read, scan, copy into rows) instead of once.
class LineReader {
  public:
    explicit LineReader(int descriptor) : m_descriptor(descriptor) { grow(kPieceSize); }

    // Calls parse(text, size, final) for each run of whole lines, the last one at the end of the
    // file. False when the file could not be read.
    template <class Parse> bool read(Parse&& parse) {
        while (true) {
            const ssize_t got = ::read(m_descriptor, m_buffer.get() + m_filled, m_capacity - m_filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return false;
            m_filled += static_cast<std::size_t>(got);
            if (got == 0) {
                parse(m_buffer.get(), m_filled, true);
                return true;
            }
            if (m_filled < m_capacity)
                continue;
            const std::size_t lines = wholeLines();
            if (lines == 0) { // one line longer than the buffer
                grow(2 * m_capacity);
                continue;
            }
            parse(m_buffer.get(), lines, false);
            std::memmove(m_buffer.get(), m_buffer.get() + lines, m_filled - lines);
            m_filled -= lines;
        }
    }

  private:
    static constexpr std::size_t kPieceSize = 256 * 1024;

    // The bytes up to and including the last CR LF of the buffer, 0 without one.
    std::size_t wholeLines() const {
        const char* const start = m_buffer.get();
        for (std::size_t end = m_filled; end >= 2;) {
            const auto* lineFeed = static_cast<const char*>(::memrchr(start, '\n', end));
            if (lineFeed == nullptr)
                return 0;
            const auto at = static_cast<std::size_t>(lineFeed - start);
            if (at > 0 && start[at - 1] == '\r')
                return at + 1;
            end = at;
        }
        return 0;
    }
    void grow(std::size_t capacity) {
        auto larger = std::make_unique_for_overwrite<char[]>(capacity);
        if (m_filled > 0)
            std::memcpy(larger.get(), m_buffer.get(), m_filled);
        m_buffer = std::move(larger);
        m_capacity = capacity;
    }

    int m_descriptor;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_filled = 0;
};

} // namespace

SaveResult saveList(const OrderList& list, const std::filesystem::path& file) {
    AtomicFileWriter writer(file);
    writeList(list, writer);
    std::string error = writer.commit();
    const bool ok = error.empty();
    return {ok, std::move(error), writer.errorNumber()};
}

ListLoad loadListFile(OrderList& list, const std::filesystem::path& file) {
    ListLoad load;
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return load;
    RowBatch batch(list.columnCount());
    RowMaker parser(static_cast<std::size_t>(list.columnCount()), batch, load);
    LineReader reader(descriptor);
    const bool read =
        reader.read([&parser](char* text, std::size_t size, bool final) { parser.parse(text, size, final); });
    ::close(descriptor);
    if (!read)
        return ListLoad{}; // a file that cannot be read adds nothing, as a missing one
    load.lines = static_cast<int>(batch.size());
    list.appendRows(std::move(batch));
    return load;
}

int loadList(OrderList& list, const std::filesystem::path& file) {
    return loadListFile(list, file).lines;
}

} // namespace dropship
