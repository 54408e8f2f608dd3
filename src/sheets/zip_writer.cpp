/*
 * Builds a zip archive through minizip. New parts are compressed as they are written, and parts
 * copied from a ZipReader keep their stored bytes as they are. Each minizip result passes through
 * check, which keeps the first failure and its errno; after that, every call returns false without
 * touching the archive. Parts are written one at a time, either as beginPart, write and endPart or
 * as a single copyPart. close then writes the directory.
 */
#include "sheets/zip_writer.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <minizip/zip.h>
#include <zlib.h>

namespace dropship {

namespace {

// Carries a copied part's DOS date and file attributes over unchanged.
zip_fileinfo fileInfo(std::uint32_t dosDate, std::uint32_t internal = 0, std::uint32_t external = 0) {
    zip_fileinfo info{};
    info.dosDate = dosDate;
    info.internal_fa = internal;
    info.external_fa = external;
    return info;
}

// Now, as the archive's directory keeps it.
zip_fileinfo newFileInfo() {
    zip_fileinfo info{};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_zip takes the month from 0, as std::tm does, but the full year, hence the +1900.
    info.tmz_date = tm_zip{static_cast<uInt>(local.tm_sec),  static_cast<uInt>(local.tm_min),
                           static_cast<uInt>(local.tm_hour), static_cast<uInt>(local.tm_mday),
                           static_cast<uInt>(local.tm_mon),  static_cast<uInt>(local.tm_year + 1900)};
    return info;
}

} // namespace

ZipWriter::ZipWriter(const std::filesystem::path& file) {
    // errno is cleared before each minizip call, so failure() holds only what that call set, or 0.
    errno = 0;
    m_zip = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
    if (!m_zip) {
        m_failed = true;
        m_failure = errno;
    }
}

ZipWriter::~ZipWriter() {
    // An archive still open is closed here, and any failure goes unreported.
    if (m_zip)
        zipClose(m_zip, nullptr);
}

bool ZipWriter::check(int result) {
    // Only the first failure's errno is kept; later failures leave failure() as it was.
    if (result != ZIP_OK && !m_failed) {
        m_failed = true;
        m_failure = errno;
    }
    return !m_failed;
}

bool ZipWriter::beginPart(const std::string& name, bool large) {
    if (m_failed)
        return false;
    const zip_fileinfo info = newFileInfo();
    errno = 0;
    // The last argument turns on zip64 headers, so the part may pass 4 GB.
    return check(zipOpenNewFileInZip64(m_zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                       Z_DEFLATED, Z_DEFAULT_COMPRESSION, large ? 1 : 0));
}

bool ZipWriter::write(std::string_view bytes) {
    // zipWriteInFileInZip takes an unsigned length, so bytes go out in pieces of at most 1 GiB; 3
    // GiB takes three calls.
    constexpr std::size_t kLargest = 1U << 30;
    errno = 0;
    while (!bytes.empty() && !m_failed) {
        const std::size_t length = std::min(bytes.size(), kLargest);
        check(zipWriteInFileInZip(m_zip, bytes.data(), static_cast<unsigned>(length)));
        bytes.remove_prefix(length);
    }
    return !m_failed;
}

bool ZipWriter::endPart() {
    if (m_failed)
        return false;
    errno = 0;
    return check(zipCloseFileInZip(m_zip));
}

bool ZipWriter::copyPart(ZipReader& from, const std::string& name) {
    if (m_failed)
        return false;
    ZipReader::StoredPart stored;
    bool opened = false;
    // The part is opened lazily, from the first piece's callback, once streamStoredPart has been
    // able to fill stored. Raw mode passes the bytes through already compressed. zip64 is chosen
    // when the stored size reaches 0xFFFFFFFF.
    auto open = [&] {
        const zip_fileinfo info =
            fileInfo(stored.dosDate, stored.internalAttributes, stored.externalAttributes);
        errno = 0;
        opened = check(zipOpenNewFileInZip2_64(m_zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                               stored.method, Z_DEFAULT_COMPRESSION, 1 /* raw */,
                                               stored.size >= 0xFFFFFFFFU ? 1 : 0));
    };
    const bool read = from.streamStoredPart(
        name,
        [&](std::string_view piece) {
            if (!opened)
                open();
            return opened && write(piece);
        },
        stored);
    // An empty part produces no callback, so it is opened here after the read.
    if (read && !opened && !m_failed)
        open(); // an empty part: no piece came
    // A raw part is closed with the source's uncompressed size and CRC, because minizip did not
    // see the uncompressed bytes.
    if (opened) {
        errno = 0;
        check(zipCloseFileInZipRaw64(m_zip, stored.size, stored.crc));
    }
    return read && !m_failed;
}

bool ZipWriter::close() {
    // m_zip is cleared so a second close returns false and the destructor does not close the
    // archive again.
    if (!m_zip)
        return false;
    errno = 0;
    const int closed = zipClose(m_zip, nullptr);
    m_zip = nullptr;
    return check(closed);
}

} // namespace dropship
