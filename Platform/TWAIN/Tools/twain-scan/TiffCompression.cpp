/*
 * Recompresses a TIFF page by reading it row by row through libtiff and writing the rows to a part
 * file with another compression scheme. The page's size, sample layout and resolution are carried
 * over; the scheme decides the remaining tags. The part file replaces the page by a rename only
 * after all rows and the directory were written, and until then the page is only read.
 */
#include "TiffCompression.h"

#include <tiffio.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "kd/PartFiles.h"

namespace twainscan {

namespace {

// Closes the handle on every way out of the scope, early returns included.
struct TiffFile {
    TIFF* tif = nullptr;
    ~TiffFile() {
        if (tif != nullptr) TIFFClose(tif);
    }
};

}  // namespace

bool CompressTiff(const std::string& path, Compression compression, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + " " + path;
        return false;
    };
    if (compression == Compression::None) return true;
    TiffFile in;
    in.tif = TIFFOpen(path.c_str(), "r");
    if (in.tif == nullptr) return fail("cannot read");
    uint32_t width = 0, length = 0;
    uint16_t bits = 0, samples = 0, photometric = 0, planar = PLANARCONFIG_CONTIG, unit = RESUNIT_INCH;
    float xres = 0, yres = 0;
    TIFFGetField(in.tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(in.tif, TIFFTAG_IMAGELENGTH, &length);
    // The Defaulted calls supply the TIFF default when a tag is absent, so a page without this tag
    // counts as one bit per sample.
    TIFFGetFieldDefaulted(in.tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(in.tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(in.tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(in.tif, TIFFTAG_PLANARCONFIG, &planar);
    const bool resolution = TIFFGetField(in.tif, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(in.tif, TIFFTAG_YRESOLUTION, &yres);
    TIFFGetFieldDefaulted(in.tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    // Rows are copied as whole scanlines, which needs the samples of a pixel side by side. One-bit
    // pages must have a single sample; 8-bit pages may have more.
    if (width == 0 || length == 0 || planar != PLANARCONFIG_CONTIG || !((bits == 1 && samples == 1) || bits == 8))
        return fail("cannot compress the page in");
    const bool bilevel = bits == 1;

    // The compressed page is built in a new part file (never through whatever is at a name)
    // and renamed over the page.
    std::string temp;
    const int fd = kd::createPartFile(path, O_RDWR, 0666, &temp);
    if (fd < 0) return fail("cannot write beside");
    bool ok = true;
    {
        // This inner scope makes `out` close, and with it the descriptor, before the rename below.
        TiffFile out;
        out.tif = TIFFFdOpen(fd, temp.c_str(), "w");
        // libtiff takes over the descriptor only when the open succeeds, so here it is closed by
        // hand.
        if (out.tif == nullptr) {
            ::close(fd);
            ::unlink(temp.c_str());
            return fail("cannot write beside");
        }
        TIFFSetField(out.tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(out.tif, TIFFTAG_IMAGELENGTH, length);
        TIFFSetField(out.tif, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(out.tif, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(out.tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        if (resolution) {
            TIFFSetField(out.tif, TIFFTAG_XRESOLUTION, xres);
            TIFFSetField(out.tif, TIFFTAG_YRESOLUTION, yres);
            TIFFSetField(out.tif, TIFFTAG_RESOLUTIONUNIT, unit);
        }
        uint16_t scheme = COMPRESSION_LZW;
        if (compression == Compression::Deflate) scheme = COMPRESSION_ADOBE_DEFLATE;
        // Baseline JPEG codes 8-bit samples, not single bits, so one-bit pages get Group 4.
        if (compression == Compression::Jpeg) scheme = bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_JPEG;
        // Must come before the quality, colour mode and predictor tags, which libtiff knows only
        // once their codec is chosen.
        TIFFSetField(out.tif, TIFFTAG_COMPRESSION, scheme);
        if (scheme == COMPRESSION_JPEG) {
            TIFFSetField(out.tif, TIFFTAG_JPEGQUALITY, 85);
            if (samples == 3) {
                // The file stores YCbCr, while the colour mode lets the loop below hand over RGB
                // rows and leaves the conversion to the codec.
                TIFFSetField(out.tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
                TIFFSetField(out.tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
            } else {
                TIFFSetField(out.tif, TIFFTAG_PHOTOMETRIC, photometric);
            }
        } else {
            TIFFSetField(out.tif, TIFFTAG_PHOTOMETRIC, photometric);
            // Storing differences between neighbouring pixels helps LZW and deflate on smooth
            // 8-bit pages; one-bit pages go without it.
            if (!bilevel && scheme != COMPRESSION_CCITTFAX4) TIFFSetField(out.tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        }
        // With colour halved in both directions, JPEG works in blocks 16 rows high, and a strip
        // must hold a whole number of them.
        TIFFSetField(out.tif, TIFFTAG_ROWSPERSTRIP,
                     scheme == COMPRESSION_JPEG ? 16u : TIFFDefaultStripSize(out.tif, 0));
        std::vector<uint8_t> row(size_t(TIFFScanlineSize(in.tif)));
        // Rows go strictly from top to bottom, as compressed strips cannot be written out of
        // order. The first failure ends the loop.
        for (uint32_t y = 0; y < length && ok; ++y)
            ok = TIFFReadScanline(in.tif, row.data(), y, 0) >= 0 && TIFFWriteScanline(out.tif, row.data(), y, 0) >= 0;
        ok = ok && TIFFWriteDirectory(out.tif) != 0;
    }
    // After a failure the part file is removed and the page keeps its old content.
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return fail("cannot compress");
    }
    return true;
}

}  // namespace twainscan
