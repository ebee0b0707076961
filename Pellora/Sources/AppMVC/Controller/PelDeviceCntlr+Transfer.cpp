// The device controller's memory transfer: one thread per page pulls the page from the data
// source in strips, appends them to a raw page file "tmpImg_<n>" in the temporary page
// folder, draws a reduced preview as they arrive, and hands the page record with the
// preview and a 50 x 50 thumbnail to the workflow. Every data-source call runs on the main
// thread through a waited call; the thread never calls the Data Source Manager itself.
#include "PelDeviceCntlr.h"

#include <QPainter>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <new>
#include <unistd.h>
#include <thread>
#include <vector>

#include "FG_Zoom.h"
#include "Foundation/MainThread.h"
#include "KD_Message.h"
#include "PelBundleAccess.h"
#include "PelUtilsMethod.h"

namespace {

constexpr int kStatePagesBeingWritten = 103;
constexpr int kStateDone = 104;
constexpr int kStateFailed = 105;
constexpr int kFuncTypePrint = 2;

// mScnErr values of the thread's own failures.
constexpr int32_t kInternalNoMemory = -1;
constexpr int32_t kInternalDiskError = -2;
constexpr int32_t kInternalBadImageInfo = -3;

// TWAIN's length of a page whose end is known only when its last strip has arrived.
constexpr int32_t kLengthUnknown = -1;

// Preview box used when there is no main window to ask.
const QSizeF kFallbackPreviewBox(1000.0, 1000.0);
const QSizeF kThumbnailBox(50.0, 50.0);

QString localizedOrEmpty(const char* key) {
    const QString k = QString::fromLatin1(key);
    const QString text = PelBundleAccess::localizedString(k);
    return text == k ? QString() : text;
}

double resolution(const TW_FIX32& fix) { return fix.Whole + fix.Frac / 65536.0; }

// The preview bitmap for the page's pixel format; a null image when there is none.
QImage makePreviewBitmap(const TW_IMAGEINFO& info, int width, int height) {
    QImage image;
    if (info.BitsPerPixel == 1) {
        image = QImage(width, height, QImage::Format_Mono);
        // A set bit is white, as the data source delivers bi-level pages.
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    } else if (info.BitsPerPixel == 8) {
        image = QImage(width, height, QImage::Format_Grayscale8);
    } else if (info.BitsPerPixel == 16 && info.SamplesPerPixel == 1) {
        image = QImage(width, height, QImage::Format_Grayscale16);
    } else if (info.BitsPerPixel == 24 && info.SamplesPerPixel == 3) {
        image = QImage(width, height, QImage::Format_RGB888);
    } else if (info.BitsPerPixel == 32 && info.SamplesPerPixel == 4) {
        image = QImage(width, height, QImage::Format_RGBX8888);
    }
    if (!image.isNull()) image.fill(0);
    return image;
}

}  // namespace

// ---- Flags and sizes ---------------------------------------------------------------------------

void PelDeviceCntlr::setIsRunningMemXfer(bool running) {
    std::lock_guard<std::mutex> lock(mRunningMemXferLck);
    mIsRunningMemXfer.store(running);
}

void PelDeviceCntlr::setIsScanCancel(bool cancel) {
    std::lock_guard<std::mutex> lock(mScanCancelLck);
    mIsScanCancel.store(cancel);
    if (!cancel) mIsFinishMSGReset.store(false);
}

void PelDeviceCntlr::sizeForPreImg(int* width, int* height, QSizeF box) {
    if (!width || !height) return;
    if (!(*width > 0 && *height > 0 && box.width() > 0 && box.height() > 0)) return;
    const float fx = static_cast<float>(box.width()) / static_cast<float>(*width);
    const float fy = static_cast<float>(box.height()) / static_cast<float>(*height);
    const float factor = std::min(fx, fy);
    if (factor < 1.0f) {
        *width = static_cast<int>(static_cast<float>(*width) * factor);
        *height = static_cast<int>(factor * static_cast<float>(*height));
    }
}

// ---- Main-thread steps ---------------------------------------------------------------------------

void PelDeviceCntlr::onMainWaiting(const std::function<void()>& fn) {
    kd::MainThread::perform(fn, kd::PerformOptions{true, kd::RunLoopMode::Default, -1});
}

void PelDeviceCntlr::cancelNotice() {
    PelDeviceCntlrDelegate* workflow = delegate();
    if (workflow && workflow->isScnCancelOnMain()) workflow->scanCancelOnMainFromDeviveCntlr();
}

void PelDeviceCntlr::setAppStateNumOnMain(int state) {
    onMainWaiting([state] {
        if (PelDeviceCntlrDelegate* workflow = delegate()) workflow->setAppState(state);
    });
}

void PelDeviceCntlr::getImageInfoOnMain() {
    mScnErr = mTWAINHandler->messageDS(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &mImageInfo);
    cancelNotice();
}

void PelDeviceCntlr::getPendingXfersOnMain() {
    mScnErr = mTWAINHandler->messageDS(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &mPendingXfers);
    cancelNotice();
}

void PelDeviceCntlr::getSetupMemXferOnMain() {
    mScnErr = mTWAINHandler->messageDS(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &mSetupMemXfer);
    cancelNotice();
}

void PelDeviceCntlr::getImageMemXferOnMain() {
    mScnErr = mTWAINHandler->messageDS(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mImageMemXfer);
    cancelNotice();
}

void PelDeviceCntlr::endxferPendingXfersOnMain() {
    mScnErr = mTWAINHandler->messageDS(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &mPendingXfers);
    cancelNotice();
}

void PelDeviceCntlr::resetPendingXfersOnMain() {
    mTWAINHandler->messageDS(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &mPendingXfers);
    mScnErr = 0;
}

void PelDeviceCntlr::disableDSOnMain() {
    mTWAINHandler->disableDS(nullptr);
    mScnErr = 0;
}

void PelDeviceCntlr::closeDSOnMain() {
    mTWAINHandler->closeDS();
    mScnErr = 0;
}

// ---- Starting a page -------------------------------------------------------------------------------

void PelDeviceCntlr::xferReady() {
    mTWAINHandler->setDSState(KD_TWAINHandler::kStateTransferReady);
    // The previous page's thread may still need the main thread for its last waited calls,
    // so the main thread keeps running its event loop while it waits.
    if (isRunningMemXfer())
        kd::MainThread::runEventLoopUntil([this] { return !isRunningMemXfer(); }, -1.0, 0.005);
    if (mXferThread.joinable()) mXferThread.join();
    setIsRunningMemXfer(true);
    mXferThread = std::thread([this] { completeMemoryXfer(); });
}

// ---- The transfer thread ------------------------------------------------------------------------------

void PelDeviceCntlr::completeMemoryXfer() {
    const int32_t fileIndex = mTmpFileIndex++;
    const QString path = PelUtilsMethod::tmpImageFilePath(fileIndex);
    mImageInfo = {};
    mSetupMemXfer = {};
    mImageMemXfer = {};
    mPendingXfers = {};
    mUserInterface = {};

    bool fileCreated = false;
    bool lastStrip = false;
    bool cancelNoted = false;
    bool pageBroken = false;  // a strip that does not fit the buffer or the page
    bool handedOver = false;
    const char* failureKey = "Err_MemFullError";
    FILE* file = nullptr;

    auto noteCancel = [&] {
        cancelNoted = true;
        setAppStateNumOnMain(kStateFailed);
    };

    do {
        onMainWaiting([this] { getImageInfoOnMain(); });
        if (mScnErr != 0) break;
        const double xRes = resolution(mImageInfo.XResolution);
        const double yRes = resolution(mImageInfo.YResolution);
        // A page without a width (or with no rows to come) cannot be stored: it is refused
        // with its own message rather than taken for a lack of memory.
        if (mImageInfo.ImageWidth <= 0 || mImageInfo.BitsPerPixel <= 0 ||
            (mImageInfo.ImageLength <= 0 && mImageInfo.ImageLength != kLengthUnknown)) {
            mScnErr = kInternalBadImageInfo;
            failureKey = "Err_ImageSizeError";
            break;
        }

        onMainWaiting([this] { getPendingXfersOnMain(); });
        if (mScnErr != 0) break;
        onMainWaiting([this] { getSetupMemXferOnMain(); });
        if (mScnErr != 0) break;

        const int fd = PelUtilsMethod::createTmpImageFile(fileIndex);
        if (fd < 0) {
            // The page folder is missing or the name is taken: a disk problem, not memory.
            mScnErr = kInternalDiskError;
            failureKey = "Err_FileCreateFailed";
            break;
        }
        fileCreated = true;
        file = fdopen(fd, "wb");
        if (!file) ::close(fd);

        const int32_t width = mImageInfo.ImageWidth;
        // An unknown length grows with every strip; the page ends at the source's last strip.
        const bool lengthUnknown = mImageInfo.ImageLength == kLengthUnknown;
        int32_t length = mImageInfo.ImageLength;
        const int32_t bpp = mImageInfo.BitsPerPixel;
        const uint64_t rowBytes = (static_cast<uint64_t>(width) * bpp + 7) / 8;
        const uint32_t bufferSize = mSetupMemXfer.MaxBufSize;
        // A buffer that cannot hold one row would make the source deliver nothing, forever.
        std::unique_ptr<uint8_t[]> buffer;
        if (bufferSize >= rowBytes) buffer.reset(new (std::nothrow) uint8_t[bufferSize]);

        QSizeF displayBox = kFallbackPreviewBox, pixelBox = kFallbackPreviewBox;
        onMainWaiting([&] {
            if (PelDeviceCntlrDelegate* workflow = delegate()) {
                displayBox = workflow->previewSizeByMainWindow(false);
                pixelBox = workflow->previewSizeByMainWindow(true);
            }
        });
        int displayW = 0, displayH = 0, pixelW = 0, pixelH = 0;
        QImage bitmap;
        FG_Zoom zoom;
        int32_t outRow = 0;
        // The preview of a page `rows` long: its sizes, its bitmap and the resampler into it.
        auto openPreview = [&](int32_t rows) {
            displayW = pixelW = width;
            displayH = pixelH = rows;
            sizeForPreImg(&displayW, &displayH, displayBox);
            sizeForPreImg(&pixelW, &pixelH, pixelBox);
            bitmap = makePreviewBitmap(mImageInfo, pixelW, pixelH);
            outRow = 0;
            return !bitmap.isNull() && zoom.Open(pixelW, pixelH, width, rows, bpp, 2) == FG_Zoom::kOK;
        };
        auto drawRow = [&](const uint8_t* row) {
            int zrc = zoom.Send(row);
            while (zrc == FG_Zoom::kOK && zoom.readyLines() > 0 && outRow < pixelH)
                zrc = zoom.Read(bitmap.scanLine(outRow++));
        };
        if (!buffer || (!lengthUnknown && !openPreview(length))) {
            mScnErr = kInternalNoMemory;
            break;
        }
        if (!file) setIsScanCancel(true);

        mTWAINHandler->setDSState(KD_TWAINHandler::kStateTransferring);
        uint32_t rowsDone = 0;
        do {
            if (!cancelNoted && isScanCancel()) noteCancel();
            mImageMemXfer.Compression = TWON_DONTCARE16;
            mImageMemXfer.BytesPerRow = mImageMemXfer.Columns = mImageMemXfer.Rows = TWON_DONTCARE32;
            mImageMemXfer.XOffset = mImageMemXfer.YOffset = mImageMemXfer.BytesWritten = TWON_DONTCARE32;
            mImageMemXfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
            mImageMemXfer.Memory.Length = bufferSize;
            mImageMemXfer.Memory.TheMem = buffer.get();
            onMainWaiting([this] { getImageMemXferOnMain(); });
            const int32_t rc = mScnErr;
            lastStrip = rc == TWRC_XFERDONE;
            if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;  // failure, cancel, or a code TWAIN does not define

            // Only whole rows of this page, in order, inside the buffer, are written.
            const TW_IMAGEMEMXFER& strip = mImageMemXfer;
            const uint64_t stripBytes = static_cast<uint64_t>(strip.Rows) * rowBytes;
            const uint64_t rowsAfter = static_cast<uint64_t>(rowsDone) + strip.Rows;
            const bool fits = strip.BytesPerRow == rowBytes && strip.BytesWritten == stripBytes &&
                              strip.BytesWritten <= bufferSize && strip.YOffset == rowsDone &&
                              (lengthUnknown ? rowsAfter <= static_cast<uint64_t>(INT32_MAX)
                                             : rowsAfter <= static_cast<uint64_t>(length)) &&
                              (strip.Rows > 0 || lastStrip);
            const bool endsWrong = lastStrip && (lengthUnknown ? rowsAfter == 0 : rowsAfter != static_cast<uint64_t>(length));
            if (!fits || endsWrong) {
                pageBroken = true;
                break;
            }
            if (file && strip.BytesWritten > 0 &&
                std::fwrite(buffer.get(), 1, strip.BytesWritten, file) != strip.BytesWritten) {
                mScnErr = kInternalDiskError;
                failureKey = "Err_FileWriteFailed";
                break;
            }
            rowsDone += strip.Rows;
            if (!lengthUnknown)
                for (uint32_t k = 0; k < strip.Rows; ++k) drawRow(buffer.get() + static_cast<std::size_t>(k) * rowBytes);
        } while (mScnErr == TWRC_SUCCESS);
        buffer.reset();
        if (!lengthUnknown) zoom.Close();

        if (file) {
            if (std::fflush(file) != 0 && mScnErr == TWRC_XFERDONE) {
                mScnErr = kInternalDiskError;
                failureKey = "Err_FileWriteFailed";
            }
            std::fclose(file);
            file = nullptr;
        }
        if (!cancelNoted && isScanCancel()) noteCancel();

        const bool complete = lastStrip && !pageBroken && mScnErr == TWRC_XFERDONE && !cancelNoted;
        if (!complete) break;
        if (lengthUnknown) {
            // The page's length is known now: its preview is drawn from its file.
            length = static_cast<int32_t>(rowsDone);
            const QByteArray name = path.toLocal8Bit();
            FILE* page = std::fopen(name.constData(), "rb");
            std::vector<uint8_t> row(rowBytes);
            bool drawn = page != nullptr && openPreview(length);
            for (int32_t y = 0; drawn && y < length; ++y) {
                drawn = std::fread(row.data(), 1, row.size(), page) == row.size();
                if (drawn) drawRow(row.data());
            }
            if (page) std::fclose(page);
            zoom.Close();
            if (!drawn) {
                mScnErr = kInternalNoMemory;
                handedOver = false;
                break;
            }
        }

        PelDeviceCntlrDelegate* workflow = delegate();
        if (workflow) {
            PelScannedPage page;
            page.record = {
                {QStringLiteral("ImgInfo_NameKey"), QStringLiteral("tmpImg_%1").arg(fileIndex)},
                {QStringLiteral("ImgInfo_bppKey"), static_cast<int>(mImageInfo.BitsPerPixel)},
                {QStringLiteral("ImgInfo_WidthKey"), static_cast<int>(width)},
                {QStringLiteral("ImgInfo_HeightKey"), static_cast<int>(length)},
                {QStringLiteral("ImgInfo_XResKey"), xRes},
                {QStringLiteral("ImgInfo_YResKey"), yRes},
                {QStringLiteral("ImgInfo_RotateKey"), 0},
            };
            page.preview = bitmap;
            page.previewDisplaySize = QSize(displayW, displayH);
            const QSizeF thumbSize = PelUtilsMethod::resizeKeepRatio(QSizeF(pixelW, pixelH), kThumbnailBox);
            QImage thumbnail(thumbSize.toSize(), QImage::Format_RGB32);
            thumbnail.fill(Qt::white);
            {
                // An area-averaging reduction: a filtered draw samples only neighbouring
                // pixels, which turns the fine lines of a text page into coarse patterns.
                QPainter painter(&thumbnail);
                painter.drawImage(QPoint(0, 0), bitmap.scaled(thumbnail.size(), Qt::IgnoreAspectRatio,
                                                              Qt::SmoothTransformation));
            }
            page.thumbnail = thumbnail;
            kd::MainThread::performOnMainThread(
                [page] {
                    if (PelDeviceCntlrDelegate* w = delegate()) w->addImgInfo(page);
                },
                false, kd::RunLoopMode::Default);
            handedOver = true;
        }
        // Without a workflow the page stays in its file and the transfer goes on.
        onMainWaiting([this] { endxferPendingXfersOnMain(); });
        if (mScnErr != TWRC_SUCCESS) break;
        if (mPendingXfers.Count != 0) {
            waitForRoomForNextPage();
            kd::MainThread::performOnMainThread(
                [] {
                    if (PelDeviceCntlr* c = existingDeviceCntlr()) c->xferReady();
                },
                false, kd::RunLoopMode::Default);
        } else {
            terminateScan(true);
        }
        cancelNotice();
        setIsRunningMemXfer(false);
        return;
    } while (false);

    // The page failed, was cancelled, or the thread could not do its work.
    if (file) std::fclose(file);
    if (fileCreated && !handedOver && (!lastStrip || pageBroken || mScnErr != TWRC_XFERDONE)) {
        const QByteArray name = path.toLocal8Bit();
        ::unlink(name.constData());
    }
    const int32_t internal = mScnErr;
    if (internal == kInternalNoMemory || internal == kInternalDiskError || internal == kInternalBadImageInfo) {
        setIsScanCancel(true);
        onMainWaiting([failureKey] {
            if (PelDeviceCntlrDelegate* workflow = delegate()) workflow->setIsWriteFileCancel(true);
            KD_Message::performShowPanel(
                KD_Message::paramShowPanel("Error", failureKey, "OK", nullptr, nullptr, 2, 0, true));
            if (PelDeviceCntlrDelegate* workflow = delegate())
                workflow->setStateInfoStrForProcWinForPfm(
                    {QString(), localizedOrEmpty(failureKey)});
        });
    }
    if (fileCreated) onMainWaiting([this] { endxferPendingXfersOnMain(); });
    onMainWaiting([this] { resetPendingXfersOnMain(); });
    terminateScan(false);
    cancelNotice();
    setIsRunningMemXfer(false);
}

void PelDeviceCntlr::waitForRoomForNextPage() {
    // The pages handed over wait in memory for their writer. While the writing lags behind,
    // the next page is not asked for: the driver's read-ahead fills to its own limit and
    // stops the scanner, and memory stays flat however fast the scanner is. A cancel (the
    // user's, a failed writer's, the time-out's) ends the wait at once. The page just
    // handed over is counted: its hand-over ran on the main thread before the ENDXFER.
    for (;;) {
        PelDeviceCntlrDelegate* workflow = delegate();
        if (!workflow || isScanCancel() || workflow->hasRoomForNextPage()) break;
        mIsWaitingForRoom.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    mIsWaitingForRoom.store(false);
}

void PelDeviceCntlr::terminateScan(bool ok) {
    onMainWaiting([this, ok] { sendMSGReset(ok); });
    onMainWaiting([this] { disableDSOnMain(); });
    onMainWaiting([this] { closeDSOnMain(); });
    cancelNotice();
}

void PelDeviceCntlr::sendMSGReset(bool ok) {
    if (PelDeviceCntlrDelegate* workflow = delegate()) {
        int state = kStateFailed;
        if (ok) {
            if (workflow->curScanModeType() == 0 || workflow->curFuncTypeApp() == kFuncTypePrint)
                state = kStateDone;
            else
                state = workflow->isFinScanAndWritedFile(true, -1) ? kStateDone : kStatePagesBeingWritten;
        }
        setAppStateNumOnMain(state);
        mTWAINHandler->setDSState(KD_TWAINHandler::kStateEnabled);
    }
    setIsFinishMSGReset(true);
}
