// What a host gets in each transfer, read back the way any reader would: the same printed
// sheet is white paper with dark print in every transfer mode and every pixel type, and the
// file formats the source offers are exactly those its file transfer writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>

#include "ScanFlowHost.h"

using namespace scanflow;

namespace {

// Takes a printed sheet from the source by memory, native and file transfer and reduces each
// result to its mean brightness, so that pages in different containers can be compared. Each
// reader turns one container into a value from 0 to 1, or -1 when it has nothing to measure. The
// fixture loads a sheet, enables the source, makes one transfer, picks the matching reader and
// disables again, so a test must open and configure the source first. The second test reads the
// offered file formats and then makes a transfer in each.
enum class Mode { Memory, Native, Tiff, Bmp, Jpeg };

const char* ModeName(Mode m) {
    switch (m) {
    case Mode::Memory: return "memory";
    case Mode::Native: return "native";
    case Mode::Tiff: return "tiff";
    case Mode::Bmp: return "bmp";
    case Mode::Jpeg: return "jpeg";
    }
    return "?";
}

// The top byte is widened before its shift, because a value of 128 or more moved up by 24 does not
// fit a signed int.
uint32_t LE32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

// Mean brightness (0 black .. 1 white) of a device-independent bitmap: the information
// header, its colour table and the rows, each pixel looked up as a reader would.
double DibBrightness(const uint8_t* dib, size_t size) {
    if (size < 40) return -1;
    const int32_t width = int32_t(LE32(dib + 4));
    // A positive height means rows stored bottom up, which makes no difference to a mean. The
    // top-down form has a negative height and is refused below.
    const int32_t height = int32_t(LE32(dib + 8));
    const int bits = dib[14] | dib[15] << 8;
    // A colour count of 0 stands for the full table: 256 entries at 8 bits, 2 at 1 bit. At 24 bits
    // it means no table, and the rows follow the header directly.
    const uint32_t entries = LE32(dib + 32) != 0 ? LE32(dib + 32) : (bits <= 8 ? 1u << bits : 0u);
    const uint8_t* table = dib + 40;
    const uint8_t* rows = table + entries * 4;
    // Rows are padded to a multiple of four bytes. A width of 850 takes (6800 + 31) / 32 * 4 = 852
    // bytes at 8 bits and (850 + 31) / 32 * 4 = 108 at 1 bit.
    const size_t stride = (size_t(width) * bits + 31) / 32 * 4;
    if (width <= 0 || height <= 0 || size_t(rows - dib) + stride * size_t(height) > size) return -1;
    double sum = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = rows + stride * size_t(y);
        for (int32_t x = 0; x < width; ++x) {
            if (bits == 24) {
                sum += (row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3.0;
            } else {
                // The leftmost pixel is the highest bit, so x = 10 reads byte 1 shifted right by
                // 5. Depths other than 1 and 24 are read as one index byte per pixel.
                const uint32_t index = bits == 1 ? (row[x / 8] >> (7 - x % 8)) & 1u : row[x];
                if (index >= entries) return -1;
                sum += (table[4 * index] + table[4 * index + 1] + table[4 * index + 2]) / 3.0;
            }
        }
    }
    return sum / 255.0 / (double(width) * height);
}

double TiffBrightness(const std::string& path) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) return -1;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> rgba(size_t(w) * h);
    double sum = -1;
    // The library applies the file's own photometric tag and depth, so a file that stores white as
    // 0 still reads as bright if it is tagged that way.
    if (w > 0 && h > 0 && TIFFReadRGBAImage(tif, w, h, rgba.data(), 0)) {
        sum = 0;
        for (uint32_t p : rgba) sum += (TIFFGetR(p) + TIFFGetG(p) + TIFFGetB(p)) / 3.0;
        sum /= 255.0 * double(rgba.size());
    }
    TIFFClose(tif);
    return sum;
}

double JpegBrightness(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return -1;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // The output width and component count are set by jpeg_start_decompress, so the row can be
    // sized only after that call.
    std::vector<uint8_t> row(size_t(cinfo.output_width) * cinfo.output_components);
    double sum = 0;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        for (uint8_t v : row) sum += v;
    }
    const double n = double(row.size()) * cinfo.output_height;
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return n > 0 ? sum / 255.0 / n : -1;
}

// Memory lines as the host is told to read them: 0 is black (ICAP_PIXELFLAVOR 0).
double MemoryBrightness(const Page& page) {
    if (page.info.BitsPerPixel != 1) return page.bytes.empty() ? -1 : Mean(page.bytes, 0, page.bytes.size()) / 255.0;
    size_t white = 0, pixels = 0;
    // Lines are found by bytesPerRow and counted only up to ImageWidth, which leaves out the
    // unused bits at a line's end: 850 pixels need 107 bytes, and 6 of those 856 bits are not
    // pixels.
    for (int32_t y = 0; y < page.info.ImageLength; ++y)
        for (int32_t x = 0; x < page.info.ImageWidth; ++x, ++pixels)
            white += (page.bytes[size_t(y) * page.bytesPerRow + size_t(x) / 8] >> (7 - x % 8)) & 1u;
    return pixels > 0 ? double(white) / double(pixels) : -1;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

}  // namespace

class PageOutput : public ScanFlow {
protected:
    // The brightness of one page of `sheet` taken by `mode`; -1 when it could not be read.
    double Brightness(Mode mode, const std::string& sheet) {
        Ctl({"load", sheet});
        EXPECT_EQ(Enable(), TWRC_SUCCESS);
        double result = -1;
        const std::string base = TempFolder() + "/polarity-page";
        if (mode == Mode::Memory) {
            Page page;
            EXPECT_EQ(TransferByMemory(page, 512), TWRC_XFERDONE) << Status();
            result = MemoryBrightness(page);
        } else if (mode == Mode::Native) {
            TW_IMAGEINFO info{};
            EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
            TW_HANDLE picture = nullptr;
            EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &picture), TWRC_XFERDONE) << Status();
            // The host owns the picture it was handed. It is measured before it is disposed of,
            // because the reader works directly on the handle's memory.
            if (picture != nullptr) {
                result = DibBrightness(reinterpret_cast<const uint8_t*>(*picture), KdGetHandleSize(picture));
                KdDisposeHandle(picture);
            }
        } else {
            const TW_UINT16 format = mode == Mode::Tiff ? TWFF_TIFF : mode == Mode::Bmp ? TWFF_BMP : TWFF_JFIF;
            const std::string path = base + "." + ModeName(mode);
            TW_IMAGEINFO info{};
            EXPECT_EQ(TransferToFile(format, path, &info), TWRC_XFERDONE) << Status();
            if (mode == Mode::Tiff) {
                result = TiffBrightness(path);
            } else if (mode == Mode::Jpeg) {
                result = JpegBrightness(path);
            } else {
                const std::vector<uint8_t> bmp = ReadFile(path);
                // A BMP file is a 14-byte file header followed by the same bitmap layout as a
                // native transfer, so one reader serves both.
                if (bmp.size() > 14 && bmp[0] == 'B' && bmp[1] == 'M') result = DibBrightness(bmp.data() + 14, bmp.size() - 14);
            }
            // Removing the file keeps a later transfer that writes nothing from being measured by
            // this page.
            std::remove(path.c_str());
        }
        Disable();
        return result;
    }
};

// A printed sheet is mostly white paper: in every transfer mode and every pixel type the
// page read back is bright, and each mode agrees with the memory transfer of the same type.
TEST_F(PageOutput, EveryTransferOfEveryPixelTypeShowsWhitePaper) {
    OpenSource();
    const struct {
        const char* name;
        TW_UINT16 type;
    } types[] = {{"bw", TWPT_BW}, {"grey", TWPT_GRAY}, {"colour", TWPT_RGB}};
    for (const auto& t : types) {
        ConfigureSinglePage(t.type, 100);
        const double memory = Brightness(Mode::Memory, "gen:text:21");
        EXPECT_GT(memory, 0.8) << t.name << " by memory";
        for (Mode mode : {Mode::Native, Mode::Tiff, Mode::Bmp, Mode::Jpeg}) {
            SCOPED_TRACE(std::string(t.name) + " by " + ModeName(mode));
            const double b = Brightness(mode, "gen:text:21");
            EXPECT_GT(b, 0.8);
            // A mode with its polarity reversed fails both checks: if memory gives 0.9, the
            // inverted page gives about 0.1. The second check also catches a page that is bright
            // but differs from the memory transfer.
            EXPECT_NEAR(b, memory, 0.05);
        }
    }
    EXPECT_TRUE(sAlerts.empty());
}

// The formats a host is offered are exactly those a file transfer writes, the current one
// among them; the old picture format is not offered.
TEST_F(PageOutput, OfferedFileFormatsAreExactlyThoseTheFileTransferWrites) {
    OpenSource();
    TW_CAPABILITY capability{ICAP_IMAGEFILEFORMAT, TWON_DONTCARE16, nullptr};
    ASSERT_EQ(Ds(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &capability), TWRC_SUCCESS);
    ASSERT_EQ(capability.ConType, TWON_ENUMERATION);
    const auto* e = reinterpret_cast<const TW_ENUMERATION*>(*capability.hContainer);
    ASSERT_EQ(e->ItemType, TWTY_UINT16);
    std::vector<TW_UINT16> offered;
    const auto* items = reinterpret_cast<const uint8_t*>(e) + kTW_ENUMERATION_ItemListOffset;
    for (TW_UINT32 i = 0; i < e->NumItems; ++i) {
        TW_UINT16 v = 0;
        std::memcpy(&v, items + 2 * i, 2);
        offered.push_back(v);
    }
    // Both indices are checked before one of them is used on the list. An empty list stops the
    // test here, since no index is below 0.
    ASSERT_LT(e->CurrentIndex, e->NumItems);
    ASSERT_LT(e->DefaultIndex, e->NumItems);
    const TW_UINT16 current = offered[e->CurrentIndex];
    KdDisposeHandle(capability.hContainer);
    // Only a copy is sorted, so the source may offer the formats in its own order. A missing,
    // extra or repeated format makes the lists differ.
    std::vector<TW_UINT16> sorted = offered;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<TW_UINT16>{TWFF_TIFF, TWFF_BMP, TWFF_JFIF}));
    EXPECT_EQ(current, TWFF_TIFF);

    ConfigureSinglePage(TWPT_GRAY, 100);
    int sheet = 30;
    for (TW_UINT16 format : offered) {
        SCOPED_TRACE(format);
        Ctl({"load", "gen:text:" + std::to_string(sheet++)});
        ASSERT_EQ(Enable(), TWRC_SUCCESS);
        const std::string path = TempFolder() + "/offered-" + std::to_string(format);
        TW_IMAGEINFO info{};
        EXPECT_EQ(TransferToFile(format, path, &info), TWRC_XFERDONE) << Status();
        EXPECT_FALSE(ReadFile(path).empty());
        std::remove(path.c_str());
        Disable();
    }
}
