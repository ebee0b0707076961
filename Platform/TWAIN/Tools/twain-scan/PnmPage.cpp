/*
 * Builds one PNM image on disk while its strips come in, and puts it under its final name when it
 * is whole. begin opens a part file and fixes where the rows start, addRows writes each strip at
 * an offset worked out from its row number, and finish makes room for the real header, writes it
 * and renames the file. The open descriptor m_fd is the shared state: below zero means that no
 * page is in progress. A failed read or write ends in discard, so a broken page leaves no part
 * file and needs a new begin.
 */
#include "PnmPage.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kd/PartFiles.h"

namespace twainscan {

namespace {

// Writes every byte of `parts` at `offset`, going on after short writes and interruptions.
bool WriteAllAt(int fd, iovec* parts, int count, uint64_t offset) {
    // Consumes the caller's array as it goes. With two rows of 100 bytes and a write of 150, the
    // first entry is passed over and the second is left with its last 50 bytes, to be written at
    // offset + 150.
    while (count > 0) {
        // pwritev refuses more than IOV_MAX entries in one call, so a tall strip goes out in
        // several batches.
        const int batch = std::min(count, IOV_MAX);
        const ssize_t n = ::pwritev(fd, parts, batch, off_t(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write of nothing would loop forever, and it sets no errno for the message the caller
        // builds.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        offset += uint64_t(n);
        size_t left = size_t(n);
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (left > 0) {
            parts->iov_base = static_cast<uint8_t*>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
    return true;
}

bool WriteAllAt(int fd, const void* data, size_t size, uint64_t offset) {
    iovec one{const_cast<void*>(data), size};
    return size == 0 || WriteAllAt(fd, &one, 1, offset);
}

bool ReadAllAt(int fd, void* data, size_t size, uint64_t offset) {
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The end of the file is no error to pread, so errno is set here for the caller's
            // message.
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        size -= size_t(n);
        offset += uint64_t(n);
    }
    return true;
}

}  // namespace

PnmPage::~PnmPage() { discard(); }

const char* PnmPage::Extension(uint32_t bitsPerPixel) {
    return bitsPerPixel == 1 ? "pbm" : bitsPerPixel == 8 ? "pgm" : "ppm";
}

std::string PnmPage::header(uint32_t rows) const {
    const char* magic = m_bits == 1 ? "P4" : m_bits == 8 ? "P5" : "P6";
    // The longest header is 29 characters, with two ten-digit numbers, so it cannot be cut off.
    char text[64];
    std::snprintf(text, sizeof text, "%s\n%u %u\n%s", magic, m_width, rows, m_bits == 1 ? "" : "255\n");
    return text;
}

void PnmPage::discard() {
    // Makes a second call harmless, and keeps the destructor from touching a page that finish has
    // already renamed.
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(m_temp.c_str());
}

bool PnmPage::fail(const char* what, std::string* error) {
    // Closing and unlinking can change errno, so the cause is kept before discard runs.
    const int saved = errno;
    discard();
    if (error) *error = std::string(what) + " " + m_temp + ": " + std::strerror(saved);
    return false;
}

bool PnmPage::begin(const std::string& path, uint32_t width, uint32_t bitsPerPixel, bool zeroIsBlack,
                    uint32_t announcedRows, std::string* error) {
    discard();
    if (width == 0 || width > 1000000 || (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24)) {
        if (error) *error = "cannot keep a page of " + std::to_string(width) + " pixels at " +
                            std::to_string(bitsPerPixel) + " bits per pixel";
        return false;
    }
    m_path = path;
    m_width = width;
    m_bits = bitsPerPixel;
    // One-bit rows fill whole bytes: 2481 pixels take (2481 + 7) / 8 = 311 bytes. A colour row of
    // 2480 pixels takes 7440.
    m_rowBytes = bitsPerPixel == 1 ? (width + 7) / 8 : width * (bitsPerPixel / 8);
    m_rows = 0;
    m_zeroIsBlack = zeroIsBlack;
    // Needs m_width and m_bits already set, as header reads them. A grey page of 2480 by 3508 has
    // a 17-byte header; announced as 0 rows it gets 14, and finish then shifts the rows by 3.
    m_dataAt = header(announcedRows).size();
    // Read and write: a page whose header grows or shrinks moves its rows. A new part file,
    // never whatever is already at a name.
    m_fd = kd::createPartFile(path, O_RDWR, 0666, &m_temp);
    if (m_fd < 0) {
        if (error) *error = "cannot create a part file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool PnmPage::addRows(uint8_t* data, uint32_t bytesPerRow, uint32_t y, uint32_t rows, std::string* error) {
    if (rows == 0) return true;
    if (m_fd < 0) {
        if (error) *error = "rows for a page that was not started";
        return false;
    }
    if (!data || bytesPerRow < m_rowBytes) {
        if (error) *error = "a strip of " + std::to_string(bytesPerRow) + " bytes per row is shorter than a row of the page (" +
                            std::to_string(m_rowBytes) + " bytes)";
        return false;
    }
    // Summed in 64 bits, so a large y cannot wrap round and slip past the size check.
    const uint64_t end = uint64_t(y) + rows;
    if (end * m_rowBytes > (uint64_t(1) << 32)) {
        if (error) *error = "the page is larger than 4 GiB";
        return false;
    }
    // PBM marks black with a set bit.
    if (m_bits == 1 && m_zeroIsBlack)
        for (uint32_t r = 0; r < rows; ++r) {
            uint8_t* row = data + size_t(r) * bytesPerRow;
            // Only the page's own bytes are flipped, not the padding after them. The caller's
            // buffer stays changed, so the same strip must not be passed in twice.
            for (uint32_t i = 0; i < m_rowBytes; ++i) row[i] = uint8_t(~row[i]);
        }
    const uint64_t at = m_dataAt + uint64_t(y) * m_rowBytes;
    bool ok;
    if (bytesPerRow == m_rowBytes) {
        ok = WriteAllAt(m_fd, data, size_t(rows) * m_rowBytes, at);
    } else {
        // Padded rows: one gathered write of the rows' own bytes.
        std::vector<iovec> parts(rows);
        for (uint32_t r = 0; r < rows; ++r) parts[r] = {data + size_t(r) * bytesPerRow, m_rowBytes};
        ok = WriteAllAt(m_fd, parts.data(), int(rows), at);
    }
    if (!ok) return fail("cannot write", error);
    // Strips may come in any order: rows 0 to 99 arriving after 100 to 199 leave the count at 200.
    m_rows = std::max(m_rows, uint32_t(end));
    return true;
}

bool PnmPage::moveRows(uint64_t to) {
    const uint64_t size = uint64_t(m_rows) * m_rowBytes;
    if (to == m_dataAt || size == 0) return true;
    std::vector<uint8_t> buffer(std::min<uint64_t>(size, 1u << 20));
    // Forwards when the rows move towards the start, backwards otherwise, so no byte is
    // overwritten before it was moved.
    const bool forwards = to < m_dataAt;
    for (uint64_t done = 0; done < size;) {
        const size_t n = size_t(std::min<uint64_t>(buffer.size(), size - done));
        // Going backwards, 2.5 MiB moves as the chunks at 1.5 MiB, 0.5 MiB and then 0, the last
        // one half size. Each chunk is read whole before it is written, so it may overlap its own
        // target.
        const uint64_t from = forwards ? done : size - done - n;
        if (!ReadAllAt(m_fd, buffer.data(), n, m_dataAt + from) || !WriteAllAt(m_fd, buffer.data(), n, to + from))
            return false;
        done += n;
    }
    // Set only after the last chunk, since the loop reads relative to the old start.
    m_dataAt = to;
    return true;
}

bool PnmPage::finish(std::string* error) {
    if (m_fd < 0) {
        if (error) *error = "no page to write";
        return false;
    }
    // The rows move first, because a longer header would overwrite the first of them. The
    // truncation comes last: it uses the new m_dataAt and cuts off the bytes left behind when the
    // rows moved towards the start.
    const std::string text = header(m_rows);
    // A page longer or shorter than announced may need a header of another length.
    if (!moveRows(text.size()) || !WriteAllAt(m_fd, text.data(), text.size(), 0) ||
        ::ftruncate(m_fd, off_t(m_dataAt + uint64_t(m_rows) * m_rowBytes)) != 0)
        return fail("cannot write", error);
    const int fd = m_fd;
    // Cleared before the close, so that the destructor neither closes the descriptor again nor
    // unlinks the name. From here on each failure removes the part file itself.
    m_fd = -1;
    // Some file systems report a failed write only on close, so the page is not renamed until this
    // succeeds.
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(m_temp.c_str());
        if (error) *error = "cannot write " + m_temp + ": " + std::strerror(saved);
        return false;
    }
    if (std::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        const int saved = errno;
        std::remove(m_temp.c_str());
        if (error) *error = "cannot rename " + m_temp + " to " + m_path + ": " + std::strerror(saved);
        return false;
    }
    return true;
}

}  // namespace twainscan
