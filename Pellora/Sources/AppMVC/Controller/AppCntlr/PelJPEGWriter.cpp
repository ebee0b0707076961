// The JPEG writer, on libjpeg: an 8-bit grey or 24-bit colour page bitmap becomes a JPEG file
// carrying its resolution.
#include "PelJPEGWriter.h"

#include "PelFuncSettingMdl.h"
#include "PelOutputWriters.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "PelError.h"

namespace {

// Encodes one page bitmap in memory with libjpeg, then writes the bytes to a new file and reports
// that file to the page-written sink. writeToJPEG takes the quality from the job's compression
// level, and jpegRepresentation works out components and resolution and passes row pointers to
// encodeJpeg. Errors inside libjpeg come back by longjmp and end as an empty result, which
// writeToJPEG turns into an exception.
[[noreturn]] void raise(const char* key) { throw PelError(QString::fromLatin1(key)); }


struct JpegErrorManager {
    // Must stay the first member: jpegErrorExit casts libjpeg's pointer to base back to the whole
    // struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which would end the process. It must not return, so it jumps
// back to the setjmp in encodeJpeg.
void jpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// Only plain data live across setjmp here; every row pointer comes from the caller.
bool encodeJpeg(const uint8_t* const* rows, int width, int height, int components, int quality, int xDpi, int yDpi,
                unsigned char** out, unsigned long* outSize) {
    jpeg_compress_struct info;
    JpegErrorManager error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = jpegErrorExit;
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
    // Needs in_color_space set beforehand, and resets quality and density, so those are set after
    // it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.write_JFIF_header = TRUE;
    info.density_unit = 1;  // dots per inch
    info.X_density = static_cast<UINT16>(xDpi);
    info.Y_density = static_cast<UINT16>(yDpi);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows[info.next_scanline]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// Rounds to the nearest whole number within the 16-bit JFIF density field: 299.9994 becomes 300.
// Zero, negative and NaN values give 0.
int clampDpi(double dpi) {
    if (!(dpi > 0)) return 0;
    return static_cast<int>(std::min(65535.0, std::floor(dpi + 0.5)));
}

}  // namespace

float PelJPEGWriter::jpegQualityForLevel(int level) {
    switch (level) {
    case 1: return 1.0f;
    case 2: return 0.8f;
    case 3: return 0.6f;
    case 4: return 0.4f;
    default: return 0.2f;
    }
}

QByteArray PelJPEGWriter::jpegRepresentation(const QImage& imgRep, float quality) {
    int components = 0;
    if (imgRep.format() == QImage::Format_RGB888) components = 3;
    else if (imgRep.format() == QImage::Format_Grayscale8) components = 1;
    else return {};
    double xDpi = 0, yDpi = 0;
    if (!PelOutputWriters::imageRepResolution(imgRep, &xDpi, &yDpi)) {
        xDpi = imgRep.dotsPerMeterX() * 0.0254;
        yDpi = imgRep.dotsPerMeterY() * 0.0254;
    }
    // Rows are taken one by one because QImage pads its scan lines. They point into imgRep, which
    // must outlive the encoding.
    std::vector<const uint8_t*> rows(static_cast<std::size_t>(imgRep.height()));
    for (int y = 0; y < imgRep.height(); ++y) rows[static_cast<std::size_t>(y)] = imgRep.constScanLine(y);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // Level 2 gives 0.8 and so 80; a factor of 0 is raised to 1.
    const int q = std::clamp(static_cast<int>(std::lround(quality * 100.0f)), 1, 100);
    const bool ok = encodeJpeg(rows.data(), imgRep.width(), imgRep.height(), components, q, clampDpi(xDpi),
                               clampDpi(yDpi), &out, &outSize);
    QByteArray data;
    if (ok && out && outSize > 0) data = QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(outSize));
    std::free(out);
    return data;
}

bool PelJPEGWriter::writeToJPEG(const QImage& imgRep, const QString& path, int index) {
    const auto func = mJobs.curFuncMdlApp();
    const int fIndex = PelFuncSettingMdl::fIndexByFType(mJobs.curFuncTypeApp());
    // Without a job the level is 0, which falls to the lowest quality, 0.2.
    const float quality = jpegQualityForLevel(func ? func->compRate_JPEG(fIndex) : 0);
    if (imgRep.isNull() || imgRep.depth() <= 7) raise("Err_JPEGInvalidParam");
    const QByteArray data = jpegRepresentation(imgRep, quality);
    if (data.isEmpty() || !PelOutputWriters::writeDataToNewFile(path, data)) raise("Err_JPEGNotCreate");
    // The sink is told after the file is written, so the size error is raised with the page
    // already on disk.
    if (mPageWritten.pageFileWritten(index, path)) raise(PelError::kMailSizeOver);
    return true;
}
