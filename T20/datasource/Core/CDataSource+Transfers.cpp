// Image information and the three image transfers. The memory transfer is the one path that
// reads the scanner; the native and file transfers pull the whole page through it and then
// encode it: a device-independent bitmap in a handle, or a TIFF, BMP or JPEG file.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>

#include "Capability/CapValueFunctions.h"
#include "Core/CDataSource.h"
#include "Host/CClientApp.h"
#include "TWAIN/MemoryHandles.h"
#include "kd/PartFiles.h"
#include "kd/TwainUtil.h"

namespace {

// The states in which a page may be described or fetched. GetImageInfo and the three transfers
// test this first and answer TWCC_SEQERROR otherwise.
bool InTransferStates(int32_t state) {
    return state == CDataSource::kStateXferReady || state == CDataSource::kStateTransferring;
}

// Native transfers keep at most this many lines; the rest of a longer page is read and
// dropped.
constexpr uint32_t kNativeMaxLines = 32767;

// Lowest byte first whatever the machine's own order: 0x1234 goes out as 34 12. Bits above the
// sixteenth are dropped.
void PutLE16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Black-and-white lines as the host receives them have 0 for black (ICAP_PIXELFLAVOR
// TWPF_CHOCOLATE); the encoders below write them with a set bit for black, as bi-level
// files and pictures conventionally are, so they invert every byte.
void InvertedLine(const uint8_t* src, uint8_t* dst, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) dst[i] = uint8_t(~src[i]);
}

// A device-independent bitmap: the 40-byte information header, the colour table (2 entries
// for black-and-white with 0 white, 256 grey levels for grey, none for colour) and the rows
// bottom-up, each padded to four bytes, colour samples as blue, green, red. With a file
// header in front it is a BMP file.
std::vector<uint8_t> EncodeBitmap(const TW_IMAGEINFO& info, uint32_t bytesPerLine, const std::vector<uint8_t>& pixels,
                                  uint32_t lines, bool withFileHeader) {
    const uint32_t width = uint32_t(std::max<int32_t>(info.ImageWidth, 0));
    const uint32_t bitsPerPixel = info.BitsPerPixel == 1 ? 1u : info.SamplesPerPixel == 3 ? 24u : 8u;
    // Rounds the row's bits up to whole 32-bit words: 2550 pixels at 1 bit give 2581 / 32 = 80
    // words or 320 bytes, while the scanned line holds 319.
    const uint32_t stride = ((width * bitsPerPixel + 31) / 32) * 4;
    const uint32_t entries = bitsPerPixel == 1 ? 2 : bitsPerPixel == 8 ? 256 : 0;
    // 48 bytes for black-and-white, 1064 for grey, 40 for colour.
    const uint32_t headerBytes = 40 + entries * 4;
    const uint32_t imageBytes = stride * lines;
    std::vector<uint8_t> out;
    out.reserve((withFileHeader ? 14 : 0) + headerBytes + imageBytes);
    if (withFileHeader) {
        out.push_back('B');
        out.push_back('M');
        PutLE32(out, 14 + headerBytes + imageBytes);
        PutLE32(out, 0);
        PutLE32(out, 14 + headerBytes);
    }
    // Dots per inch to dots per metre, rounded to the nearest: 300 / 0.0254 + 0.5 gives 11811.
    const auto dpm = [](TW_FIX32 res) { return uint32_t(kd::twain::fix32ToFloat(res) / 0.0254f + 0.5f); };
    PutLE32(out, 40);
    PutLE32(out, width);
    // A positive height marks the rows as bottom-up, which the copy below relies on.
    PutLE32(out, lines);
    PutLE16(out, 1);
    PutLE16(out, bitsPerPixel);
    PutLE32(out, 0);
    PutLE32(out, imageBytes);
    PutLE32(out, dpm(info.XResolution));
    PutLE32(out, dpm(info.YResolution));
    PutLE32(out, entries);
    PutLE32(out, 0);
    for (uint32_t i = 0; i < entries; ++i) {
        // In a black-and-white page 0 is white.
        const uint8_t v = entries == 2 ? uint8_t(i == 0 ? 255 : 0) : uint8_t(i);
        out.insert(out.end(), {v, v, v, 0});
    }
    const size_t start = out.size();
    out.resize(start + imageBytes, 0);
    for (uint32_t y = 0; y < lines; ++y) {
        const uint8_t* src = pixels.data() + size_t(y) * bytesPerLine;
        uint8_t* dst = out.data() + start + size_t(lines - 1 - y) * stride;
        if (bitsPerPixel == 24) {
            for (uint32_t x = 0; x < width; ++x) {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        } else if (bitsPerPixel == 1) {
            // The shorter of the two lengths keeps the copy inside both the scanned line and the
            // padded row.
            InvertedLine(src, dst, std::min(bytesPerLine, stride));
        } else {
            std::memcpy(dst, src, std::min(bytesPerLine, stride));
        }
    }
    return out;
}

// Writes the page as a TIFF file into `fd` (which it takes and closes).
bool WriteTiff(int fd, const TW_IMAGEINFO& info, uint32_t bytesPerLine, const std::vector<uint8_t>& pixels,
               uint32_t lines) {
    // After a successful open the descriptor belongs to the library and TIFFClose closes it; after
    // a failed one it has to be closed here.
    TIFF* tif = TIFFFdOpen(fd, "page", "w");
    if (tif == nullptr) {
        ::close(fd);
        return false;
    }
    const bool bw = info.BitsPerPixel == 1;
    const bool colour = info.SamplesPerPixel == 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(info.ImageWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, lines);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bw ? 1 : 8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(colour ? 3 : 1));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 uint16_t(colour ? PHOTOMETRIC_RGB : bw ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, kd::twain::fix32ToFloat(info.XResolution));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, kd::twain::fix32ToFloat(info.YResolution));
    // The default strip size is worked out from the width, depth and sample tags, so this has to
    // follow them.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    bool ok = true;
    // Lines go through a buffer of their own because TIFFWriteScanline takes writable memory and
    // the page is const.
    std::vector<uint8_t> row(bytesPerLine);
    for (uint32_t y = 0; y < lines && ok; ++y) {
        const uint8_t* src = pixels.data() + size_t(y) * bytesPerLine;
        if (bw) InvertedLine(src, row.data(), bytesPerLine);  // min-is-white: a set bit is black
        else std::memcpy(row.data(), src, bytesPerLine);
        // The first line that fails ends the loop; the library object is still closed, and the
        // caller discards the part file.
        ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

// Writes all of `content` to `fd`, through short writes and interruptions.
bool WriteWhole(int fd, const QByteArray& content) {
    const char* at = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        // Interrupted before anything was written: the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as a failure, or the loop might never end.
        if (n <= 0) return false;
        at += n;
        left -= n;
    }
    return true;
}

// The library knows only the jpeg_error_mgr. The error handler casts that pointer back to the
// whole struct, which works only while manager is the first member.
struct JpegErrorExit {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Every object with a destructor is made before the jump point, so a library error that
// jumps back leaves nothing half-built.
std::vector<uint8_t> EncodeJpeg(const TW_IMAGEINFO& info, uint32_t bytesPerLine, const std::vector<uint8_t>& pixels,
                                uint32_t lines, bool* ok) {
    *ok = false;
    const uint32_t width = uint32_t(std::max<int32_t>(info.ImageWidth, 0));
    // An empty page cannot become a JPEG: the result is empty and *ok stays false.
    if (width == 0 || lines == 0) return {};
    const bool colour = info.SamplesPerPixel == 3;
    std::vector<uint8_t> row(size_t(width) * (colour ? 3 : 1));
    std::vector<uint8_t> out;
    jpeg_compress_struct cinfo{};
    JpegErrorExit error{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    cinfo.err = jpeg_std_error(&error.manager);
    // The library's default handler ends the process, and a handler must not return, so this one
    // jumps back to the setjmp below.
    error.manager.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErrorExit*>(c->err)->jump, 1); };
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = lines;
    cinfo.input_components = colour ? 3 : 1;
    cinfo.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults depend on the input colour space set above, and they overwrite the density
    // fields, so the call has to stand between the two.
    jpeg_set_defaults(&cinfo);
    cinfo.density_unit = 1;
    cinfo.X_density = uint16_t(kd::twain::fix32ToFloat(info.XResolution));
    cinfo.Y_density = uint16_t(kd::twain::fix32ToFloat(info.YResolution));
    jpeg_start_compress(&cinfo, TRUE);
    for (uint32_t y = 0; y < lines; ++y) {
        const uint8_t* src = pixels.data() + size_t(y) * bytesPerLine;
        if (info.BitsPerPixel == 1) {
            // Black-and-white pages become grey: a clear bit is black.
            for (uint32_t x = 0; x < width; ++x) row[x] = (src[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
        } else {
            std::memcpy(row.data(), src, row.size());
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Finishing flushes the last bytes and settles buffer and size; reading them earlier would
    // give an incomplete file.
    jpeg_finish_compress(&cinfo);
    if (buffer != nullptr && size > 0) {
        out.assign(buffer, buffer + size);
        *ok = true;
    }
    jpeg_destroy_compress(&cinfo);
    // jpeg_mem_dest leaves its buffer to the caller, so it is freed once the bytes have been
    // copied into out.
    std::free(buffer);
    return out;
}

}  // namespace

// This class's own version has nothing to read from: it reports no lines and fails, which sends
// ImageMemXfer to RecoverScan.
uint16_t CDataSource::ReadImage(uint8_t*, uint32_t, uint32_t* lines) {
    if (lines != nullptr) *lines = 0;
    return SetConditionCode(TWCC_BADPROTOCOL, TWRC_FAILURE);
}

// Works out the page from the current capabilities and keeps the result in mImageInfo and
// mBytesPerLine, which the transfers read. The host has to call it after a page is announced and
// before the transfer; it also sets the line count back to 0.
uint16_t CDataSource::GetImageInfo(TW_IDENTITY*, TW_IMAGEINFO* info) {
    if (!InTransferStates(mState)) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    if (info == nullptr) return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);
    CCapPool* pool = Pool();
    if (pool == nullptr || !mCaps) return SetConditionCode(TWCC_BUMMER, TWRC_FAILURE);
    const float rx = GetCapFloatValue(pool, ICAP_XRESOLUTION);
    const float ry = GetCapFloatValue(pool, ICAP_YRESOLUTION);
    const tagKSize size = mCaps->GetScanSize(true);
    // The scan size is in 1/1200 inch: a width of 10200 at 300 dots per inch gives 2550 pixels.
    // Fractions are cut off at the conversion to int32_t below.
    const double width = double(size.width) * rx / 1200.0;
    const double length = double(size.height) * ry / 1200.0;
    const int32_t pixelType = GetCapSIntValue(pool, ICAP_PIXELTYPE);
    int16_t samples = 0;
    int16_t bits = 0;
    switch (pixelType) {
        case TWPT_BW: samples = 1; bits = 1; break;
        case TWPT_GRAY: samples = 1; bits = 8; break;
        case TWPT_RGB: samples = 3; bits = 8; break;
        // An unlisted pixel type leaves samples and bits at 0, so the line size becomes 0 and
        // ImageMemXfer refuses the transfer.
        default: break;
    }
    TW_IMAGEINFO out{};
    out.XResolution = kd::twain::floatToFix32(rx);
    out.YResolution = kd::twain::floatToFix32(ry);
    out.ImageWidth = int32_t(width);
    out.ImageLength = int32_t(length);
    out.SamplesPerPixel = samples;
    for (int i = 0; i < samples; ++i) out.BitsPerSample[i] = bits;
    out.BitsPerPixel = int16_t(samples * bits);
    out.Planar = uint16_t(GetCapSIntValue(pool, ICAP_PLANARCHUNKY));
    out.PixelType = int16_t(pixelType);
    out.Compression = uint16_t(GetCapSIntValue(pool, ICAP_COMPRESSION));
    *info = out;
    mImageInfo = out;
    const uint32_t w = uint32_t(std::max<int32_t>(out.ImageWidth, 0));
    // Black-and-white lines are packed eight pixels to the byte and rounded up: 2550 pixels take
    // 319 bytes, against 2550 for grey and 7650 for colour.
    mBytesPerLine = bits == 1 ? (w + 7) / 8 : uint32_t(samples) * w;
    mLinesTransferred = 0;
    mImageInfoReady = true;
    return TWRC_SUCCESS;
}

// Delivers the next strip of the page in whole lines. The first call prepares the scan; the one
// that brings the last line finishes it and answers TWRC_XFERDONE, and those between answer
// TWRC_SUCCESS. A scan step that fails leads to RecoverScan before the result goes back.
uint16_t CDataSource::ImageMemXfer(TW_IDENTITY* origin, TW_IMAGEMEMXFER* xfer) {
    if (!InTransferStates(mState)) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    if (!mImageInfoReady) return TWRC_CANCEL;
    if (xfer == nullptr) return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);
    const uint32_t imageLength = uint32_t(std::max<int32_t>(mImageInfo.ImageLength, 0));
    xfer->Compression = TWCP_NONE;
    xfer->BytesPerRow = mBytesPerLine;
    xfer->Columns = uint32_t(std::max<int32_t>(mImageInfo.ImageWidth, 0));
    xfer->Rows = xfer->XOffset = xfer->YOffset = xfer->BytesWritten = 0;

    uint8_t* buffer = static_cast<uint8_t*>(xfer->Memory.TheMem);
    if ((xfer->Memory.Flags & TWMF_HANDLE) != 0 && buffer != nullptr) {
        TW_HANDLE handle = static_cast<TW_HANDLE>(xfer->Memory.TheMem);
        // A handle points to the pointer to the memory, so it takes one more step to reach the
        // bytes.
        buffer = reinterpret_cast<uint8_t*>(*handle);
    }
    // A buffer that cannot hold one whole line would only ever receive no rows.
    if (buffer == nullptr || mBytesPerLine == 0 || xfer->Memory.Length < mBytesPerLine)
        return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);

    mState = kStateTransferring;
    uint16_t rc = TWRC_SUCCESS;
    // Only the first strip prepares the scanner. TWRC_CHECKSTATUS without a condition code asks
    // for another try; other answers end the loop.
    if (mLinesTransferred == 0) {
        for (int tries = 0;; ++tries) {
            rc = PrepareScan();
            if (rc != TWRC_CHECKSTATUS || GetConditionCode() != TWCC_SUCCESS) break;
        }
    }
    if (rc == TWRC_SUCCESS) {
        // As many whole lines as fit, but no more than are left: 65536 bytes at 2550 a line hold
        // 25 lines.
        uint32_t rows = std::min(xfer->Memory.Length / mBytesPerLine, imageLength - mLinesTransferred);
        // For a host of this kind a page of two or more lines is not handed over in a single
        // strip: 3300 lines become 1650 now and the rest later. A single line cannot be halved,
        // hence rows > 1.
        if (mLinesTransferred == 0 && rows == imageLength && rows > 1 && CClientApp::Current() != nullptr &&
            CClientApp::Current()->Kind() == CClientApp::kMicrosoft)
            rows /= 2;
        // rows goes in as the lines wanted and comes back as the lines read; the counts below use
        // the returned number.
        rc = ReadImage(buffer, mBytesPerLine, &rows);
        if (rc == TWRC_SUCCESS) {
            xfer->Rows = rows;
            xfer->YOffset = mLinesTransferred;
            xfer->BytesWritten = mBytesPerLine * rows;
            mLinesTransferred += rows;
            if (mLinesTransferred >= imageLength) {
                rc = FinishScan();
                if (rc == TWRC_SUCCESS) {
                    mLinesTransferred = 0;
                    if (origin != nullptr) ++mTransferCount;
                    // The state is left at kStateTransferring here; PendingEndXfers moves it on.
                    mXferReady = false;
                    SetConditionCode(TWCC_SUCCESS, 0);
                    return TWRC_XFERDONE;
                }
            }
        }
    }
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) RecoverScan();
    return rc;
}

// Pulls a page through ImageMemXfer into pixels, keeping the first maxLines lines; 0 sets no
// limit. A finished page comes back as TWRC_SUCCESS, so the callers can encode it before they
// answer TWRC_XFERDONE themselves.
uint16_t CDataSource::TransferWholeImage(TW_IDENTITY* origin, std::vector<uint8_t>* pixels, uint32_t maxLines) {
    const uint32_t imageLength = uint32_t(std::max<int32_t>(mImageInfo.ImageLength, 0));
    const uint32_t keep = (maxLines > 0 && maxLines < imageLength) ? maxLines : imageLength;
    if (!mImageInfoReady || mBytesPerLine == 0) return TWRC_CANCEL;
    try {
        pixels->assign(size_t(keep) * mBytesPerLine, 0);
    } catch (...) {
        return SetConditionCode(TWCC_LOWMEMORY, TWRC_FAILURE);
    }
    std::vector<uint8_t> scratch;
    // Lines past the kept part still have to be read for the scan to finish, so they go up to 100
    // at a time into this throwaway buffer: of 40000 lines a native transfer keeps 32767 and drops
    // 7233.
    if (keep < imageLength) scratch.resize(size_t(100) * mBytesPerLine);
    TW_IMAGEMEMXFER record{};
    record.Memory.Flags = TWMF_DSOWNS | TWMF_POINTER;
    size_t kept = 0;
    for (;;) {
        const size_t keptBytes = size_t(keep) * mBytesPerLine;
        if (kept < keptBytes) {
            record.Memory.TheMem = pixels->data() + kept;
            // Length is a 32-bit field, so a longer remainder is offered in pieces.
            record.Memory.Length = uint32_t(std::min<size_t>(keptBytes - kept, 0xFFFFFFFFu));
        } else {
            record.Memory.TheMem = scratch.data();
            record.Memory.Length = uint32_t(scratch.size());
        }
        const uint16_t rc = ImageMemXfer(origin, &record);
        if (rc == TWRC_XFERDONE) return TWRC_SUCCESS;
        if (rc != TWRC_SUCCESS) return rc;
        if (kept < keptBytes) kept += record.BytesWritten;
    }
}

// On success the handle passes to the caller; on failure *picture is left as it was.
uint16_t CDataSource::ImageNativeXfer(TW_IDENTITY* origin, TW_HANDLE* picture) {
    if (!InTransferStates(mState)) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    if (picture == nullptr) return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);
    std::vector<uint8_t> pixels;
    const uint32_t imageLength = uint32_t(std::max<int32_t>(mImageInfo.ImageLength, 0));
    // The same height goes to the transfer and to the encoder, which reads exactly that many lines
    // from pixels.
    const uint32_t height = std::min(imageLength, kNativeMaxLines);
    const uint16_t rc = TransferWholeImage(origin, &pixels, height);
    if (rc != TWRC_SUCCESS) return rc;
    const std::vector<uint8_t> bitmap = EncodeBitmap(mImageInfo, mBytesPerLine, pixels, height, false);
    TW_HANDLE handle = KdNewHandle(bitmap.size());
    if (handle == nullptr) return SetConditionCode(TWCC_LOWMEMORY, TWRC_FAILURE);
    std::memcpy(*handle, bitmap.data(), bitmap.size());
    *picture = handle;
    return TWRC_XFERDONE;
}

// Checks the format, name and folder before it starts the transfer, so that a bad request does not
// use up the page.
uint16_t CDataSource::ImageFileXfer(TW_IDENTITY* origin, TW_SETUPFILEXFER2* request) {
    if (!InTransferStates(mState)) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    // Without a request there is nowhere to write the page: a failure, never a silent
    // success.
    if (request == nullptr || request->FileName == nullptr) return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);
    if (request->Format == TWFF_PICT || (request->Format != TWFF_TIFF && request->Format != TWFF_BMP &&
                                         request->Format != TWFF_JFIF))
        return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);

    const auto* name = static_cast<const unsigned char*>(request->FileName);
    // The name is a length byte followed by up to 255 bytes of text; reading it as unsigned keeps
    // lengths above 127 positive.
    const QByteArray raw(reinterpret_cast<const char*>(name + 1), name[0]);
    QString path = QString::fromUtf8(raw);
    // Bytes that are not valid UTF-8 turn into replacement characters and do not survive the round
    // trip; such a name is read as Latin-1 instead. A lone 0xE9 is one such case.
    if (path.isEmpty() || path.toUtf8() != raw) path = QString::fromLatin1(raw);
    if (path.isEmpty()) return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);
    const QFileInfo target(QDir::current(), path);
    if (!target.dir().exists()) return SetConditionCode(TWCC_FILENOTFOUND, TWRC_FAILURE);

    std::vector<uint8_t> pixels;
    const uint16_t rc = TransferWholeImage(origin, &pixels, 0);
    if (rc != TWRC_SUCCESS) return rc;
    const uint32_t lines = uint32_t(std::max<int32_t>(mImageInfo.ImageLength, 0));

    // The file appears whole or not at all: it is built in a part file of its own beside its
    // place (made new, never through anything already at a name, a planted link included)
    // and renamed into place. Part files that killed runs left in the folder go first.
    const std::string finalPath = QFile::encodeName(target.absoluteFilePath()).toStdString();
    kd::clearStalePartFilesOnce(QFile::encodeName(target.absolutePath()).toStdString());
    std::string partPath;
    const int fd = kd::createPartFile(finalPath, O_WRONLY, 0666, &partPath);
    if (fd < 0) return SetConditionCode(TWCC_FILEWRITEERROR, TWRC_FAILURE);
    // For failures while fd is still open: closes it and removes the part file, so nothing appears
    // under the final name.
    const auto discard = [&](uint16_t condition) {
        ::close(fd);
        ::unlink(partPath.c_str());
        return SetConditionCode(condition, TWRC_FAILURE);
    };
    bool encoded = false;
    QByteArray content;
    if (request->Format == TWFF_TIFF) {
        // The encoder takes a descriptor of its own and closes it when done.
        const int tiffFd = ::dup(fd);
        // WriteTiff closes its own descriptor even when it fails, so fd stays open for the size
        // check and for discard.
        encoded = tiffFd >= 0 && WriteTiff(tiffFd, mImageInfo, mBytesPerLine, pixels, lines);
        if (!encoded) return discard(TWCC_OPERATIONERROR);
    } else {
        if (request->Format == TWFF_BMP) {
            const std::vector<uint8_t> bmp = EncodeBitmap(mImageInfo, mBytesPerLine, pixels, lines, true);
            content = QByteArray(reinterpret_cast<const char*>(bmp.data()), qsizetype(bmp.size()));
            encoded = true;
        } else {
            const std::vector<uint8_t> jpeg = EncodeJpeg(mImageInfo, mBytesPerLine, pixels, lines, &encoded);
            content = QByteArray(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size()));
        }
        if (!encoded || content.isEmpty()) return discard(TWCC_OPERATIONERROR);
        if (!WriteWhole(fd, content)) return discard(TWCC_FILEWRITEERROR);
    }
    struct stat written {};
    // An encoder that reported success but left an empty file counts as a failure too.
    if (::fstat(fd, &written) != 0 || written.st_size == 0) return discard(TWCC_FILEWRITEERROR);
    // close can report a late write error, so it comes before the rename. discard is not used here
    // because fd must not be closed twice.
    if (::close(fd) != 0 || ::rename(partPath.c_str(), finalPath.c_str()) != 0) {
        ::unlink(partPath.c_str());
        return SetConditionCode(TWCC_FILEWRITEERROR, TWRC_FAILURE);
    }
    SetConditionCode(TWCC_SUCCESS, 0);
    return TWRC_XFERDONE;
}
