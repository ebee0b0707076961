// The page image reader: a raw page file (tightly packed rows, no header; 1-bit rows with
// 0 for black, 24-bit pixels red, green, blue) becomes a page bitmap, turned by the rotation
// the user gave it in the preview, then adapted in place to what the target format expects.
// Also the JPEG writer, on libjpeg.
#include "AppMainCntlr.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "PelError.h"
#include "PelUtilsMethod.h"

namespace {

// Builds page bitmaps from raw files and encodes bitmaps as JPEG. imageRepByIndex leads the
// reading: it checks the page's record, gets a white bitmap from makeImageRep, fills it row by row
// and has rotateImageRep turn it if needed. Inverting bits and swapping red and blue are separate
// steps that change the given bitmap in place. For JPEG, writeToJPEG takes the quality from the
// settings, encodes in memory and then writes the file. The reader and the writer report failure
// by throwing a PelError, while the helpers below them return a null image or empty data.
constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kWhite = 0xFFFFFFFFu;

[[noreturn]] void raise(const char* key) { throw PelError(QString::fromLatin1(key)); }

// Rows of a 1-bit bitmap copied into one tightly packed buffer, as the 1-bit line turner
// expects them.
std::vector<uint8_t> packedRows(const QImage& image) {
    // QImage pads each line to four bytes, and this leaves the padding out: a row of 100 pixels
    // copies 13 bytes from a line of 16.
    const int rowBytes = (image.width() + 7) / 8;
    std::vector<uint8_t> out(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * rowBytes, image.constScanLine(y), static_cast<std::size_t>(rowBytes));
    return out;
}

// base must stay the first member, because jpegErrorExit casts the pointer to it back to the whole
// struct.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info) {
    // libjpeg does not allow error_exit to return, and its default ends the process. The jump goes
    // back to the setjmp in encodeJpeg.
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// Only plain data live across setjmp here; every row pointer comes from the caller.
bool encodeJpeg(const uint8_t* const* rows, int width, int height, int components, int quality, int xDpi, int yDpi,
                unsigned char** out, unsigned long* outSize) {
    jpeg_compress_struct info;
    JpegErrorManager error;
    // The error manager has to be in place before jpeg_create_compress, which may itself report an
    // error.
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = jpegErrorExit;
    // Returns 0 when first passed and non-zero when jpegErrorExit jumps back, so a libjpeg error
    // in the calls below ends as false.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults depend on the input colour space, which must be set before this call. They also
    // reset the quality, so jpeg_set_quality has to follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.write_JFIF_header = TRUE;
    info.density_unit = 1;  // dots per inch
    info.X_density = static_cast<UINT16>(xDpi);
    info.Y_density = static_cast<UINT16>(yDpi);
    jpeg_start_compress(&info, TRUE);
    // libjpeg advances next_scanline itself with each row written, so the loop needs no counter of
    // its own.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows[info.next_scanline]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Flushes the remaining bytes and sets the final buffer and size, so it has to come before the
    // destroy call.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

int clampDpi(double dpi) {
    // Written as a negation so that NaN also gives 0, along with zero and negative values.
    if (!(dpi > 0)) return 0;
    // The density fields hold 16 bits, hence the cap. Rounding repairs the loss from metric units:
    // 11811 dots per metre gives 299.9994, which becomes 300.
    return static_cast<int>(std::min(65535.0, std::floor(dpi + 0.5)));
}

}  // namespace

int AppMainCntlr::bytesPerRowByImgSetting(int imgBpp, int imgW) {
    // Depths below 8 are all treated as 1 bit, so 1001 pixels take 126 bytes. This is the packed
    // length of a file row, not the padded length of a bitmap line.
    if (imgBpp < 8) return (imgW + 7) / 8;
    return (imgBpp / 8) * imgW;
}

QImage AppMainCntlr::makeImageRep(int imgBpp, int imgW, int imgH, bool isDeviceBlack) {
    if (imgW <= 0 || imgH <= 0) return {};
    QImage image;
    switch (imgBpp) {
    case 24: image = QImage(imgW, imgH, QImage::Format_RGB888); break;
    case 8: image = QImage(imgW, imgH, QImage::Format_Grayscale8); break;
    case 1:
        image = QImage(imgW, imgH, QImage::Format_Mono);
        // Only the colour table changes with isDeviceBlack, not the bits: a set bit then stands
        // for black instead of white.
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

QImage AppMainCntlr::imageRepByIndex(int index, int* pImgBpp, int* pImgW, int* pImgH, float* pImgXRes, float* pImgYRes,
                                     int* pImgRot) {
    if (index < 0) raise("Err_UnknownError");
    const std::optional<QVariantMap> record = imgInfoAtIndex(index);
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
    // Captures by reference, so the second call after a turn reports the new size and resolution.
    // Each output pointer may be null.
    auto fill = [&] {
        if (pImgBpp) *pImgBpp = bpp;
        if (pImgW) *pImgW = w;
        if (pImgH) *pImgH = h;
        if (pImgXRes) *pImgXRes = xRes;
        if (pImgYRes) *pImgYRes = yRes;
        if (pImgRot) *pImgRot = rot;
    };
    // Filled before the checks, so the caller has the values even if one of them throws. Without a
    // record they are all zero.
    fill();
    // A record names a file of the temporary page folder, never another place.
    const bool plainName = !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String("..");
    const QString path = PelUtilsMethod::tmpImageFolderPath() + QLatin1Char('/') + name;
    if (!record || !plainName || !QFile::exists(path)) raise(PelError::kOnlyThrow);

    const int funcType = curFuncTypeApp();
    const auto func = curFuncMdlApp();
    const int fIndex = PelFuncSettingMdl::fIndexByFType(funcType);
    const int format = func ? func->fileFormatType(fIndex) : PelFuncSettingMdl::FormatPDF;
    // Without settings the format counts as PDF, so the reversed table needs an actual TIFF
    // setting, and printing never uses it.
    const bool deviceBlack = format == PelFuncSettingMdl::FormatTIFF && funcType != PelFuncSettingMdl::FuncPrint;
    QImage image = makeImageRep(bpp, w, h, deviceBlack);
    // An unsupported depth or an empty size also gives a null image and ends with this same error.
    if (image.isNull()) raise("Err_MemFullError");

    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file) raise("Err_FileDecodeFailed");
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
    // Every way out of the loop passes here, so the file is closed before any of the later errors
    // is raised. A file without a single byte is an error, unlike a short one.
    std::fclose(file);
    if (total == 0) raise("Err_FileDecodeFailed");

    if (rot != 0) {
        // w, h and the resolutions are updated through the pointers, so they describe the turned
        // page from here on.
        QImage turned = rotateImageRep(image, bpp, &w, &h, &xRes, &yRes, rot);
        if (turned.isNull()) raise("Err_UnknownError");
        image = turned;
        fill();
    }
    return image;
}

void AppMainCntlr::swapWHXYRes(int* pImgW, int* pImgH, float* pImgXRes, float* pImgYRes) {
    std::swap(*pImgW, *pImgH);
    std::swap(*pImgXRes, *pImgYRes);
}

QImage AppMainCntlr::rotateImageRep(const QImage& imgRep, int imgBpp, int* pImgW, int* pImgH, float* pImgXRes,
                                    float* pImgYRes, int imgRot) {
    // Rotation 0 gives a null image, not a copy, so a caller must skip the call in that case, as
    // imageRepByIndex does.
    if (imgRot == 0 || imgRep.isNull()) return {};
    const bool quarter = imgRot == 1 || imgRot == 3;
    // Swapped before the new bitmap is made, because that needs the turned size. If it cannot be
    // made, the swap is undone so that the caller's values still fit the source.
    if (quarter) swapWHXYRes(pImgW, pImgH, pImgXRes, pImgYRes);
    QImage turned = makeImageRep(imgBpp, *pImgW, *pImgH, false);
    if (turned.isNull()) {
        if (quarter) swapWHXYRes(pImgW, pImgH, pImgXRes, pImgYRes);
        return {};
    }
    // The new bitmap was made with the normal table; copying the source's keeps a reversed black
    // and white meaning through the turn.
    if (imgRep.format() == QImage::Format_Mono) turned.setColorTable(imgRep.colorTable());
    rotateImage(imgRep, turned, imgBpp, *pImgW, *pImgH, imgRot);
    return turned;
}

void AppMainCntlr::rotateImage(const QImage& src, QImage& dst, int imgBpp, int imgW, int imgH, int imgRot) {
    // The size passed in is that of the target after the turn, and a mismatch leaves the target
    // untouched.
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
                // Walks the target and looks up the source pixel for each position. With a source
                // 3 wide and 2 high, target (0,0) comes from (0,1) for code 1, a clockwise turn,
                // from (2,0) for code 3, and from (2,1) for code 2.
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
        // A line of a quarter turn draws on every source row, so the turner gets the whole page in
        // packed form. A half turn needs just the opposite row, which can be passed straight from
        // the bitmap.
        const std::vector<uint8_t> packed = packedRows(src);
        for (int line = 0; line < imgH; ++line)
            PelUtilsMethod::rotate_Image1Bpp(dst.scanLine(line), line, packed.data(), sw, sh, imgRot == 1 ? 0 : 1);
    } else if (imgRot == 2) {
        for (int line = 0; line < imgH; ++line)
            PelUtilsMethod::rotate_Image1Bpp(dst.scanLine(line), line, src.constScanLine(sh - 1 - line), sw, sh, 2);
    }
}

void AppMainCntlr::reversalImageBW(QImage& imgRep, int imgBpp, int /*imgW*/, int imgH, int ffType) {
    // Only pages below 8 bits are inverted, and only for PDF and TIFF; anything else passes
    // through unchanged.
    if (imgRep.isNull() || imgBpp >= 8) return;
    if (ffType != PelFuncSettingMdl::FormatPDF && ffType != PelFuncSettingMdl::FormatTIFF) return;
    // The full padded line is inverted; the padding lies outside the picture, so that has no
    // visible effect. The colour table stays as it is.
    const int rowBytes = static_cast<int>(imgRep.bytesPerLine());
    for (int y = 0; y < imgH && y < imgRep.height(); ++y) {
        uint8_t* row = imgRep.scanLine(y);
        for (int i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(~row[i]);
    }
}

void AppMainCntlr::conversionRGBToBGRImage(QImage& imgRep, int imgBpp, int imgW, int imgH, int ffType) {
    if (imgRep.isNull() || imgBpp != 24 || ffType != PelFuncSettingMdl::FormatPDF) return;
    for (int y = 0; y < imgH && y < imgRep.height(); ++y) {
        // Taken anew for each row, because stepping on from the last pixel would run into the line
        // padding.
        uint8_t* p = imgRep.scanLine(y);
        // Exchanges the outer bytes and leaves green alone: 10, 20, 30 becomes 30, 20, 10.
        for (int x = 0; x < imgW && x < imgRep.width(); ++x, p += 3) std::swap(p[0], p[2]);
    }
}

float AppMainCntlr::jpegQualityForLevel(int level) {
    switch (level) {
    case 1: return 1.0f;
    case 2: return 0.8f;
    case 3: return 0.6f;
    case 4: return 0.4f;
    // Also covers level 0, which writeToJPEG passes when there are no settings, so that case gets
    // the lowest quality.
    default: return 0.2f;
    }
}

QByteArray AppMainCntlr::jpegRepresentation(const QImage& imgRep, float quality) {
    int components = 0;
    if (imgRep.format() == QImage::Format_RGB888) components = 3;
    else if (imgRep.format() == QImage::Format_Grayscale8) components = 1;
    else return {};
    double xDpi = 0, yDpi = 0;
    // The resolution from imageRepResolution comes first; the bitmap's own dots per metre,
    // converted to inches, serve when it has none.
    if (!imageRepResolution(imgRep, &xDpi, &yDpi)) {
        xDpi = imgRep.dotsPerMeterX() * 0.0254;
        yDpi = imgRep.dotsPerMeterY() * 0.0254;
    }
    // The pointers are gathered here to keep the vector out of the function that uses setjmp. They
    // stay valid while imgRep is unchanged.
    std::vector<const uint8_t*> rows(static_cast<std::size_t>(imgRep.height()));
    for (int y = 0; y < imgRep.height(); ++y) rows[static_cast<std::size_t>(y)] = imgRep.constScanLine(y);
    // A null buffer makes jpeg_mem_dest allocate one with malloc, which is why it is released with
    // free() and not delete.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // Turns the fraction into libjpeg's scale, 0.8 into 80, and keeps it within 1 to 100.
    const int q = std::clamp(static_cast<int>(std::lround(quality * 100.0f)), 1, 100);
    const bool ok = encodeJpeg(rows.data(), imgRep.width(), imgRep.height(), components, q, clampDpi(xDpi),
                               clampDpi(yDpi), &out, &outSize);
    QByteArray data;
    // QByteArray makes its own copy, so the libjpeg buffer can be freed right after.
    if (ok && out && outSize > 0) data = QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(outSize));
    std::free(out);
    return data;
}

bool AppMainCntlr::writeToJPEG(const QImage& imgRep, const QString& path, int index) {
    const auto func = curFuncMdlApp();
    const int fIndex = PelFuncSettingMdl::fIndexByFType(curFuncTypeApp());
    const float quality = jpegQualityForLevel(func ? func->compRate_JPEG(fIndex) : 0);
    // Refuses 1-bit pages up front, since they have no JPEG form here.
    if (imgRep.isNull() || imgRep.depth() <= 7) raise("Err_JPEGInvalidParam");
    const QByteArray data = jpegRepresentation(imgRep, quality);
    if (data.isEmpty() || !writeDataToNewFile(path, data)) raise("Err_JPEGNotCreate");
    // Counted only after the write has succeeded, so the file already exists on disk when the size
    // error is raised.
    if (addWrittenSizeForMailLimit(index, path)) raise(PelError::kMailSizeOver);
    return true;
}
