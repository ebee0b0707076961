// The TIFF writer. libtiff encodes each page as a one-page TIFF in memory; a page that
// starts a file is written as that file, any other page as a part file in the "Multi" work
// folder, turned little-endian if needed (ConvertII) and appended to its group's file
// (ConcatTiff), after which the part file is removed. Between two pages the multi-page file
// is always complete.
#include "PelTIFFWriter.h"

#include "PelFuncSettingMdl.h"
#include "PelOutputWriters.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <cstring>

#include <tiffio.h>

#include "KD_Func.h"
#include "PelError.h"
#include "PelTiffConcat.h"
#include "PelUtilsMethod.h"

namespace {

[[noreturn]] void raise(const char* key) { throw PelError(QString::fromLatin1(key)); }

// libtiff's client I/O over a growing byte array.
struct MemoryTiff {
    QByteArray data;
    qint64 position = 0;
};

tsize_t memRead(thandle_t handle, tdata_t buffer, tsize_t size) {
    auto* m = static_cast<MemoryTiff*>(handle);
    const qint64 available = std::max<qint64>(0, m->data.size() - m->position);
    const qint64 n = std::min<qint64>(available, size);
    if (n > 0) std::memcpy(buffer, m->data.constData() + m->position, static_cast<std::size_t>(n));
    m->position += n;
    return static_cast<tsize_t>(n);
}

tsize_t memWrite(thandle_t handle, tdata_t buffer, tsize_t size) {
    auto* m = static_cast<MemoryTiff*>(handle);
    const qint64 end = m->position + size;
    if (end > m->data.size()) m->data.resize(static_cast<qsizetype>(end), '\0');
    std::memcpy(m->data.data() + m->position, buffer, static_cast<std::size_t>(size));
    m->position = end;
    return size;
}

toff_t memSeek(thandle_t handle, toff_t offset, int whence) {
    auto* m = static_cast<MemoryTiff*>(handle);
    qint64 base = 0;
    if (whence == SEEK_CUR) base = m->position;
    else if (whence == SEEK_END) base = m->data.size();
    const qint64 target = base + static_cast<qint64>(offset);
    if (target < 0) return static_cast<toff_t>(-1);
    m->position = target;
    return static_cast<toff_t>(target);
}

int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t handle) { return static_cast<toff_t>(static_cast<MemoryTiff*>(handle)->data.size()); }
int memMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void memUnmap(thandle_t, tdata_t, toff_t) {}

bool isBlack(QRgb colour) { return qGray(colour) < 128; }

bool writeReplacing(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace

int PelTIFFWriter::tiffCompressionFor(int imgBpp, int rows) {
    if (imgBpp >= 8) return kTIFFCompressionNone;
    return PelUtilsMethod::isOS1030() || rows > kTIFFGroup4MaxRows ? kTIFFCompressionGroup3 : kTIFFCompressionGroup4;
}

QByteArray PelTIFFWriter::tiffRepresentation(const QImage& imgRep, int compression) {
    uint16_t bits = 0, samples = 0, photometric = 0;
    switch (imgRep.format()) {
    case QImage::Format_RGB888:
        bits = 8;
        samples = 3;
        photometric = PHOTOMETRIC_RGB;
        break;
    case QImage::Format_Grayscale8:
        bits = 8;
        samples = 1;
        photometric = PHOTOMETRIC_MINISBLACK;
        break;
    case QImage::Format_Mono:
        bits = 1;
        samples = 1;
        // The colour table tells which bit value is black: "device black" pages have 1 black.
        photometric = imgRep.colorCount() >= 2 && isBlack(imgRep.color(1)) ? PHOTOMETRIC_MINISWHITE
                                                                           : PHOTOMETRIC_MINISBLACK;
        break;
    default:
        return {};
    }
    if (compression != kTIFFCompressionNone && bits != 1) return {};
    double xDpi = 0, yDpi = 0;
    if (!PelOutputWriters::imageRepResolution(imgRep, &xDpi, &yDpi)) {
        xDpi = imgRep.dotsPerMeterX() * 0.0254;
        yDpi = imgRep.dotsPerMeterY() * 0.0254;
    }

    MemoryTiff memory;
    TIFF* tiff = TIFFClientOpen("page", "wl", &memory, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap);
    if (!tiff) return {};
    const uint32_t width = static_cast<uint32_t>(imgRep.width()), height = static_cast<uint32_t>(imgRep.height());
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width) && TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height) &&
              TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits) && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples) &&
              TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric) &&
              TIFFSetField(tiff, TIFFTAG_COMPRESSION, static_cast<uint16_t>(compression)) &&
              TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) &&
              TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    if (ok && xDpi > 0 && yDpi > 0)
        ok = TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(xDpi)) &&
             TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(yDpi)) &&
             TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, static_cast<uint16_t>(RESUNIT_INCH));
    for (uint32_t y = 0; ok && y < height; ++y)
        ok = TIFFWriteScanline(tiff, const_cast<uchar*>(imgRep.constScanLine(static_cast<int>(y))), y, 0) == 1;
    ok = ok && TIFFWriteDirectory(tiff) == 1;
    TIFFClose(tiff);
    return ok ? memory.data : QByteArray();
}

QString PelTIFFWriter::childImgPathForMultiTiff(int index) {
    const QString folder = PelUtilsMethod::createAndMultiFolderPath();
    if (folder.isEmpty() || !KD_Func::isDirectory(folder)) return folder;
    return folder + QStringLiteral("/childImg_%1.tiff").arg(index);
}

bool PelTIFFWriter::writeToTIFF(QImage& imgRep, int imgBpp, const QString& path, int index, bool isLastIndex) {
    const auto func = mJobs.curFuncMdlApp();
    const int fIndex = PelFuncSettingMdl::fIndexByFType(mJobs.curFuncTypeApp());
    const bool grouped = func && func->ff_MultiType_TIFF(fIndex) != 0;
    const int perFile = std::max(1, func ? func->multiPageNum_TIFF(fIndex) : 1);
    const bool isNewFile =
        grouped ? std::fmod(static_cast<float>(index), static_cast<float>(perFile)) == 0.0f : index == 0;
    const int group = grouped ? static_cast<int>(std::trunc(static_cast<float>(index) / static_cast<float>(perFile))) : 0;

    if (imgRep.isNull()) raise("Err_FileCreateFailed");
    const QByteArray data = tiffRepresentation(imgRep, tiffCompressionFor(imgBpp, imgRep.height()));
    if (data.isEmpty()) raise("Err_FileCreateFailed");

    const bool toPath = isNewFile && !path.isEmpty();
    // A new file is built under its temporary name until its last page is in; it never
    // replaces anything. A part file is the writer's own and may.
    const QString target = toPath ? mFiles.beginOutputFile(path) : childImgPathForMultiTiff(index);
    if (target.isEmpty() || KD_Func::isDirectory(target)) raise("Err_FileCreateFailed");
    if (!writeReplacing(target, data)) {
        if (toPath) mFiles.discardOutputFile(path);
        raise("Err_FileCreateFailed");
    }
    // The page that ends its file (the last of its group, or the last of a free scan) makes
    // it complete; a job scan never knows its last page, and the output's start completes it.
    const bool endsFile = (grouped && (perFile == 1 || index % perFile == perFile - 1)) ||
                          (isLastIndex && !mRun.isExecuteScnState());

    const bool sizeOver = mPageWritten.pageFileWritten(index, target);
    if (ConvertII(QFile::encodeName(target).constData()) != kPelTiffOK)
        raise(sizeOver ? PelError::kMailSizeOver : "Err_FileCreateFailed");
    if (isNewFile) {
        if (toPath && endsFile && !mFiles.commitOutputFile(path)) raise("Err_FileCreateFailed");
        if (sizeOver) raise(PelError::kMailSizeOver);
        return true;
    }

    const QString finalPath = mFiles.writeFilePathAtIndex(group);
    // Pages are only ever added to a file still being built.
    const QString destination = finalPath.isEmpty() ? QString() : mFiles.pendingOutputPath(finalPath);
    if (!destination.isEmpty() && QFileInfo::exists(destination) && QFileInfo::exists(target)) {
        const int32_t rc = ConcatTiff(QFile::encodeName(destination).constData(), QFile::encodeName(target).constData());
        QFile::remove(target);
        if (rc != kPelTiffOK) raise(sizeOver ? PelError::kMailSizeOver : "Err_TIFFAddPage");
        if (endsFile && !mFiles.commitOutputFile(finalPath)) raise("Err_FileCreateFailed");
        if (sizeOver) raise(PelError::kMailSizeOver);
        return true;
    }
    raise(sizeOver ? PelError::kMailSizeOver : "Err_NotFoundFile");
}
