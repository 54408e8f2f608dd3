/*
 * Reads the numbers stored by the first worksheet of a legacy .xls file, keyed by cell, straight
 * from the file's bytes. CompoundFile reads the sector allocation table, finds the Workbook or
 * Book directory entry and gathers that stream from regular or mini sectors, returning nothing on
 * any inconsistency. readXlsFirstSheetNumbers finds the first worksheet's offset in the workbook
 * globals. It then collects NUMBER, RK, MULRK and numeric FORMULA values from that substream until
 * its EOF, so a failure gives an empty or partial map.
 */
#include "sheets/xls_serials.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace dropship {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
// Bounds the DIFAT walk so that a looping chain ends.
constexpr std::size_t kMaxSectors = std::size_t{1} << 22; // 2 GB of 512-byte sectors

std::uint16_t u16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}
std::uint32_t u32(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(u16(bytes, at)) | static_cast<std::uint32_t>(u16(bytes, at + 2)) << 16;
}
double f64(const std::string& bytes, std::size_t at) {
    double value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// The workbook stream of a compound file; nothing on any inconsistency.
class CompoundFile {
  public:
    explicit CompoundFile(std::string bytes) : m_bytes(std::move(bytes)) {}

    std::optional<std::string> workbookStream() {
        if (m_bytes.size() < 512 || std::memcmp(m_bytes.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0)
            return std::nullopt;
        const unsigned shift = u16(m_bytes, 30);
        if (shift != 9 && shift != 12)
            return std::nullopt;
        m_sectorSize = std::size_t{1} << shift;
        // The mini sector shift is capped at 12, so a mini sector is at most 4096 bytes.
        m_miniSectorSize = std::size_t{1} << std::min<unsigned>(u16(m_bytes, 32), 12);
        if (!readFat())
            return std::nullopt;
        const std::optional<std::string> directory = chain(u32(m_bytes, 48), m_fat, false);
        if (!directory)
            return std::nullopt;
        std::uint32_t rootStart = kEndOfChain;
        // The root entry (type 5) must come before the workbook's entry, or rootStart stays at end
        // of chain, the mini stream comes out empty and a small workbook stream fails.
        for (std::size_t entry = 0; entry + 128 <= directory->size(); entry += 128) {
            const unsigned nameBytes = u16(*directory, entry + 64);
            const auto type = static_cast<unsigned char>((*directory)[entry + 66]);
            std::string name;
            // Takes the low byte of each two-byte character and drops the terminator: "Book" has
            // nameBytes 10, giving i = 0, 2, 4, 6 and four letters.
            for (unsigned i = 0; i + 3 < nameBytes && i + 1 < 64; i += 2)
                name.push_back((*directory)[entry + i]);
            const std::uint32_t start = u32(*directory, entry + 116);
            const std::uint32_t size = u32(*directory, entry + 120);
            if (type == 5)
                rootStart = start;
            if (type == 2 && (name == "Workbook" || name == "Book")) {
                std::optional<std::string> stream;
                if (size < u32(m_bytes, 56)) { // below the cutoff: in the mini stream
                    const std::optional<std::string> miniStream = chain(rootStart, m_fat, false);
                    const std::optional<std::string> miniFatBytes = chain(u32(m_bytes, 60), m_fat, false);
                    if (!miniStream || !miniFatBytes)
                        return std::nullopt;
                    std::vector<std::uint32_t> miniFat;
                    for (std::size_t at = 0; at + 4 <= miniFatBytes->size(); at += 4)
                        miniFat.push_back(u32(*miniFatBytes, at));
                    // chain reads mini sectors through m_miniStream, which points at the local
                    // mini stream only for this one call.
                    m_miniStream = &*miniStream;
                    stream = chain(start, miniFat, true);
                    m_miniStream = nullptr;
                } else {
                    stream = chain(start, m_fat, false);
                }
                // Chains come in whole sectors, so the stream is cut to the entry's size, and a
                // shorter chain is an inconsistency.
                if (!stream || stream->size() < size)
                    return std::nullopt;
                stream->resize(size);
                return stream;
            }
        }
        return std::nullopt;
    }

  private:
    const char* sector(std::uint32_t index) const {
        // The header fills the slot before sector 0, so with 512-byte sectors sector 0 starts at
        // byte 512 and sector 3 at 2048; a sector past the end of the file gives null.
        const std::size_t at = (static_cast<std::size_t>(index) + 1) * m_sectorSize;
        return at + m_sectorSize <= m_bytes.size() ? m_bytes.data() + at : nullptr;
    }

    bool readFat() {
        std::vector<std::uint32_t> fatSectors;
        // The header lists the first 109 FAT sectors and DIFAT sectors list the rest, each ending
        // in the link to the next, so its last four bytes are not taken as entries.
        for (std::size_t i = 0; i < 109; ++i)
            fatSectors.push_back(u32(m_bytes, 76 + i * 4));
        std::uint32_t difat = u32(m_bytes, 68);
        for (std::size_t guard = 0; difat < kEndOfChain && guard < kMaxSectors; ++guard) {
            const char* bytes = sector(difat);
            if (!bytes)
                return false;
            const std::string block(bytes, m_sectorSize);
            for (std::size_t i = 0; i + 4 < m_sectorSize; i += 4)
                fatSectors.push_back(u32(block, i));
            difat = u32(block, m_sectorSize - 4);
        }
        const std::uint32_t count = u32(m_bytes, 44);
        for (std::uint32_t i = 0; i < count && i < fatSectors.size(); ++i) {
            const char* bytes = sector(fatSectors[i]);
            if (!bytes)
                return false;
            const std::string block(bytes, m_sectorSize);
            for (std::size_t at = 0; at < m_sectorSize; at += 4)
                m_fat.push_back(u32(block, at));
        }
        return !m_fat.empty();
    }

    // The bytes of a chain of sectors (mini sectors of the mini stream when mini).
    std::optional<std::string> chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                     bool mini) const {
        std::string out;
        const std::size_t size = mini ? m_miniSectorSize : m_sectorSize;
        for (std::uint32_t at = start; at != kEndOfChain; at = table[at]) {
            // Gathering more sectors than the table has entries can only mean a cycle.
            if (at >= table.size() || out.size() / size > table.size())
                return std::nullopt; // a chain that leaves its table or runs in a circle
            if (mini) {
                const std::size_t offset = static_cast<std::size_t>(at) * size;
                if (!m_miniStream || offset + size > m_miniStream->size())
                    return std::nullopt;
                out.append(*m_miniStream, offset, size);
            } else {
                const char* bytes = sector(at);
                if (!bytes)
                    return std::nullopt;
                out.append(bytes, size);
            }
        }
        return out;
    }

    std::string m_bytes;
    std::size_t m_sectorSize = 512;
    std::size_t m_miniSectorSize = 64;
    std::vector<std::uint32_t> m_fat;
    const std::string* m_miniStream = nullptr;
};

// An RK value: a 30-bit integer or the high 30 bits of a double, perhaps divided by 100.
double rkValue(std::uint32_t rk) {
    double value = 0;
    // Bit 1 selects an integer, shifted arithmetically so its sign stays; otherwise the 30 bits
    // become the top of a double. Bit 0 divides by 100: rk 403 has both bits set, 403 >> 2 = 100,
    // giving 1.0.
    if (rk & 2) {
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return rk & 1 ? value / 100 : value;
}

} // namespace

XlsSerials readXlsFirstSheetNumbers(const std::filesystem::path& file) {
    XlsSerials numbers;
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened reads as empty and gives an empty map.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<std::string> stream = CompoundFile(std::move(bytes)).workbookStream();
    if (!stream)
        return numbers;
    // The workbook globals name each sheet's substream by its offset (BOUNDSHEET); the first
    // worksheet is the first of them whose type is a worksheet.
    std::optional<std::uint32_t> firstSheet;
    std::size_t at = 0;
    while (at + 4 <= stream->size()) {
        const std::uint16_t type = u16(*stream, at);
        const std::uint16_t length = u16(*stream, at + 2);
        // A record running past the stream's end stops the scan.
        if (at + 4 + length > stream->size())
            break;
        // A BOUNDSHEET body starts with the 32-bit offset of the sheet's substream; the byte at at
        // + 9 is the sheet type, and only the first entry with type 0 is taken.
        if (type == 0x0085 && length >= 6 && !firstSheet &&
            static_cast<unsigned char>((*stream)[at + 9]) == 0)
            firstSheet = u32(*stream, at + 4);
        if (type == 0x000A) // EOF of the globals
            break;
        at += 4 + length;
    }
    if (!firstSheet)
        return numbers;
    at = *firstSheet;
    while (at + 4 <= stream->size()) {
        const std::uint16_t type = u16(*stream, at);
        const std::uint16_t length = u16(*stream, at + 2);
        const std::size_t body = at + 4;
        if (body + length > stream->size() || type == 0x000A)
            break;
        if (type == 0x0203 && length >= 14) { // NUMBER
            numbers[xlsCellKey(u16(*stream, body), u16(*stream, body + 2))] = f64(*stream, body + 6);
        } else if (type == 0x027E && length >= 10) { // RK
            // Row and column open the body, and the value sits at body + 6, after a two-byte
            // format index.
            numbers[xlsCellKey(u16(*stream, body), u16(*stream, body + 2))] = rkValue(u32(*stream, body + 6));
        } else if (type == 0x00BD && length >= 6) { // MULRK: row, first column, (xf, rk)..., last column
            const unsigned row = u16(*stream, body);
            const unsigned first = u16(*stream, body + 2);
            // Items are six bytes each (format index, then RK), and the last two body bytes hold
            // the last column: length 18 gives 4 + 2 × 6 + 2, so items 0 and 1, in columns first
            // and first + 1.
            for (std::size_t item = 0; body + 4 + item * 6 + 6 <= body + length - 2; ++item)
                numbers[xlsCellKey(row, first + static_cast<unsigned>(item))] =
                    rkValue(u32(*stream, body + 4 + item * 6 + 2));
        } else if (type == 0x0006 && length >= 14 && u16(*stream, body + 12) != 0xFFFF) { // FORMULA, a number
            numbers[xlsCellKey(u16(*stream, body), u16(*stream, body + 2))] = f64(*stream, body + 6);
        }
        at = body + length;
    }
    return numbers;
}

} // namespace dropship
