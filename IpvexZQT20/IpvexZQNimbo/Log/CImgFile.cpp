/*
 * Saves images to files and loads them back: raw dumps with a small fixed header, the header
 * alone, BMP, and JPEG for saving only. Descriptors go through infoBytes and infoFromBytes, which
 * define the header layout for all dump functions. Loading a dump goes through readKdi, which
 * checks the descriptor before it allocates and replaces the target image only once everything has
 * been read. loadKdi and loadBmp empty the object first, so a failed load leaves no image.
 */
#include "Log/CImgFile.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

#include "Core/ImgAlloc.h"

namespace Kdi::Ipvex {

namespace {

// The result of fclose is dropped here, which is why the dump and BMP writers call fflush
// themselves: a write error that shows only when the buffer is emptied would otherwise be lost.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Low byte first, whatever the byte order of the machine: 0x1234 is stored as 34 12.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
// Each byte is widened to uint32_t before the shift; as a plain int, a top byte of 128 or more
// shifted by 24 would not fit.
uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Lays the descriptor out as thirteen 32-bit words, 52 bytes. The order here and the offsets in
// infoFromBytes must change together.
std::vector<uint8_t> infoBytes(const Kdi::tagIMAGEINFO& i) {
    std::vector<uint8_t> out;
    out.reserve(IMAGEINFO_FILE_SIZE);
    // The file carries its own size word, not that of the structure in memory, whose pointer makes
    // it differ. Zero stays zero, the mark of an empty descriptor.
    put32(out, i.ulSize == 0 ? 0 : IMAGEINFO_FILE_SIZE);
    // Holds the place of the pixel pointer, which has no meaning in a file; the reader skips these
    // four bytes.
    put32(out, 0);
    for (int32_t w : {i.lXpos, i.lYpos, i.lWidth, i.lHeight, i.lSync})
        put32(out, static_cast<uint32_t>(w));
    put32(out, i.tImageSize);
    put32(out, static_cast<uint32_t>(i.lBps));
    put32(out, static_cast<uint32_t>(i.lSpp));
    put32(out, i.ulRGBOrder);
    put32(out, static_cast<uint32_t>(i.lXResolution));
    put32(out, static_cast<uint32_t>(i.lYResolution));
    return out;
}

// Reverse of infoBytes. The pixel pointer comes out null, so the caller has to supply a buffer.
Kdi::tagIMAGEINFO infoFromBytes(const uint8_t* p) {
    Kdi::tagIMAGEINFO i{};
    uint32_t size = get32(p);
    // Only the file's own size word is translated back to the size in memory; other values are
    // kept, so later checks can see them.
    i.ulSize = size == IMAGEINFO_FILE_SIZE ? IMAGEINFO_SIZE : size;
    i.pImage = nullptr;
    i.lXpos = static_cast<int32_t>(get32(p + 8));
    i.lYpos = static_cast<int32_t>(get32(p + 12));
    i.lWidth = static_cast<int32_t>(get32(p + 16));
    i.lHeight = static_cast<int32_t>(get32(p + 20));
    i.lSync = static_cast<int32_t>(get32(p + 24));
    i.tImageSize = get32(p + 28);
    i.lBps = static_cast<int32_t>(get32(p + 32));
    i.lSpp = static_cast<int32_t>(get32(p + 36));
    i.ulRGBOrder = get32(p + 40);
    i.lXResolution = static_cast<int32_t>(get32(p + 44));
    i.lYResolution = static_cast<int32_t>(get32(p + 48));
    return i;
}

bool writeAll(std::FILE* f, const void* data, std::size_t n) {
    return n == 0 || std::fwrite(data, 1, n, f) == n;
}

// A dump's descriptor must describe its own buffer, or later steps would read past it.
bool dumpDescriptorUsable(const Kdi::tagIMAGEINFO& i) {
    // allocRaw needs a size above zero.
    if (i.tImageSize == 0) return false;
    if (i.ulRGBOrder == PIXEL_ORDER || i.ulRGBOrder == LINE_ORDER) return CImg::checkInfo(i);
    // JPEG data has no fixed rows, so its descriptor carries -1 for height and line length, and
    // tImageSize alone says how long the data is.
    return i.lHeight == -1 && i.lSync == -1;
}

// Works in two stages: the file is read into a plain buffer, then copied into a newly created
// image. The target changes only at the last step, so a file that is missing, short or badly
// described leaves it as it was.
bool readKdi(const char* path, CImg& into) {
    if (!path) return false;
    File f(std::fopen(path, "rb"));
    if (!f) return false;
    uint8_t header[IMAGEINFO_FILE_SIZE];
    if (std::fread(header, 1, sizeof header, f.get()) != sizeof header) return false;
    Kdi::tagIMAGEINFO info = infoFromBytes(header);
    if (!dumpDescriptorUsable(info)) return false;
    unsigned char* buffer = ImgAlloc::allocRaw(info.tImageSize);
    if (!buffer) return false;
    // A file shorter than its header promises is refused. The buffer has no owning object yet, so
    // each exit from here on has to release it.
    if (std::fread(buffer, 1, info.tImageSize, f.get()) != info.tImageSize) {
        ImgAlloc::release(buffer);
        return false;
    }
    // Hand the buffer to an object through a zero-filled creation of the same size, so the
    // object's own allocation rules stay in one place.
    CImg loaded;
    if (info.ulRGBOrder == PIXEL_ORDER || info.ulRGBOrder == LINE_ORDER) {
        loaded.createImg(info);
    } else {
        // Takes single values instead of the descriptor; height and line length are not among
        // them.
        loaded.createJpg(info.lWidth, info.lBps, info.lSpp, info.lXResolution, info.lYResolution,
                         info.tImageSize);
    }
    if (loaded.isNull()) {
        ImgAlloc::release(buffer);
        return false;
    }
    Kdi::tagIMAGEINFO* li = loaded;
    std::memcpy(li->pImage, buffer, info.tImageSize);
    ImgAlloc::release(buffer);
    // createJpg is given no position, so it is restored here for both kinds.
    li->lXpos = info.lXpos;
    li->lYpos = info.lYpos;
    into.attachImg(loaded);
    return true;
}

}  // namespace

// Writes the header only, which is why a descriptor without pixels is accepted, unlike in
// saveKdiOf.
bool CImgFile::saveImgInf(const char* path, const Kdi::tagIMAGEINFO* info) {
    if (!path || !info || info->ulSize == 0) return false;
    File f(std::fopen(path, "wb"));
    if (!f) return false;
    auto bytes = infoBytes(*info);
    return writeAll(f.get(), bytes.data(), bytes.size()) && std::fflush(f.get()) == 0;
}

// The record is replaced as a whole once a complete header has been read, and its pixel pointer
// becomes null. A buffer it pointed to must therefore have another owner. The values are not
// checked against each other.
bool CImgFile::loadImgInf(const char* path, Kdi::tagIMAGEINFO* info) {
    if (!path || !info) return false;
    File f(std::fopen(path, "rb"));
    if (!f) return false;
    uint8_t header[IMAGEINFO_FILE_SIZE];
    if (std::fread(header, 1, sizeof header, f.get()) != sizeof header) return false;
    *info = infoFromBytes(header);
    return true;
}

bool CImgFile::saveKdiOf(const Kdi::tagIMAGEINFO& info, const char* path, bool exclusive) {
    if (!path || info.ulSize == 0 || !info.pImage) return false;
    File f;
    if (exclusive) {
        // Exclusive mode fails if the name already exists, even as a link, and gives access to the
        // owner only. The other mode replaces an existing file.
        int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        // Once fdopen succeeds, the File object closes the descriptor too; if it fails, the
        // descriptor must be closed by hand.
        f.reset(::fdopen(fd, "wb"));
        if (!f) {
            ::close(fd);
            return false;
        }
    } else {
        f.reset(std::fopen(path, "wb"));
        if (!f) return false;
    }
    // The header comes first, then tImageSize bytes exactly as they lie in memory, line padding
    // included.
    auto bytes = infoBytes(info);
    return writeAll(f.get(), bytes.data(), bytes.size()) &&
           writeAll(f.get(), info.pImage, info.tImageSize) && std::fflush(f.get()) == 0;
}

bool CImgFile::saveKdi(const char* path) const { return saveKdiOf(m_info, path, false); }

bool CImgFile::loadKdi(const char* path) {
    deleteImg();
    return readKdi(path, *this);
}

// Reads the dump into a temporary image, so this one stays untouched. Position, line length,
// sample format and resolution are compared before the bytes, and a file that cannot be read
// counts as different.
bool CImgFile::compKdi(const char* path) const {
    CImg other;
    if (!readKdi(path, other)) return false;
    const Kdi::tagIMAGEINFO& a = m_info;
    const Kdi::tagIMAGEINFO& b = *static_cast<Kdi::tagIMAGEINFO*>(other);
    if (a.lXpos != b.lXpos || a.lYpos != b.lYpos || a.lWidth != b.lWidth || a.lSync != b.lSync ||
        a.lBps != b.lBps || a.lSpp != b.lSpp || a.ulRGBOrder != b.ulRGBOrder ||
        a.lXResolution != b.lXResolution || a.lYResolution != b.lYResolution)
        return false;
    if (!a.pImage) return false;
    uint32_t n = a.tImageSize < b.tImageSize ? a.tImageSize : b.tImageSize;
    return std::memcmp(a.pImage, b.pImage, n) == 0;
}

// Bytes of a row padded to a multiple of four, as BMP requires. Ten pixels of 24 bits are 240
// bits: (240 + 31) / 32 gives 8 words, 32 bytes. The 64-bit types keep large widths from
// overflowing.
int64_t CImgFile::calcSync(int64_t width, int64_t bitsPerPixel) {
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

bool CImgFile::saveBmp(const char* path) const {
    const Kdi::tagIMAGEINFO& i = m_info;
    if (!path || i.ulSize == 0 || !i.pImage) return false;
    // Bits per pixel over all samples: 3 samples of 8 bits give 24.
    const int64_t bits = static_cast<int64_t>(i.lBps) * i.lSpp;
    if (bits != 1 && bits != 8 && bits != 24) return false;
    if (i.lWidth <= 0 || i.lHeight <= 0) return false;
    if (bits == 24 && i.ulRGBOrder != PIXEL_ORDER && i.ulRGBOrder != LINE_ORDER) return false;
    const int64_t rowBytes = calcSync(i.lWidth, bits);
    const int64_t imageSize = rowBytes * i.lHeight;
    // Palette entries: 24-bit pixels carry their colours themselves and need none.
    const uint32_t colours = bits == 8 ? 256 : bits == 1 ? 2 : 0;
    // 14 bytes of file header, 40 of info header and 4 per palette entry: 1078 for grey, 62 for
    // bi-level, 54 for colour.
    const int64_t dataOffset = 54 + 4 * colours;
    // The file size and data offset fields have only 32 bits.
    if (dataOffset + imageSize > UINT32_MAX) return false;
    // The rows we read must lie inside the buffer.
    const int64_t rowsPerLine = (bits == 24 && i.ulRGBOrder == LINE_ORDER) ? 3 : 1;
    // Bytes really read from one source line: 10 bi-level pixels take 2 bytes; in line order a
    // line holds one sample per pixel, so its width counts.
    const int64_t srcRow = bits == 24 && i.ulRGBOrder == LINE_ORDER ? i.lWidth : (i.lWidth * bits + 7) / 8;
    if (i.lSync < srcRow || static_cast<int64_t>(i.lSync) * i.lHeight * rowsPerLine > i.tImageSize)
        return false;

    File f(std::fopen(path, "wb"));
    if (!f) return false;
    std::vector<uint8_t> head;
    head.push_back('B');
    head.push_back('M');
    put32(head, static_cast<uint32_t>(dataOffset + imageSize));
    put16(head, 0);
    put16(head, 0);
    put32(head, static_cast<uint32_t>(dataOffset));
    put32(head, 40);
    put32(head, static_cast<uint32_t>(i.lWidth));
    put32(head, static_cast<uint32_t>(i.lHeight));
    put16(head, 1);
    put16(head, static_cast<uint32_t>(bits));
    put32(head, 0);
    put32(head, static_cast<uint32_t>(imageSize));
    // Dots per inch to pixels per metre in whole numbers: 300 becomes 3000000 / 254 = 11811.
    put32(head, static_cast<uint32_t>(static_cast<int64_t>(i.lXResolution) * 10000 / 254));
    put32(head, static_cast<uint32_t>(static_cast<int64_t>(i.lYResolution) * 10000 / 254));
    put32(head, colours);
    put32(head, colours);
    if (bits == 8) {
        for (uint32_t k = 0; k < 256; ++k) {
            uint8_t g = static_cast<uint8_t>(k);
            // Palette entries are blue, green, red and a reserved zero; equal values make index k
            // the grey level k.
            head.insert(head.end(), {g, g, g, 0});
        }
    } else if (bits == 1) {
        // Index 0 is white and index 1 black, so a set bit prints as black.
        head.insert(head.end(), {255, 255, 255, 0, 0, 0, 0, 0});
    }
    if (!writeAll(f.get(), head.data(), head.size())) return false;

    std::vector<uint8_t> row(static_cast<std::size_t>(rowBytes), 0);
    // A positive height in the header means that the bottom row comes first in the file.
    for (int64_t y = i.lHeight - 1; y >= 0; --y) {
        std::fill(row.begin(), row.end(), 0);
        const uint8_t* line = i.pImage + y * i.lSync * rowsPerLine;
        if (bits == 24) {
            for (int64_t x = 0; x < i.lWidth; ++x) {
                uint8_t r, g, b;
                if (i.ulRGBOrder == PIXEL_ORDER) {
                    r = line[3 * x];
                    g = line[3 * x + 1];
                    b = line[3 * x + 2];
                } else {
                    r = line[x];
                    g = line[i.lSync + x];
                    b = line[2 * i.lSync + x];
                }
                // BMP stores blue first.
                row[3 * x] = b;
                row[3 * x + 1] = g;
                row[3 * x + 2] = r;
            }
        } else {
            // Bytes beyond srcRow stay zero and form the padding: 10 grey pixels are copied as 10
            // bytes and written as 12.
            std::memcpy(row.data(), line, static_cast<std::size_t>(srcRow));
        }
        if (!writeAll(f.get(), row.data(), row.size())) return false;
    }
    return std::fflush(f.get()) == 0;
}

bool CImgFile::loadBmp(const char* path) {
    deleteImg();
    if (!path) return false;
    File f(std::fopen(path, "rb"));
    if (!f) return false;
    uint8_t head[54];
    if (std::fread(head, 1, sizeof head, f.get()) != sizeof head) return false;
    // Accepts only the 40-byte info header, the one saveBmp writes.
    if (head[0] != 'B' || head[1] != 'M' || get32(head + 14) != 40) return false;
    const uint32_t dataOffset = get32(head + 10);
    const int32_t width = static_cast<int32_t>(get32(head + 18));
    const int32_t height = static_cast<int32_t>(get32(head + 22));
    const uint16_t bits = get16(head + 28);
    const uint32_t compression = get32(head + 30);
    const uint32_t xppm = get32(head + 38);
    const uint32_t yppm = get32(head + 42);
    // A negative height would mark a file with the top row first; such files are refused, as are
    // compressed ones.
    if (width <= 0 || height <= 0 || compression != 0) return false;
    int32_t bps, spp;
    switch (bits) {
    case 1:
    case 4:
    case 8: bps = bits; spp = 1; break;
    case 24: bps = 8; spp = 3; break;
    default: return false;  // 16 and 32 bits are not loaded
    }
    // The line length is set to the file's own padded row length, so the pixel data can be read in
    // one piece.
    const int64_t sync = calcSync(width, bits);
    const int64_t size = sync * height;
    // Checked before the values are narrowed into the descriptor's 32-bit fields below.
    if (sync > INT32_MAX || size > UINT32_MAX) return false;
    Kdi::tagIMAGEINFO info{};
    info.ulSize = IMAGEINFO_SIZE;
    info.lWidth = width;
    info.lHeight = height;
    info.lSync = static_cast<int32_t>(sync);
    info.tImageSize = static_cast<uint32_t>(size);
    info.lBps = bps;
    info.lSpp = spp;
    info.ulRGBOrder = PIXEL_ORDER;
    // Pixels per metre to dots per inch, with 39.37 inches to the metre; the fraction is dropped.
    info.lXResolution = static_cast<int32_t>(xppm / 39.37);
    info.lYResolution = static_cast<int32_t>(yppm / 39.37);
    if (!createImg(info) || isNull()) {
        deleteImg();
        return false;
    }
    // The stored offset is used instead of a computed one, so whatever lies between the headers
    // and the pixels is skipped. A short file empties the image again.
    if (std::fseek(f.get(), static_cast<long>(dataOffset), SEEK_SET) != 0 ||
        std::fread(m_info.pImage, 1, m_info.tImageSize, f.get()) != m_info.tImageSize) {
        deleteImg();
        return false;
    }
    return true;
}

bool CImgFile::saveJpg(const char* path, int quality) const {
    if (!path) return false;
    // The conversion replaces the data of the image it runs on, so it is done on a copy and this
    // object keeps its pixels. It comes before fopen, so a failed conversion does not truncate an
    // existing file.
    CImg copy(*this);
    if (copy.convertToJpg(quality) == 0) return false;
    File f(std::fopen(path, "wb"));
    if (!f) return false;
    const Kdi::tagIMAGEINFO* i = copy;
    return writeAll(f.get(), i->pImage, i->tImageSize);
}

}  // namespace Kdi::Ipvex
