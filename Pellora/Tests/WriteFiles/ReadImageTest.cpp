// The page image reader (raw page file -> bitmap, turned, adapted for the format) and the
// JPEG writer.
#include "OutputFixture.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// A pixel of the raw rows: 1-bit (MSB first) as 0/1, 8-bit as the byte, 24-bit as RGB.
uint32_t rawPixel(const RawPage& p, int x, int y) {
    const auto* row = reinterpret_cast<const uint8_t*>(p.rows.constData()) + static_cast<std::size_t>(y) * p.rowBytes();
    // Bit 7 of a byte is the leftmost pixel: x = 9 picks byte 1 and shifts it right by 6.
    if (p.bpp == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
    if (p.bpp == 8) return row[x];
    return (row[3 * x] << 16) | (row[3 * x + 1] << 8) | row[3 * x + 2];
}

// Returns the stored bits or bytes, not the colour they stand for, so the result compares directly
// with rawPixel(). It goes through constScanLine() because QImage pads its rows to 4 bytes and a
// packed offset would drift.
uint32_t imagePixel(const QImage& image, int bpp, int x, int y) {
    const uint8_t* row = image.constScanLine(y);
    if (bpp == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
    if (bpp == 8) return row[x];
    return (row[3 * x] << 16) | (row[3 * x + 1] << 8) | row[3 * x + 2];
}

TEST(ReadImageRows, BytesPerRowOfTheRawFile) {
    struct Row { int bpp, width, bytes; };
    // A one-bit row rounds up to whole bytes: 1700 / 8 = 212.5 gives 213, and 9 pixels need 2
    // bytes. There is no padding to 4 bytes, or width 1 would give 4.
    const Row rows[] = {{1, 1700, 213}, {24, 1700, 5100}, {8, 1700, 1700}, {1, 8, 1}, {1, 9, 2}, {1, 1, 1}};
    for (const Row& r : rows)
        EXPECT_EQ(PelPageImageReader::bytesPerRowByImgSetting(r.bpp, r.width), r.bytes) << r.bpp << " bits, width " << r.width;
}

TEST_F(OutputTest, ReadsEveryDepthWithItsRecordsValues) {
    // None of these widths fills a QImage row exactly: 17 RGB pixels take 51 bytes in a 52-byte
    // row, 13 grey ones 13 in 16, and 21 bits 3 in 4. A reader that copied the data as one block
    // would shift the later rows.
    const RawPage pages[] = {RawPage::pattern(24, 17, 5, 1, 300, 200), RawPage::pattern(8, 13, 7, 2, 150, 150),
                             RawPage::pattern(1, 21, 6, 3, 600, 400)};
    for (const RawPage& p : pages) {
        const int index = addPage(p);
        int bpp = 0, w = 0, h = 0, rot = -1;
        float xr = 0, yr = 0;
        const QImage image = pageReader->imageRepByIndex(index, &bpp, &w, &h, &xr, &yr, &rot);
        ASSERT_FALSE(image.isNull()) << p.bpp;
        EXPECT_EQ(bpp, p.bpp);
        EXPECT_EQ(w, p.width);
        EXPECT_EQ(h, p.height);
        EXPECT_FLOAT_EQ(xr, static_cast<float>(p.xRes));
        EXPECT_FLOAT_EQ(yr, static_cast<float>(p.yRes));
        EXPECT_EQ(rot, 0);
        EXPECT_EQ(image.width(), p.width);
        EXPECT_EQ(image.height(), p.height);
        int wrong = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) wrong += rawPixel(p, x, y) != imagePixel(image, p.bpp, x, y);
        EXPECT_EQ(wrong, 0) << p.bpp << " bits";
    }
}

TEST_F(OutputTest, ABiLevelPageIsDeviceBlackOnlyForTiffOfAFunctionOtherThanPrint) {
    struct Row { const char* name; int function; int format; bool oneIsBlack; };
    const Row rows[] = {
        {"save as TIFF", PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatTIFF, true},
        {"mail as TIFF", PelFuncSettingMdl::FuncMail, PelFuncSettingMdl::FormatTIFF, true},
        {"save as PDF", PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatPDF, false},
        {"print", PelFuncSettingMdl::FuncPrint, PelFuncSettingMdl::FormatTIFF, false},
    };
    const int index = addPage(RawPage::pattern(1, 16, 2, 4));
    for (const Row& r : rows) {
        useJob(kJobRow, r.function, r.format);
        int bpp, w, h, rot;
        float xr, yr;
        const QImage image = pageReader->imageRepByIndex(index, &bpp, &w, &h, &xr, &yr, &rot);
        // The meaning of a bit sits in the colour table, so the test looks there and not at the
        // pixels. Both entries are checked, since they must be opposites.
        ASSERT_EQ(image.format(), QImage::Format_Mono) << r.name;
        EXPECT_EQ(qGray(image.color(1)) < 128, r.oneIsBlack) << r.name;
        EXPECT_EQ(qGray(image.color(0)) < 128, !r.oneIsBlack) << r.name;
    }
}

TEST_F(OutputTest, ReaderFailuresCarryTheirMessageKeys) {
    const int good = addPage(RawPage::pattern(8, 4, 4, 5));
    const int empty = addPage(RawPage{8, 4, 4, 300, 300, 0, QByteArray()});
    // 4 x 4 pixels at 16 bits need exactly these 32 bytes, so the depth is the one thing wrong
    // with this page.
    const int odd = addPage(RawPage{16, 4, 4, 300, 300, 0, QByteArray(32, 'x')});
    const int gone = addPage(RawPage::pattern(8, 4, 4, 6));
    ASSERT_TRUE(QFile::remove(rawPath(gone)));
    int bpp, w, h, rot;
    float xr, yr;
    auto read = [&](int index) { return errorOf([&] { (void)pageReader->imageRepByIndex(index, &bpp, &w, &h, &xr, &yr, &rot); }); };
    EXPECT_EQ(read(good), QString());
    EXPECT_EQ(read(-1), QStringLiteral("Err_UnknownError"));
    EXPECT_EQ(read(99), QStringLiteral("NoErr_OnlyThrow")) << "no record";
    EXPECT_EQ(read(gone), QStringLiteral("NoErr_OnlyThrow")) << "raw file deleted";
    EXPECT_EQ(read(empty), QStringLiteral("Err_FileDecodeFailed"));
    EXPECT_EQ(read(odd), QStringLiteral("Err_MemFullError")) << "a depth the reader cannot make";
}

TEST_F(OutputTest, AShortRawFileLeavesTheMissingRowsWhite) {
    RawPage p = RawPage::pattern(8, 6, 4, 7);
    // The 15 bytes left are indexes 0 to 14, so the last one is row 2, column 2 (2 * 6 + 2 = 14).
    p.rows.truncate(6 * 2 + 3);  // two rows and half of the third
    const int index = addPage(p);
    int bpp, w, h, rot;
    float xr, yr;
    const QImage image = pageReader->imageRepByIndex(index, &bpp, &w, &h, &xr, &yr, &rot);
    EXPECT_EQ(image.constScanLine(1)[5], static_cast<uint8_t>(p.rows[11]));
    EXPECT_EQ(image.constScanLine(2)[2], static_cast<uint8_t>(p.rows[14]));
    // Column 3 of row 2 is the first byte the file does not supply. 0xFF is white in 8-bit grey,
    // so the rest must be filled with it and not with zeros, which would show as black.
    EXPECT_EQ(image.constScanLine(2)[3], 0xFF);
    EXPECT_EQ(image.constScanLine(3)[0], 0xFF);
}

// ---- Turning ------------------------------------------------------------------------------------

TEST_F(OutputTest, AQuarterTurnSwapsSizesAndResolutionsAndStartsWithTheFirstColumnReadUpwards) {
    RawPage p = RawPage::pattern(24, 5, 3, 8, 300, 200);
    p.rotate = 1;
    const int index = addPage(p);
    int bpp, w, h, rot;
    float xr, yr;
    const QImage image = pageReader->imageRepByIndex(index, &bpp, &w, &h, &xr, &yr, &rot);
    // 5 x 3 pixels at 300 x 200 become 3 x 5 at 200 x 300. The resolutions must swap along with
    // the sizes, or the page's printed shape would be distorted.
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 5);
    EXPECT_FLOAT_EQ(xr, 200.0f);
    EXPECT_FLOAT_EQ(yr, 300.0f);
    EXPECT_EQ(rot, 1);
    ASSERT_EQ(image.size(), QSize(3, 5));
    // The top row of the result is the left column from bottom to top: x = 0 comes from raw row 2
    // and x = 2 from raw row 0. That makes code 1 a clockwise quarter turn.
    for (int x = 0; x < 3; ++x) EXPECT_EQ(imagePixel(image, 24, x, 0), rawPixel(p, 0, 2 - x)) << x;
}

TEST(ReadImageTurn, EveryCodeMapsEveryPixelAtEveryDepth) {
    for (int bpp : {1, 8, 24}) {
        const RawPage p = RawPage::pattern(bpp, 13, 5, 9 + bpp);
        QImage src = PelPageImageReader::makeImageRep(bpp, p.width, p.height, false);
        for (int y = 0; y < p.height; ++y)
            std::memcpy(src.scanLine(y), p.rows.constData() + y * p.rowBytes(), static_cast<std::size_t>(p.rowBytes()));
        for (int code : {1, 2, 3}) {
            // rotateImageRep() takes these as input and overwrites them with the turned values, so
            // they are reset for each code.
            int w = p.width, h = p.height;
            float xr = 100, yr = 50;
            const QImage dst = PelPageImageReader::rotateImageRep(src, bpp, &w, &h, &xr, &yr, code);
            ASSERT_FALSE(dst.isNull());
            const bool quarter = code != 2;
            EXPECT_EQ(w, quarter ? p.height : p.width);
            EXPECT_EQ(h, quarter ? p.width : p.height);
            EXPECT_FLOAT_EQ(xr, quarter ? 50.0f : 100.0f);
            int wrong = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // Works back from a target pixel to its source pixel. With 13 x 5, target (0,
                    // 0) comes from (0, 4) for code 1, (12, 4) for code 2 and (12, 0) for code 3.
                    int sx = 0, sy = 0;
                    if (code == 1) { sx = y; sy = p.height - 1 - x; }
                    else if (code == 3) { sx = p.width - 1 - y; sy = x; }
                    else { sx = p.width - 1 - x; sy = p.height - 1 - y; }
                    wrong += imagePixel(dst, bpp, x, y) != rawPixel(p, sx, sy);
                }
            }
            EXPECT_EQ(wrong, 0) << bpp << " bits, code " << code;
        }
        // Code 0 is no turn, and the answer is a null image and not a copy, so a caller has to go
        // on using its source image.
        int w = p.width, h = p.height;
        float xr = 1, yr = 1;
        EXPECT_TRUE(PelPageImageReader::rotateImageRep(src, bpp, &w, &h, &xr, &yr, 0).isNull());
    }
}

TEST(ReadImageTurn, AHalfTurnOfABCGivesCBA) {
    QImage src = PelPageImageReader::makeImageRep(8, 3, 1, false);
    src.scanLine(0)[0] = 'a';
    src.scanLine(0)[1] = 'b';
    src.scanLine(0)[2] = 'c';
    int w = 3, h = 1;
    float xr = 1, yr = 1;
    const QImage dst = PelPageImageReader::rotateImageRep(src, 8, &w, &h, &xr, &yr, 2);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(dst.constScanLine(0)), 3), QByteArray("cba"));
}

// ---- Transforms for the writers --------------------------------------------------------------

TEST(ReadImageTransforms, InversionAndByteOrderDependOnDepthAndFormat) {
    struct Row { const char* name; int bpp; int format; bool inverted; bool bgr; };
    // Inversion applies to one-bit pages for PDF and TIFF, and the red-blue swap to 24-bit pages
    // for PDF. The other rows must come out unchanged.
    const Row rows[] = {
        {"1-bit PDF", 1, PelFuncSettingMdl::FormatPDF, true, false},
        {"1-bit TIFF", 1, PelFuncSettingMdl::FormatTIFF, true, false},
        {"1-bit JPEG", 1, PelFuncSettingMdl::FormatJPEG, false, false},
        {"8-bit PDF", 8, PelFuncSettingMdl::FormatPDF, false, false},
        {"24-bit PDF", 24, PelFuncSettingMdl::FormatPDF, false, true},
        {"24-bit TIFF", 24, PelFuncSettingMdl::FormatTIFF, false, false},
        {"24-bit JPEG", 24, PelFuncSettingMdl::FormatJPEG, false, false},
    };
    for (const Row& r : rows) {
        const RawPage p = RawPage::pattern(r.bpp, 9, 3, 11);
        QImage image = PelPageImageReader::makeImageRep(r.bpp, p.width, p.height, false);
        for (int y = 0; y < p.height; ++y)
            std::memcpy(image.scanLine(y), p.rows.constData() + y * p.rowBytes(), static_cast<std::size_t>(p.rowBytes()));
        PelPageImageReader::reversalImageBW(image, r.bpp, p.width, p.height, r.format);
        PelPageImageReader::conversionRGBToBGRImage(image, r.bpp, p.width, p.height, r.format);
        int wrong = 0;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                uint32_t want = rawPixel(p, x, y);
                if (r.inverted) want ^= 1;
                // Swaps the outer bytes and keeps the middle one: 0x112233 becomes 0x330000 |
                // 0x2200 | 0x11 = 0x332211.
                if (r.bgr) want = ((want & 0xFF) << 16) | (want & 0xFF00) | (want >> 16);
                wrong += imagePixel(image, r.bpp, x, y) != want;
            }
        }
        EXPECT_EQ(wrong, 0) << r.name;
    }
}

// ---- JPEG ------------------------------------------------------------------------------------

struct DecodedJpeg {
    int width = 0, height = 0, components = 0;
    // A densityUnit of 1 means the two densities are dots per inch.
    int densityUnit = 0, xDensity = 0, yDensity = 0;
    std::vector<uint8_t> pixels;
};

// base has to stay the first member: libjpeg hands back a pointer to it, and the error handler
// casts that pointer to JpegError to reach jump.
struct JpegError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Returns false when libjpeg reports a fatal error; out may then be partly filled.
bool decodeJpeg(const QByteArray& data, DecodedJpeg* out) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.base);
    // The library's default handler ends the process, and a replacement must not return to its
    // caller, so this one jumps back into decodeJpeg().
    error.base.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
    // setjmp() gives 0 when first called and 1 when the handler jumps here. It has to come before
    // the library calls that can fail.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // The source reads straight from data, which must therefore stay alive until decoding ends.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    out->width = static_cast<int>(info.output_width);
    out->height = static_cast<int>(info.output_height);
    out->components = info.output_components;
    out->densityUnit = info.density_unit;
    out->xDensity = info.X_density;
    out->yDensity = info.Y_density;
    out->pixels.resize(static_cast<std::size_t>(out->width) * out->height * out->components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out->pixels.data() + static_cast<std::size_t>(info.output_scanline) * out->width * out->components;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

TEST(ReadImageJpeg, QualityByCompressionLevel) {
    struct Row { int level; float quality; };
    // Levels 1 to 4 follow 1.2 - 0.2 * level, so 1 gives 1.0 and 4 gives 0.4. Values outside that
    // range, here 0, 5 and -1, get 0.2.
    const Row rows[] = {{1, 1.0f}, {2, 0.8f}, {3, 0.6f}, {4, 0.4f}, {0, 0.2f}, {5, 0.2f}, {-1, 0.2f}};
    for (const Row& r : rows) EXPECT_FLOAT_EQ(PelJPEGWriter::jpegQualityForLevel(r.level), r.quality) << r.level;
}

TEST_F(OutputTest, JpegFilesCarryThePagesSizeResolutionAndPixels) {
    func()->setCompRate_JPEG(1, slot());
    for (int bpp : {8, 24}) {
        // Smooth content survives the best quality almost exactly.
        RawPage p = RawPage::pattern(bpp, 40, 24, 12, 300, 200);
        // A pixel is 40 + 4 * column, from 40 at the left to 196 at column 39. Dividing by bpp / 8
        // gives the three channels of an RGB pixel the same value, so the content is grey.
        for (qsizetype i = 0; i < p.rows.size(); ++i) p.rows[i] = static_cast<char>(40 + (i / (bpp / 8)) % 40 * 4);
        const int index = addPage(p);
        int b, w, h, rot;
        float xr, yr;
        QImage image = pageReader->imageRepByIndex(index, &b, &w, &h, &xr, &yr, &rot);
        PelOutputWriters::setImageRepSizeByResolution(image, xr, yr);
        const QString path = out(QStringLiteral("page%1.jpg").arg(bpp));
        ASSERT_TRUE(jpegWriter->writeToJPEG(image, path, index));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        DecodedJpeg jpeg;
        ASSERT_TRUE(decodeJpeg(file.readAll(), &jpeg));
        EXPECT_EQ(jpeg.width, 40);
        EXPECT_EQ(jpeg.height, 24);
        EXPECT_EQ(jpeg.components, bpp / 8);
        EXPECT_EQ(jpeg.densityUnit, 1);
        EXPECT_EQ(jpeg.xDensity, 300);
        EXPECT_EQ(jpeg.yDensity, 200);
        int far = 0;
        // JPEG is lossy, so a difference of up to 12 per byte is accepted. The buffers can be
        // compared by index because both are packed without padding.
        for (std::size_t i = 0; i < jpeg.pixels.size(); ++i)
            far += std::abs(jpeg.pixels[i] - static_cast<uint8_t>(p.rows[static_cast<qsizetype>(i)])) > 12;
        EXPECT_EQ(far, 0) << bpp << " bits";
    }
}

TEST_F(OutputTest, JpegRefusesBiLevelPagesAndNeverReplacesAFile) {
    const QImage mono = PelPageImageReader::makeImageRep(1, 8, 8, false);
    EXPECT_EQ(errorOf([&] { jpegWriter->writeToJPEG(mono, out(QStringLiteral("a.jpg")), 0); }),
              QStringLiteral("Err_JPEGInvalidParam"));
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("a.jpg"))));

    const QString taken = out(QStringLiteral("taken.jpg"));
    QFile file(taken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    const QImage grey = PelPageImageReader::makeImageRep(8, 8, 8, false);
    EXPECT_EQ(errorOf([&] { jpegWriter->writeToJPEG(grey, taken, 0); }), QStringLiteral("Err_JPEGNotCreate"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));
    EXPECT_EQ(outFiles(), QStringList{QStringLiteral("taken.jpg")}) << "no temporary file left behind";
}

}  // namespace

namespace {

TEST_F(OutputTest, ATurnedPageIsWrittenWithItsTurnedSizeAndResolutions) {
    RawPage p = RawPage::pattern(24, 40, 24, 13, 300, 200);
    // The 40 x 24 page at 300 x 200 must come out 24 x 40 at 200 x 300, this time through the
    // whole output path and not by calling the reader directly.
    p.rotate = 3;
    addPage(p);
    useJob(kFreeRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatJPEG);
    cntlr->setAppState(AppMainCntlr::kStateOutputStarted);
    cntlr->setAppState(AppMainCntlr::kStateWriteAll);
    // The list has to exist before pages are written; without it the written paths are not
    // recorded and the size check below fails.
    cntlr->initWriteFilePathArray();
    cntlr->readImgFiles();
    const QStringList files = cntlr->cpyWriteFilePathArray().value_or(QStringList());
    ASSERT_EQ(files.size(), 1);
    QFile file(files.at(0));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    DecodedJpeg jpeg;
    ASSERT_TRUE(decodeJpeg(file.readAll(), &jpeg));
    EXPECT_EQ(jpeg.width, 24);
    EXPECT_EQ(jpeg.height, 40);
    EXPECT_EQ(jpeg.xDensity, 200);
    EXPECT_EQ(jpeg.yDensity, 300);
}

}  // namespace
