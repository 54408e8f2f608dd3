#pragma once
// Writing a zip archive with minizip: parts with new content, and parts copied from another
// archive as they are stored there, without unpacking and packing them again.

#include "sheets/xlsx_package.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace dropship {

class ZipWriter {
  public:
    explicit ZipWriter(const std::filesystem::path& file); // created, or emptied
    ~ZipWriter();                                          // an archive not closed is left unfinished
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // A part with new content, compressed as it is written; large: may pass 4 GB.
    bool beginPart(const std::string& name, bool large);
    bool write(std::string_view bytes);
    bool endPart();
    // The part of the same name in from, its stored bytes copied; false when it could not be read
    // (failed() stays false) or written.
    bool copyPart(ZipReader& from, const std::string& name);
    // Writes the archive's directory; false when anything failed.
    bool close();
    // errno of the first failure (0 when the library said nothing more).
    int failure() const { return m_failure; }
    bool failed() const { return m_failed; }

  private:
    bool check(int result);

    void* m_zip = nullptr;
    bool m_failed = false;
    int m_failure = 0;
};

} // namespace dropship
