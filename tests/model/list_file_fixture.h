#pragma once
// What the list file tests share: a fresh folder per test, removed afterwards, byte-exact file
// helpers, and the separator's bytes.

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace dropship::testing_support {

using Rows = std::vector<std::vector<std::string>>;

inline const std::string S = "\xA1\xFB\xA1\xFA"; // "←→"

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "model_test_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "cannot create a temporary folder";
        m_path = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

  private:
    std::filesystem::path m_path;
};

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs work with the process's file size limited to bytes, so that a write fails part way as on a
// full disk (the signal such a write raises ignored meanwhile).
template <class Work> void withFileSizeLimit(rlim_t bytes, Work&& work) {
    struct rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = previous;
    limited.rlim_cur = bytes;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    work();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
}

// A list file of rows shaped like real ones, with what can go wrong in them: cells with runs of
// lead-range bytes of every length (odd ones hide the separator after them; long ones reach back
// over several of the loader's blocks), sometimes a separator too many or too few, a NUL, a lone CR
// or LF, "←" on its own, a lead byte before the line end, a last line without CR LF.
template <class Random> std::string randomListFile(Random& random, std::size_t columns) {
    std::string file;
    const std::size_t lines = 1 + random() % 30;
    for (std::size_t line = 0; line < lines; ++line) {
        const std::size_t cells =
            columns + (random() % 8 == 0 ? random() % 3 : 0) - (random() % 8 == 0 ? 1 : 0);
        for (std::size_t cell = 0; cell < cells; ++cell) {
            const std::size_t pieces = random() % 4;
            for (std::size_t piece = 0; piece < pieces; ++piece) {
                switch (random() % 6) {
                case 0:
                    file += std::string(1 + random() % 12, 'x');
                    break;
                case 1:
                case 2:
                    file += std::string(1 + random() % 80, '\xB0');
                    break;
                case 3:
                    file += "\xD5\xC5\xC8\xFD";
                    break;
                case 4:
                    file += std::string(1, "\0\r\n\xA1\xFB"[random() % 5]);
                    break;
                default:
                    file += "\xA1\xFB";
                }
            }
            if (cell + 1 < cells || random() % 4 != 0)
                file += S;
        }
        if (random() % 10 == 0)
            file += "\xB0";
        if (line + 1 < lines || random() % 2 == 0)
            file += "\r\n";
    }
    return file;
}

} // namespace dropship::testing_support
