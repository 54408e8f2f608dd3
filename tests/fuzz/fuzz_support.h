#pragma once
// What every fuzz target shares: a check that ends the run with a message when an invariant does
// not hold (libFuzzer keeps the input as a crash, the corpus replay fails), a reader that cuts one
// input into the pieces a target needs, and a scratch folder for the targets that go through files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dropship::fuzz {

// Prints what did not hold (the detail with its bytes escaped) and aborts.
[[noreturn]] void fail(std::string_view what, std::string_view detail = {});

inline void check(bool holds, std::string_view what, std::string_view detail = {}) {
    if (!holds)
        fail(what, detail);
}

// The bytes as printable text: ASCII as it is, every other byte as \xHH.
std::string escaped(std::string_view bytes);

// The number of characters when text is valid UTF-8 (no overlong forms, no surrogates, at most
// U+10FFFF), or -1.
long utf8CharacterCount(std::string_view text);

// One input read front to back. Pieces are cut at a delimiter byte; what the input lacks reads as
// empty, so every input is usable.
class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : m_rest(reinterpret_cast<const char*>(data), size) {}

    bool empty() const { return m_rest.empty(); }
    // The next byte, 0 when there is none.
    std::uint8_t byte();
    // The text up to the next delimiter (which is consumed), or all that is left.
    std::string_view piece(char delimiter = '\n');
    // Everything not read yet.
    std::string_view rest();

  private:
    std::string_view m_rest;
};

// Splits text at every delimiter byte; the pieces, empty ones included (an empty text gives one
// empty piece).
std::vector<std::string_view> splitAt(std::string_view text, char delimiter);

// A folder of this process's own under /dev/shm (memory, so the targets' file writes and syncs stay
// cheap) or the temporary folder, made on first use and removed when the process ends.
const std::filesystem::path& scratchFolder();

// Writes bytes to the file, replacing it.
void writeFile(const std::filesystem::path& file, std::string_view bytes);

} // namespace dropship::fuzz
