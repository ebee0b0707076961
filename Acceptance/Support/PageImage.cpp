/*
 * Turns image files of several formats into pages of packed RGB bytes, top row first, so that
 * tests can compare them alike. `LoadPages` picks the reader by the file's extension; PDF files
 * are first rendered to PNM files, which then go through `LoadPnm`. Each reader returns an empty
 * list on failure and puts the reason into `error` if that is not null. A file with one unreadable
 * page gives no pages at all.
 */
#include "PageImage.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cctype>
#include <fstream>
#include <sstream>
#include <tiffio.h>

namespace acceptance {

// The weights add up to 1000 and the 500 rounds to nearest: pure red gives (76245 + 500) / 1000 =
// 76, white stays 255. The position is not checked, so it must lie inside the page.
uint8_t Page::grey(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return uint8_t((p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000);
}

// Rows follow each other without padding, so the bytes per line equal the width; the OCR tool
// passes them on that way.
std::vector<uint8_t> Page::greyPixels() const {
    std::vector<uint8_t> out(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out[size_t(y) * size_t(width) + size_t(x)] = grey(x, y);
    return out;
}

const char* KindName(Page::Kind kind) {
    switch (kind) {
    case Page::Kind::BlackAndWhite: return "black-and-white";
    case Page::Kind::Colour: return "colour";
    case Page::Kind::Grey: break;
    }
    return "grey";
}

namespace {

// Sets the message if the caller wants one. The readers ignore the result and return their own
// empty list.
bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// The next header number of a PNM file, skipping white space and comments.
bool pnmNumber(std::istream& in, int& value) {
    int c = in.get();
    // A comment runs to the end of its line, and several may follow each other before the number.
    while (c != EOF && (std::isspace(c) || c == '#')) {
        if (c == '#')
            while (c != EOF && c != '\n') c = in.get();
        c = in.get();
    }
    if (c == EOF || !std::isdigit(c)) return false;
    value = 0;
    // Builds the value digit by digit: "600" goes through 6 and 60.
    while (c != EOF && std::isdigit(c)) {
        value = value * 10 + (c - '0');
        c = in.get();
    }
    return true;  // the one white-space character after the number is consumed
}

}  // namespace

std::vector<Page> LoadPnm(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    char magic[2] = {};
    if (!in.read(magic, 2) || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6') {
        fail(error, path + ": not a PNM file");
        return {};
    }
    const int type = magic[1] - '0';
    Page page;
    // Bitmaps have no maximum in their header, so 1 stays and their samples 0 and 1 become 0 and
    // 255.
    int maxValue = 1;
    // The order of the tests is the order of the header fields. A maximum above 255 is refused
    // because samples are read as single bytes below.
    if (!pnmNumber(in, page.width) || !pnmNumber(in, page.height) ||
        (type != 1 && type != 4 && !pnmNumber(in, maxValue)) || maxValue <= 0 || maxValue > 255 || page.empty()) {
        fail(error, path + ": bad PNM header");
        return {};
    }
    page.kind = (type == 1 || type == 4) ? Page::Kind::BlackAndWhite
              : (type == 2 || type == 5) ? Page::Kind::Grey
                                         : Page::Kind::Colour;
    const size_t pixels = size_t(page.width) * size_t(page.height);
    page.rgb.resize(pixels * 3);
    // Stretches samples to 0..255: with a maximum of 15, a 7 becomes 7 * 255 / 15 = 119.
    auto put = [&](size_t i, int r, int g, int b) {
        page.rgb[i * 3] = uint8_t(r * 255 / maxValue);
        page.rgb[i * 3 + 1] = uint8_t(g * 255 / maxValue);
        page.rgb[i * 3 + 2] = uint8_t(b * 255 / maxValue);
    };
    if (type == 4) {
        // Each bitmap row is filled up to whole bytes: 10 pixels take 2 bytes.
        const size_t rowBytes = (size_t(page.width) + 7) / 8;
        std::vector<uint8_t> row(rowBytes);
        for (int y = 0; y < page.height; ++y) {
            if (!in.read(reinterpret_cast<char*>(row.data()), std::streamsize(rowBytes))) break;
            // The leftmost pixel is the highest bit: pixel 9 is in byte 1, shifted right by 6.
            for (int x = 0; x < page.width; ++x) {
                // A set bit is black in a PBM file.
                const int v = (row[size_t(x) / 8] >> (7 - x % 8)) & 1 ? 0 : 1;
                put(size_t(y) * size_t(page.width) + size_t(x), v, v, v);
            }
        }
    } else if (type == 5 || type == 6) {
        const size_t channels = type == 6 ? 3 : 1;
        std::vector<uint8_t> data(pixels * channels);
        // After a short read the rest of the buffer stays zero; the stream's state then rejects
        // the page below.
        in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()));
        for (size_t i = 0; i < pixels; ++i) {
            if (channels == 3) put(i, data[i * 3], data[i * 3 + 1], data[i * 3 + 2]);
            else put(i, data[i], data[i], data[i]);
        }
    } else {
        for (size_t i = 0; i < pixels; ++i) {
            int r = 0, g = 0, b = 0;
            if (type == 3) {
                in >> r >> g >> b;
            } else {
                in >> r;
                // In a bitmap 1 means black, so it is turned round to fit the brightness scale.
                if (type == 1) r = r ? 0 : 1;
                g = b = r;
            }
            put(i, r, g, b);
        }
    }
    // This tests for a failed read, not for the end of the file, so data that stops right after
    // its last sample is accepted.
    if (!in) {
        fail(error, path + ": the PNM data ends early");
        return {};
    }
    return {page};
}

std::vector<Page> LoadTiff(const std::string& path, std::string* error) {
    // The handler belongs to the whole process, so libtiff's warnings stay off after this call.
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff) {
        fail(error, path + ": not a TIFF file");
        return {};
    }
    std::vector<Page> pages;
    // `TIFFOpen` has already read the first directory, so the loop moves on only after a page is
    // done.
    do {
        Page page;
        uint32_t w = 0, h = 0;
        uint16_t spp = 1, bps = 1;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bps);
        page.width = int(w);
        page.height = int(h);
        page.kind = spp >= 3 ? Page::Kind::Colour : bps == 1 ? Page::Kind::BlackAndWhite : Page::Kind::Grey;
        float xres = 0;
        uint16_t unit = RESUNIT_INCH;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
        // Dots per centimetre are converted: 118.11 becomes 300 dpi. Without the tag `xDpi` keeps
        // its initial value.
        if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &xres) && xres > 0)
            page.xDpi = unit == RESUNIT_CENTIMETER ? double(xres) * 2.54 : double(xres);
        std::vector<uint32_t> raster(size_t(w) * size_t(h));
        // libtiff applies the photometric interpretation (min-is-white, min-is-black, RGB, YCbCr).
        if (w == 0 || h == 0 || !TIFFReadRGBAImageOriented(tiff, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
            TIFFClose(tiff);
            fail(error, path + ": page " + std::to_string(pages.size() + 1) + " cannot be read");
            return {};
        }
        page.rgb.resize(raster.size() * 3);
        // libtiff packs each pixel into one 32-bit word; its macros take the colours out and alpha
        // is dropped.
        for (size_t i = 0; i < raster.size(); ++i) {
            page.rgb[i * 3] = uint8_t(TIFFGetR(raster[i]));
            page.rgb[i * 3 + 1] = uint8_t(TIFFGetG(raster[i]));
            page.rgb[i * 3 + 2] = uint8_t(TIFFGetB(raster[i]));
        }
        pages.push_back(std::move(page));
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return pages;
}

std::vector<Page> LoadImageFile(const std::string& path, std::string* error) {
    QImage image;
    if (!image.load(QString::fromStdString(path))) {
        fail(error, path + ": the image cannot be read");
        return {};
    }
    Page page;
    page.width = image.width();
    page.height = image.height();
    page.kind = image.depth() == 1 ? Page::Kind::BlackAndWhite
              : (image.isGrayscale() || image.format() == QImage::Format_Grayscale8) ? Page::Kind::Grey
                                                                                    : Page::Kind::Colour;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    page.rgb.resize(size_t(page.width) * size_t(page.height) * 3);
    // QImage pads its rows to multiples of 4 bytes, so they are copied one by one: 5 pixels are 15
    // bytes of a 16-byte row.
    for (int y = 0; y < page.height; ++y)
        std::copy_n(rgb.constScanLine(y), size_t(page.width) * 3, &page.rgb[size_t(y) * size_t(page.width) * 3]);
    return {page};
}

std::vector<Page> LoadPages(const std::string& path, std::string* error) {
    // Lower case makes "SCAN.TIF" go to the TIFF reader too. An extension not listed here is left
    // to Qt.
    const std::string ext = QFileInfo(QString::fromStdString(path)).suffix().toLower().toStdString();
    if (ext == "tif" || ext == "tiff") return LoadTiff(path, error);
    if (ext == "pbm" || ext == "pgm" || ext == "ppm" || ext == "pnm") return LoadPnm(path, error);
    if (ext == "pdf") return RenderPdf(path, 300, error);
    return LoadImageFile(path, error);
}

// Writes grey values whatever the page's kind, in the binary form `LoadPnm` reads as type 5.
bool WritePgm(const Page& page, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << page.width << ' ' << page.height << "\n255\n";
    const std::vector<uint8_t> grey = page.greyPixels();
    out.write(reinterpret_cast<const char*>(grey.data()), std::streamsize(grey.size()));
    return bool(out);
}

std::vector<Page> RenderPdf(const std::string& path, int dpi, std::string* error) {
    // The folder is deleted on return, so the pages must be in memory by then.
    QTemporaryDir dir;
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(dpi), QString::fromStdString(path), dir.filePath(QStringLiteral("page"))});
    // The limit is five minutes. The wait also fails when pdftoppm cannot be started.
    if (!render.waitForFinished(300000) || render.exitCode() != 0) {
        fail(error, path + ": pdftoppm failed: " + render.readAllStandardError().toStdString());
        return {};
    }
    std::vector<Page> pages;
    // pdftoppm pads page numbers with zeros to equal length, so the order by name is the page
    // order.
    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("page*.p?m")}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        std::vector<Page> one = LoadPnm(dir.filePath(f).toStdString(), error);
        if (one.empty()) return {};
        pages.push_back(std::move(one.front()));
    }
    return pages;
}

}  // namespace acceptance
