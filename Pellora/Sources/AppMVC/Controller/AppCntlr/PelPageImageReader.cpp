// The page image reader: a raw page file (tightly packed rows, no header; 1-bit rows with
// 0 for black, 24-bit pixels red, green, blue) becomes a page bitmap, turned by the rotation
// the user gave it in the preview, then adapted in place to what the target format expects.
#include "PelPageImageReader.h"

#include "PelFuncSettingMdl.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "PelError.h"
#include "PelUtilsMethod.h"

namespace {

constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kWhite = 0xFFFFFFFFu;

[[noreturn]] void raise(const char* key) { throw PelError(QString::fromLatin1(key)); }

// Rows of a 1-bit bitmap copied into one tightly packed buffer, as the 1-bit line turner
// expects them.
std::vector<uint8_t> packedRows(const QImage& image) {
    // Rounded up to whole bytes: 10 pixels take 2 bytes here, while QImage pads the same row to 4.
    // Copying row by row drops that padding.
    const int rowBytes = (image.width() + 7) / 8;
    std::vector<uint8_t> out(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * rowBytes, image.constScanLine(y), static_cast<std::size_t>(rowBytes));
    return out;
}

}  // namespace

// Row length in the raw page file, without QImage's padding: a 1-bit row of 2481 pixels has 311
// bytes, a 24-bit row of 100 pixels has 300.
int PelPageImageReader::bytesPerRowByImgSetting(int imgBpp, int imgW) {
    if (imgBpp < 8) return (imgW + 7) / 8;
    return (imgBpp / 8) * imgW;
}

// Gives a null image for an empty size, a depth other than 1, 8 or 24, or a failed allocation.
// isDeviceBlack changes only the colour table, never the bits: with it 1 means black, which is
// what a TIFF page holds once reversalImageBW has inverted it.
QImage PelPageImageReader::makeImageRep(int imgBpp, int imgW, int imgH, bool isDeviceBlack) {
    if (imgW <= 0 || imgH <= 0) return {};
    QImage image;
    switch (imgBpp) {
    case 24: image = QImage(imgW, imgH, QImage::Format_RGB888); break;
    case 8: image = QImage(imgW, imgH, QImage::Format_Grayscale8); break;
    case 1:
        image = QImage(imgW, imgH, QImage::Format_Mono);
        if (!image.isNull()) image.setColorTable(isDeviceBlack ? QList<QRgb>{kWhite, kBlack} : QList<QRgb>{kBlack, kWhite});
        break;
    default: return {};
    }
    if (image.isNull() || !image.bits()) return {};
    // White as the raw page file writes it (all bits set also for a 1-bit page, where 0 is
    // black), so that rows a short file never delivers end up white after the writers'
    // transforms.
    std::memset(image.bits(), 0xFF, static_cast<std::size_t>(image.sizeInBytes()));
    return image;
}

QImage PelPageImageReader::imageRepByIndex(int index, int* pImgBpp, int* pImgW, int* pImgH, float* pImgXRes, float* pImgYRes,
                                     int* pImgRot) {
    if (index < 0) raise("Err_UnknownError");
    const std::optional<QVariantMap> record = mPages.imgInfoAtIndex(index);
    int bpp = 0, w = 0, h = 0, rot = 0;
    float xRes = 0, yRes = 0;
    QString name;
    if (record) {
        bpp = record->value(QStringLiteral("ImgInfo_bppKey")).toInt();
        w = record->value(QStringLiteral("ImgInfo_WidthKey")).toInt();
        h = record->value(QStringLiteral("ImgInfo_HeightKey")).toInt();
        xRes = record->value(QStringLiteral("ImgInfo_XResKey")).toFloat();
        yRes = record->value(QStringLiteral("ImgInfo_YResKey")).toFloat();
        rot = record->value(QStringLiteral("ImgInfo_RotateKey")).toInt();
        name = record->value(QStringLiteral("ImgInfo_NameKey")).toString();
    }
    auto fill = [&] {
        if (pImgBpp) *pImgBpp = bpp;
        if (pImgW) *pImgW = w;
        if (pImgH) *pImgH = h;
        if (pImgXRes) *pImgXRes = xRes;
        if (pImgYRes) *pImgYRes = yRes;
        if (pImgRot) *pImgRot = rot;
    };
    // Filled before the checks, so the caller has the recorded values even when this throws; with
    // no record they are all zero.
    fill();
    // A record names a file of the temporary page folder, never another place.
    const bool plainName = !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String("..");
    const QString path = PelUtilsMethod::tmpImageFolderPath() + QLatin1Char('/') + name;
    if (!record || !plainName || !QFile::exists(path)) raise(PelError::kOnlyThrow);

    const int funcType = mJobs.curFuncTypeApp();
    const auto func = mJobs.curFuncMdlApp();
    const int fIndex = PelFuncSettingMdl::fIndexByFType(funcType);
    // Without a current function the page is prepared as for PDF.
    const int format = func ? func->fileFormatType(fIndex) : PelFuncSettingMdl::FormatPDF;
    const bool deviceBlack = format == PelFuncSettingMdl::FormatTIFF && funcType != PelFuncSettingMdl::FuncPrint;
    QImage image = makeImageRep(bpp, w, h, deviceBlack);
    // A record with an empty size or an unsupported depth ends here too, since makeImageRep
    // returns null for it.
    if (image.isNull()) raise("Err_MemFullError");

    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file) raise("Err_FileDecodeFailed");
    // The file is read one row at a time because its rows are tightly packed and the bitmap's are
    // not: a 24-bit row of 101 pixels is 303 bytes in the file but starts every 304 bytes in
    // memory.
    const std::size_t rowBytes = static_cast<std::size_t>(bytesPerRowByImgSetting(bpp, w));
    std::size_t total = 0;
    for (int y = 0; y < h; ++y) {
        const std::size_t n = std::fread(image.scanLine(y), 1, rowBytes, file);
        total += n;
        if (n < rowBytes) {
            // A short file leaves the rest of the page white; the partial row keeps what came.
            break;
        }
    }
    std::fclose(file);
    // A single byte is enough to count as a page; only a file that yields nothing is a failure.
    if (total == 0) raise("Err_FileDecodeFailed");

    // A quarter turn swaps the sizes and resolutions, so they are filled in a second time: 2480 x
    // 3508 at 300 x 600 dpi becomes 3508 x 2480 at 600 x 300. The rotation reported stays the
    // recorded one, although the bitmap is already turned.
    if (rot != 0) {
        QImage turned = rotateImageRep(image, bpp, &w, &h, &xRes, &yRes, rot);
        if (turned.isNull()) raise("Err_UnknownError");
        image = turned;
        fill();
    }
    return image;
}

void PelPageImageReader::swapWHXYRes(int* pImgW, int* pImgH, float* pImgXRes, float* pImgYRes) {
    std::swap(*pImgW, *pImgH);
    std::swap(*pImgXRes, *pImgYRes);
}

// Takes the unturned size and resolutions and leaves the turned ones in their place. A null result
// means there was nothing to turn or no memory, and the values are then as they came in.
QImage PelPageImageReader::rotateImageRep(const QImage& imgRep, int imgBpp, int* pImgW, int* pImgH, float* pImgXRes,
                                    float* pImgYRes, int imgRot) {
    if (imgRot == 0 || imgRep.isNull()) return {};
    const bool quarter = imgRot == 1 || imgRot == 3;
    if (quarter) swapWHXYRes(pImgW, pImgH, pImgXRes, pImgYRes);
    QImage turned = makeImageRep(imgBpp, *pImgW, *pImgH, false);
    if (turned.isNull()) {
        // Swapped back so that the caller's values still describe the unturned bitmap.
        if (quarter) swapWHXYRes(pImgW, pImgH, pImgXRes, pImgYRes);
        return {};
    }
    // The bits are moved without changing their meaning, so the source's colour table must go with
    // them.
    if (imgRep.format() == QImage::Format_Mono) turned.setColorTable(imgRep.colorTable());
    rotateImage(imgRep, turned, imgBpp, *pImgW, *pImgH, imgRot);
    return turned;
}

// Goes through the target pixels and fetches each from the source. Turn 1 is clockwise, 3
// counter-clockwise, 2 upside down. For a quarter turn dst must be as wide as src is high and the
// other way round, as rotateImageRep makes it; imgW and imgH are the target's size.
void PelPageImageReader::rotateImage(const QImage& src, QImage& dst, int imgBpp, int imgW, int imgH, int imgRot) {
    if (src.isNull() || dst.isNull() || imgW != dst.width() || imgH != dst.height()) return;
    const int sw = src.width(), sh = src.height();
    if (imgBpp >= 8) {
        const int bytes = imgBpp / 8;
        if (bytes != 1 && bytes != 3) return;
        if (imgRot != 1 && imgRot != 2 && imgRot != 3) return;
        for (int y = 0; y < imgH; ++y) {
            uint8_t* out = dst.scanLine(y);
            for (int x = 0; x < imgW; ++x) {
                int sx = 0, sy = 0;
                // With a 4 x 3 source, target (0, 0) comes from (0, 2), the bottom left, and
                // target (2, 0) from (0, 0), the top left.
                if (imgRot == 1) {
                    sx = y;
                    sy = sh - 1 - x;
                } else if (imgRot == 3) {
                    sx = sw - 1 - y;
                    sy = x;
                } else {
                    sx = sw - 1 - x;
                    sy = sh - 1 - y;
                }
                std::memcpy(out + static_cast<std::size_t>(x) * bytes, src.constScanLine(sy) + static_cast<std::size_t>(sx) * bytes,
                            static_cast<std::size_t>(bytes));
            }
        }
        return;
    }
    if (imgRot == 1 || imgRot == 3) {
        // One target line of a quarter turn is a source column, so the turner needs the whole
        // page; it is packed once, before the loop.
        const std::vector<uint8_t> packed = packedRows(src);
        for (int line = 0; line < imgH; ++line)
            PelUtilsMethod::rotate_Image1Bpp(dst.scanLine(line), line, packed.data(), sw, sh, imgRot == 1 ? 0 : 1);
    } else if (imgRot == 2) {
        // An upside-down line needs just one source row, so the rows are passed from the bottom up
        // without packing the page.
        for (int line = 0; line < imgH; ++line)
            PelUtilsMethod::rotate_Image1Bpp(dst.scanLine(line), line, src.constScanLine(sh - 1 - line), sw, sh, 2);
    }
}

// Turns the raw file's 0 for black into 1 for black, for 1-bit PDF and TIFF pages only. It works
// in place, so a second call would undo the first.
void PelPageImageReader::reversalImageBW(QImage& imgRep, int imgBpp, int /*imgW*/, int imgH, int ffType) {
    if (imgRep.isNull() || imgBpp >= 8) return;
    if (ffType != PelFuncSettingMdl::FormatPDF && ffType != PelFuncSettingMdl::FormatTIFF) return;
    // Whole rows are inverted, padding included, as nothing reads the padding as pixels.
    const int rowBytes = static_cast<int>(imgRep.bytesPerLine());
    for (int y = 0; y < imgH && y < imgRep.height(); ++y) {
        uint8_t* row = imgRep.scanLine(y);
        for (int i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(~row[i]);
    }
}

// Swaps red and blue in place for 24-bit PDF pages. The bitmap's format still says RGB888
// afterwards, so Qt would show its colours exchanged.
void PelPageImageReader::conversionRGBToBGRImage(QImage& imgRep, int imgBpp, int imgW, int imgH, int ffType) {
    if (imgRep.isNull() || imgBpp != 24 || ffType != PelFuncSettingMdl::FormatPDF) return;
    for (int y = 0; y < imgH && y < imgRep.height(); ++y) {
        // Each row starts again from scanLine, which steps over the padding that counting on in
        // threes would run into.
        uint8_t* p = imgRep.scanLine(y);
        for (int x = 0; x < imgW && x < imgRep.width(); ++x, p += 3) std::swap(p[0], p[2]);
    }
}
