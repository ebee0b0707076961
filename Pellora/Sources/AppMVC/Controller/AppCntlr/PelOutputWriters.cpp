// Output writing: every page of every output path passes through exeWriteImgFiles, which
// picks the folder and the name, dispatches to the PDF, TIFF or JPEG writer, records each
// new file and moves the state on. A failed page stops the output; in a job scan it also
// stops the scanner, keeps the pages written before it and, unless the mail limit was
// reached, removes the failing page's own file.
#include "PelOutputWriters.h"

#include "AppMainCntlr.h"
#include "PelJPEGWriter.h"
#include "PelPageImageReader.h"
#include "PelTIFFWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

#include "Foundation/Format.h"
#include "Foundation/MainThread.h"
#include "KD_Func.h"
#include "KD_Message.h"
#include "PelBundleAccess.h"
#include "KdFileSystem.h"
#include "PelError.h"
#include "PelUtilsMethod.h"
#include "kd/PartFiles.h"

// The last number checkFilePath gave to or read from a numbered file name. It is static, so the
// count is shared by all instances, and -1 means no number is remembered yet, in which case the
// next numbered path sets the starting point.
std::atomic<int> PelOutputWriters::sWriteFileNumber{-1};

namespace {
std::mutex sPageWriteGateLck;
std::function<void(int, bool)> sPageWriteGate;

// The gate is copied under its lock and called after the lock is released, so a gate that blocks,
// or that sets another gate, does not hold up setPageWriteGateForTesting. exeWriteImgFiles calls
// this with false just before a page goes to its writer and with true once that writer has
// succeeded.
void passPageWriteGate(int index, bool written) {
    std::function<void(int, bool)> gate;
    {
        std::lock_guard lock(sPageWriteGateLck);
        gate = sPageWriteGate;
    }
    if (gate) gate(index, written);
}
}  // namespace

namespace {

constexpr int kScanModeFree = 0;
constexpr int kScanModeJob = 1;
constexpr int kFuncSave = PelFuncSettingMdl::FuncSave;
constexpr int kFuncMail = PelFuncSettingMdl::FuncMail;
constexpr int kFuncPrint = PelFuncSettingMdl::FuncPrint;
constexpr int kFuncApplication = PelFuncSettingMdl::FuncApplication;
constexpr int kFuncPlugin = PelFuncSettingMdl::FuncPlugin;

// Printing is left out on purpose: exeWriteImgFiles returns at once for it and recognizeTextAhead
// does no work for it.
bool isWritingFunc(int funcType) {
    return funcType == kFuncSave || funcType == kFuncMail || funcType == kFuncApplication || funcType == kFuncPlugin;
}

// Something (a file, a folder, even a dangling link) is at the path.
bool somethingAt(const QString& path) {
    return KdFileSystem::entryKind(path) != KdFileSystem::EntryKind::Missing;
}

// Removes a regular file (or a link) at the path; never a folder.
void removeFileAt(const QString& path) {
    // For a symbolic link, unlink takes away the link itself and leaves its target alone.
    const auto kind = KdFileSystem::entryKind(path);
    if (kind == KdFileSystem::EntryKind::File || kind == KdFileSystem::EntryKind::SymbolicLink)
        ::unlink(QFile::encodeName(path).constData());
}

// Splits ".../name.ext" into ".../name" and ".ext" (no extension: empty).
void splitExtension(const QString& path, QString* base, QString* ext) {
    // The dot must lie beyond the first character of the file name, so dots in folder names and a
    // leading dot do not count: "/a.b/.cfg" has no extension, while "/a/x.tar.gz" splits into
    // "/a/x.tar" and ".gz".
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > slash + 1) {
        *base = path.left(dot);
        *ext = path.mid(dot);
    } else {
        *base = path;
        ext->clear();
    }
}

bool allDigits(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// The width is a minimum and nothing is cut off: 7 at width 3 gives "007", and 1000 at width 3
// gives "1000".
QString zeroPadded(qulonglong n, int width) {
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// The exception being handled as a PelError (copied), or none for anything else.
std::optional<PelError> currentPelError(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const PelError& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

// Builds a new PelError with the same name and details plus the count of what was saved before the
// failure. An error of another type comes back unchanged, since it has no details to add to.
std::exception_ptr withSavedFileCount(std::exception_ptr error, int count) {
    if (const auto e = currentPelError(error)) {
        QVariantMap info = e->userInfo();
        info.insert(QString::fromLatin1(PelError::kSavedFileCountKey), count);
        return std::make_exception_ptr(PelError(e->name(), info));
    }
    return error;
}

// A record is exactly three entries whose first converts to an integer. On failure *index is -1,
// but a negative number in a well-formed record still passes, so callers check the sign
// themselves.
bool validRecord(const QVariantList& param, int* index) {
    *index = -1;
    if (param.size() != 3) return false;
    bool ok = false;
    const int i = param.at(0).toInt(&ok);
    if (!ok) return false;
    *index = i;
    return true;
}

}  // namespace

// ---- Writing one page -------------------------------------------------------------------------

void PelOutputWriters::exeWriteImgFiles(int index, QImage& imgRep, int imgBpp, int imgW, int imgH, float imgXRes,
                                    float imgYRes, bool isLastIndex, const QString& /*remakePath*/,
                                    const std::optional<QVariantList>& /*param: shown as the page arrived*/) {
    const int funcType = mCntlr.curFuncTypeApp();
    const int fIndex = PelFuncSettingMdl::fIndexByFType(funcType);
    const std::shared_ptr<PelFuncSettingMdl> func = mCntlr.curFuncMdlApp();
    const int scanMode = mCntlr.curScanModeType();
    // Declared outside the try block because the cleanup below needs it. It stays empty for a page
    // that continues an already started file, and then nothing is recorded or removed for that
    // page.
    QString newPath;
    try {
        if (imgRep.isNull() || imgBpp == 0 || imgW == 0 || imgH == 0 || imgXRes == 0 || imgYRes == 0) return;
        if (!isWritingFunc(funcType)) return;
        if (!func) throw PelError(QStringLiteral("Err_UnknownError"));

        // Done before the image reaches a writer, as the size in points and the exact resolution
        // travel inside the image and are read back by imageRepSizeInPoints and
        // imageRepResolution.
        setImageRepSizeByResolution(imgRep, imgXRes, imgYRes);

        const int format = func->fileFormatType(fIndex);
        // Stays true for JPEG, where each page is a file of its own.
        bool isNewFile = true;
        if (format == PelFuncSettingMdl::FormatPDF || format == PelFuncSettingMdl::FormatTIFF) {
            const bool grouped = format == PelFuncSettingMdl::FormatPDF ? func->ff_MultiType_PDF(fIndex) != 0
                                                                         : func->ff_MultiType_TIFF(fIndex) != 0;
            const int perFile = format == PelFuncSettingMdl::FormatPDF ? func->multiPageNum_PDF(fIndex)
                                                                        : func->multiPageNum_TIFF(fIndex);
            // With grouping, a page starts a file when its index is a multiple of the pages per
            // file: with 3 per file, pages 0, 3 and 6 start files and the others continue them. A
            // count below 1 is taken as 1, which also avoids a division by zero. Without grouping,
            // page 0 starts the single file.
            isNewFile = grouped ? std::fmod(static_cast<float>(index), static_cast<float>(std::max(1, perFile))) == 0.0f
                                : index == 0;
        }

        const QString folder = outputFolderForFunc(funcType, func.get(), fIndex);
        // A job scan always takes its name from the file name settings, using the controller's
        // output time. A free scan does so only when the settings ask for it, and otherwise uses
        // the free name, where a missing name becomes an empty one and is refused below.
        const QString name = scanMode == kScanModeJob || func->isUseFNSetting(fIndex)
                                 ? func->imgFileName(fIndex, true, mCntlr.outputNameTime())
                                 : func->freeFileName(fIndex, true).value_or(QString());
        if (name.isEmpty() || folder.isEmpty() || !KD_Func::isDirectory(folder))
            throw PelError(QStringLiteral("Err_NotFoundFile"));
        // A name is one path component; anything else would write outside the folder.
        if (name.contains(QLatin1Char('/')) || name == QLatin1String("..") || name == QLatin1String("."))
            throw PelError(QStringLiteral("Err_MakeFileNameFailed"));

        const QString path = folder + QLatin1Char('/') + name;
        // Only a page that starts a file looks for a free name. Doing it for a continuing page
        // would move the remembered number on without a file to show for it.
        if (isNewFile) {
            newPath = checkFilePath(path, false);
            if (newPath.isEmpty()) throw PelError(QStringLiteral("Err_MakeFileNameFailed"));
        }

        passPageWriteGate(index, false);
        // The PDF writer tells recognising from writing itself.
        if (format != PelFuncSettingMdl::FormatPDF) setPageActivity(index, PageActivity::Writing);
        // An unknown format leaves this false and so ends in the same error as a writer that
        // reports failure.
        bool written = false;
        switch (format) {
        case PelFuncSettingMdl::FormatPDF:
            written = mCntlr.writeToPDF(imgRep, imgBpp, imgW, imgH, imgXRes, imgYRes, newPath, index, isLastIndex);
            break;
        case PelFuncSettingMdl::FormatTIFF:
            written = mTIFFWriter.writeToTIFF(imgRep, imgBpp, newPath, index, isLastIndex);
            break;
        case PelFuncSettingMdl::FormatJPEG:
            // JPEG holds no bi-level pages: a black-and-white page is written as 8-bit grey
            // (its colour table read, its resolution kept), so that no scanned page is lost.
            written = mJPEGWriter.writeToJPEG(imgRep.depth() == 1 ? imgRep.convertToFormat(QImage::Format_Grayscale8) : imgRep,
                                  newPath, index);
            break;
        default:
            break;
        }
        if (!written) throw PelError(QStringLiteral("Err_UnknownError"));
        passPageWriteGate(index, true);

        // The file goes on the list before the state moves on, so whatever the next state starts
        // finds it there. A multi-page file is listed once, at its first page.
        if (!newPath.isEmpty()) addWriteFilePath(newPath);
        // Pages of a running job scan arrive with isLastIndex false, since their number is not
        // known in advance. There the end is found by asking the controller whether the scan is
        // over and this page was the last one written.
        if (isLastIndex) {
            sendAppState();
        } else if (scanMode == kScanModeJob && funcType != kFuncPrint && mCntlr.isExecuteScnState() &&
                   mCntlr.isFinScanAndWritedFile(false, index)) {
            sendAppState();
        }
    } catch (...) {
        // Set first, so that job-scan writers still waiting for their turn give up instead of
        // writing pages after the failed one.
        mCntlr.setIsWriteFileCancel(true);
        if (scanMode == kScanModeJob && funcType != kFuncPrint && mCntlr.isExecuteScnState()) {
            const auto error = currentPelError(std::current_exception());
            const bool sizeOver = error && isMailSizeOver(*error);
            // The scanner is stopped and its end awaited before files are touched, so the cleanup
            // does not run beside a scan that is still delivering pages.
            mCntlr.cancelDriver(true);
            waitToFinishScan();
            if (sizeOver) {
                // The page that crossed the limit is kept (it was shown as it arrived); later pages
                // are dropped.
                if (!newPath.isEmpty() && somethingAt(newPath)) addWriteFilePath(newPath);
            } else if (!newPath.isEmpty()) {
                // The failing file may exist under its temporary name, its final name or on the
                // list of written files, so it is taken out of all three places.
                discardOutputFile(newPath);
                removeFileAt(newPath);
                std::lock_guard lock(mFilePathArrayLck);
                if (mWriteFilePathArray) mWriteFilePathArray->removeAll(newPath);
            }
        }
        // Reporting is left to readImgFiles and readImgFileForJobScn, which show the message and
        // set the error state.
        throw;
    }
}

// Reads the stored page, adapts its pixels to the output format and passes it to exeWriteImgFiles.
// Both the free-scan loop and the job-scan writers come through here. A page that cannot be read
// throws before any output file is chosen.
void PelOutputWriters::writeImageFileByIndex(int index, bool isLastIndex, const QString& remakePath,
                                         const std::optional<QVariantList>& param) {
    int bpp = 0, w = 0, h = 0, rot = 0;
    float xRes = 0, yRes = 0;
    QImage rep = mPageReader.imageRepByIndex(index, &bpp, &w, &h, &xRes, &yRes, &rot);
    if (rep.isNull()) throw PelError(QStringLiteral("Err_UnknownError"));
    const auto func = mCntlr.curFuncMdlApp();
    const int fIndex = PelFuncSettingMdl::fIndexByFType(mCntlr.curFuncTypeApp());
    const int format = func ? func->fileFormatType(fIndex) : PelFuncSettingMdl::FormatPDF;
    PelPageImageReader::reversalImageBW(rep, bpp, w, h, format);
    PelPageImageReader::conversionRGBToBGRImage(rep, bpp, w, h, format);
    exeWriteImgFiles(index, rep, bpp, w, h, xRes, yRes, isLastIndex, remakePath, param);
}

// ---- The writer threads -----------------------------------------------------------------------

void PelOutputWriters::readImgFiles() {
    // Index of the page being worked on, which equals the number of pages finished before it. If
    // the third page fails, it is 2.
    int written = 0;
    try {
        const QString folder = PelUtilsMethod::tmpImageFolderPath();
        if (folder.isEmpty() || !KD_Func::directoryFilesAtPath(folder)) throw PelError(QStringLiteral("Err_NotFoundFile"));
        const unsigned count = mCntlr.countOfImgInfoDict();
        // Pages are handed to the text recognition a core's worth ahead of the one written.
        const unsigned ahead = std::max(1u, std::thread::hardware_concurrency());
        unsigned handed = 0;
        for (unsigned i = 0; i < count; ++i) {
            written = static_cast<int>(i);
            // handed only moves forward, so no page is submitted twice. With 4 cores the first
            // round hands over pages 0 to 4, and each later round adds one more until the pages
            // run out.
            for (; handed < count && handed <= i + ahead; ++handed) recognizeTextAhead(static_cast<int>(handed));
            writeImageFileByIndex(static_cast<int>(i), i + 1 == count, QString(), std::nullopt);
        }
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        // The count is added only when something was written before the failure, and not for mail.
        if (written > 0 && mCntlr.curFuncTypeApp() != kFuncMail) error = withSavedFileCount(error, written);
        // The call waits for the panel, so the user has answered the message before the error
        // state is set.
        mCntlr.performOnMainWaiting([error] { KD_Message::showErrorPanel(error); });
        sendAppStateByErr();
    }
}

// Packs the three values into the record form that validRecord accepts. Only the index decides
// what is written, as the page itself is read again from storage.
void PelOutputWriters::readImgFileForJobScn(int index, const QImage& preview, const QImage& thumbnail) {
    readImgFileForJobScn(QVariantList{index, preview, thumbnail});
}

// Counts pages handed over but not yet picked by a writer. The page being written has already left
// the list.
int PelOutputWriters::pendingJobScnPageCount() const {
    std::lock_guard lock(mJobScnPendingLck);
    return static_cast<int>(mJobScnPending.size());
}

void PelOutputWriters::readImgFileForJobScn(const QVariantList& handedOver) {
    // The scan run counts this writer in before the thread starts and out after it ends.
    int key = -1;
    validRecord(handedOver, &key);
    {
        std::lock_guard lock(mJobScnPendingLck);
        // A malformed record is queued too, under key -1. It sorts before the real pages, so it is
        // taken first and reported as an error rather than lost.
        mJobScnPending.emplace_back(key, handedOver);
    }
    // The page's text is recognised while earlier pages are written, not after them.
    if (key >= 0 && !mCntlr.isWriteFileCancel()) recognizeTextAhead(key);
    // One writer at a time goes past this point. The page it then takes is the lowest one waiting,
    // which need not be the page this thread was started with.
    std::lock_guard writeLock(mReadWriteFileLck);
    QVariantList param;
    {
        // The writer of an earlier page may not have put it on the list yet (its thread
        // started later): the lowest page is taken only once every writer alive has put its
        // own there, so that pages enter a multi-page file in page order.
        std::unique_lock lock(mJobScnPendingLck);
        // If page 5's thread gets here before page 4's has queued its page, two writers are
        // counted but one page is pending, so 1 + 0 < 2 and it waits. The lock is opened while
        // sleeping because the late writer needs it to add its page. A controller that is shutting
        // down ends the wait.
        while (int(mJobScnPending.size()) + mJobScnWritersPast < mCntlr.readImgFileForJobScnCount() &&
               !mCntlr.isStoppingWorkThreads()) {
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            lock.lock();
        }
        // The list cannot be empty here: each writer adds one record before it takes one.
        const auto lowest = std::min_element(mJobScnPending.begin(), mJobScnPending.end(),
                                             [](const auto& a, const auto& b) { return a.first < b.first; });
        param = lowest->second;
        mJobScnPending.erase(lowest);
        ++mJobScnWritersPast;
    }
    // Takes the count back on every way out, including the early return after a cancel. Being
    // declared after writeLock, it is destroyed before that lock opens, so the next writer sees
    // the corrected count.
    struct Past {
        PelOutputWriters& writers;
        ~Past()
        {
            std::lock_guard lock(writers.mJobScnPendingLck);
            --writers.mJobScnWritersPast;
        }
    } past{*this};
    int index = -1;
    const bool valid = validRecord(param, &index);
    try {
        // A cancelled writer leaves quietly: its page is already off the list, and the writer
        // whose page failed does the reporting.
        if (mCntlr.isWriteFileCancel()) return;
        if (!valid || index < 0) throw PelError(QStringLiteral("Err_UnknownError"));
        writeImageFileByIndex(index, false, QString(), param);
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        // Repeated here although exeWriteImgFiles may have done it, because a page that fails
        // while being read, or a bad record, never reaches that cleanup.
        mCntlr.setIsWriteFileCancel(true);
        mCntlr.cancelDriver(true);
        if (index >= 0) {
            waitToFinishScan();
            const auto pelError = currentPelError(error);
            const bool sizeOver = pelError && isMailSizeOver(*pelError);
            // The value is the last page to keep. If page 3 crossed the mail limit, pages 0 to 3
            // stay. If page 3 failed for another reason, pages 0 to 2 stay, and a failure at page
            // 0 gives -1, which keeps none.
            mCntlr.setSizeOverIndex(sizeOver ? index : index - 1);
            mCntlr.removeImgInfoByIndexOver();
        }
        // Once the application is back at its top state, neither a message nor an error state is
        // posted for the abandoned job.
        if (!mCntlr.isMainTopState()) {
            if (index > 0) error = withSavedFileCount(error, index);
            mCntlr.performOnMainWaiting([error] { KD_Message::showErrorPanel(error); });
            sendAppStateByErr();
        }
    }
}

// ---- Text recognition ahead and progress -------------------------------------------------------

void PelOutputWriters::recognizeTextAhead(int index) {
    // Works ahead for PDF output with text recognition turned on and returns at once for anything
    // else. Failures are swallowed because the writer reads the same page later, and a page that
    // is really unreadable is reported there.
    try {
        const auto func = mCntlr.curFuncMdlApp();
        const int fIndex = PelFuncSettingMdl::fIndexByFType(mCntlr.curFuncTypeApp());
        if (!func || !isWritingFunc(mCntlr.curFuncTypeApp()) || func->fileFormatType(fIndex) != PelFuncSettingMdl::FormatPDF ||
            !func->isAddOCR(fIndex))
            return;
        int bpp = 0, w = 0, h = 0, rot = 0;
        float xRes = 0, yRes = 0;
        // The page as the writer will read it, so that the words found fit the page written.
        QImage rep = mPageReader.imageRepByIndex(index, &bpp, &w, &h, &xRes, &yRes, &rot);
        if (rep.isNull()) return;
        PelPageImageReader::reversalImageBW(rep, bpp, w, h, PelFuncSettingMdl::FormatPDF);
        PelPageImageReader::conversionRGBToBGRImage(rep, bpp, w, h, PelFuncSettingMdl::FormatPDF);
        mCntlr.recognizePDFTextAhead(rep, bpp, w, h, xRes, yRes);
    } catch (...) {
    }
}

void PelOutputWriters::setPageWriteGateForTesting(std::function<void(int, bool)> gate) {
    std::lock_guard lock(sPageWriteGateLck);
    sPageWriteGate = std::move(gate);
}

void PelOutputWriters::setPageActivity(int index, PageActivity activity) {
    {
        // The lock covers only the two fields. publishPageProgress takes the same lock itself, so
        // it has to be called after this block.
        std::lock_guard lock(mPageProgressLck);
        mProgressIndex = index;
        mProgressActivity = activity;
    }
    publishPageProgress();
}

void PelOutputWriters::refreshPageProgress() {
    {
        std::lock_guard lock(mPageProgressLck);
        // A page being recognised or written keeps its line. Only an idle display switches to the
        // scanning text.
        if (mProgressActivity == PageActivity::None) mProgressActivity = PageActivity::Scanning;
    }
    publishPageProgress();
}

QString PelOutputWriters::pageProgressText() const {
    std::lock_guard lock(mPageProgressLck);
    return mProgressText;
}

void PelOutputWriters::publishPageProgress() {
    QString text;
    {
        std::lock_guard lock(mPageProgressLck);
        const int count = static_cast<int>(mCntlr.countOfImgInfoDict());
        // Indexes start at 0 and the text at 1. The total shown is at least the page number, so
        // page 3 with a count still at 2 reads as 3 of 3.
        const int page = mProgressIndex + 1;
        auto localized = [](const char* key) { return PelBundleAccess::localizedString(QString::fromLatin1(key)); };
        switch (mProgressActivity) {
        case PageActivity::None: break;
        case PageActivity::Scanning: text = kd::formatString(localized("ProgInfo_Scanned"), {count}); break;
        case PageActivity::Recognising:
            text = kd::formatString(localized("ProgInfo_Recognising"), {page, std::max(page, count)});
            break;
        case PageActivity::Writing:
            text = kd::formatString(localized("ProgInfo_Writing"), {page, std::max(page, count)});
            break;
        }
        // Nothing is redrawn for a line that did not change.
        if (text == mProgressText) return;
        mProgressText = text;
    }
    // In order with the state changes the writers post after it.
    std::weak_ptr<AppMainCntlrUI> window = mUI;
    kd::MainThread::perform(
        [window, text] {
            // Only a weak reference travels with the posted call, so a window closed in the
            // meantime is skipped and not kept alive.
            if (auto ui = window.lock()) ui->setProgressInfoForProcWin(text);
        },
        kd::PerformOptions{false, kd::RunLoopMode::Default, -1});
}

// ---- Next state ---------------------------------------------------------------------------------

void PelOutputWriters::sendAppState() {
    // Free scans go straight to hand-over, or to done when saving. Other modes pass here twice:
    // while scanning they wait for the scan to end, and from the confirm state on they choose
    // between renaming, hand-over and done.
    const int scanMode = mCntlr.curScanModeType();
    const int funcType = mCntlr.curFuncTypeApp();
    int next = 0;
    if (scanMode != kScanModeFree) {
        const int state = mCntlr.appState();
        if (state >= AppMainCntlr::kStateConfirm) {
            if (mCntlr.isCurConfirmOutput() || mCntlr.isErrInFinalOutput()) next = AppMainCntlr::kStateRenameAndMove;
            else next = funcType != kFuncSave ? AppMainCntlr::kStateHandOver : AppMainCntlr::kStateDone;
        } else {
            waitToFinishScan();
            // The state is read again because it may have changed during the wait. Anything beyond
            // the writing state, such as a failed scan, is kept and not overwritten with a normal
            // finish.
            const int now = mCntlr.appState();
            next = now <= AppMainCntlr::kStateWriting ? AppMainCntlr::kStateScanFinished : now;
        }
    } else {
        next = funcType != kFuncSave ? AppMainCntlr::kStateHandOver : AppMainCntlr::kStateDone;
    }
    mCntlr.setAppStateNum(next);
}

void PelOutputWriters::sendAppStateByErr() {
    // A job scan that fails while still in its scanning states is marked as a failed scan.
    // Failures at any later state, and those of other modes, count as failed output.
    const bool jobScanInScan = mCntlr.curScanModeType() == kScanModeJob && mCntlr.appState() <= AppMainCntlr::kStateScanFailed;
    mCntlr.setAppStateNum(jobScanInScan ? AppMainCntlr::kStateScanFailed : AppMainCntlr::kStateOutputFailed);
}

void PelOutputWriters::waitToFinishScan() {
    // A controller that is going away stops waiting: the scan may never report its end.
    while (!mCntlr.isFinishScan() && !mCntlr.isStoppingWorkThreads()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

bool PelOutputWriters::isMailSizeOver(const std::exception& error) {
    // The pointer form of the cast gives null for other exception types, so the function can be
    // asked about any exception without throwing.
    const auto* e = dynamic_cast<const PelError*>(&error);
    return e && e->name() == QLatin1String(PelError::kMailSizeOver);
}

// ---- Folders, sizes and new files ---------------------------------------------------------------

QString PelOutputWriters::outputFolderForFunc(int funcType, const PelFuncSettingMdl* func, int fIndex) {
    // A work folder that is empty or is not a directory is replaced by the pictures folder.
    auto workFolder = [](const QString& folder) {
        return !folder.isEmpty() && KD_Func::isDirectory(folder) ? folder : KD_Func::defaultPictureFolder();
    };
    if (funcType == kFuncMail) return workFolder(PelUtilsMethod::createAndMailFolderPath());
    if (funcType != kFuncSave && funcType != kFuncApplication && funcType != kFuncPlugin) return QString();
    // A plug-in job that does not leave its files behind writes to the plug-in work folder. One
    // that keeps them falls through to the user's chosen save place, like a normal save.
    if (funcType == kFuncPlugin && func && !func->isLeaveFile())
        return workFolder(PelUtilsMethod::createAndSendPluginFolderPath(false));
    if (!func) return QString();
    switch (func->saveType(fIndex)) {
    case PelFuncSettingMdl::SavePictures: return KD_Func::defaultPictureFolder();
    case PelFuncSettingMdl::SaveDocuments: return KD_Func::defaultDocumentFolder();
    case PelFuncSettingMdl::SaveDesktop: return KD_Func::defaultDesktopPath();
    default: return func->fileSavePath(fIndex).value_or(QString());
    }
}

void PelOutputWriters::setImageRepSizeByResolution(QImage& imgRep, float xRes, float yRes) {
    if (imgRep.isNull() || xRes <= 0 || yRes <= 0) return;
    // There are 72 points to an inch: 2480 pixels at 300 dpi give 2480 / (300 / 72) = 595.2
    // points.
    const double w = static_cast<double>(imgRep.width()) / (static_cast<double>(xRes) / 72.0);
    const double h = static_cast<double>(imgRep.height()) / (static_cast<double>(yRes) / 72.0);
    const float wPt = static_cast<float>(w), hPt = static_cast<float>(h);
    imgRep.setText(QString::fromLatin1(kImageRepPointSizeKey),
                   QStringLiteral("%1 %2").arg(static_cast<double>(wPt), 0, 'g', 9).arg(static_cast<double>(hPt), 0, 'g', 9));
    // QImage itself stores whole dots per metre, so 300 dpi becomes 11811 and reads back as
    // slightly less than 300. The text keeps the value as given, and nine significant digits are
    // enough to restore a float exactly.
    imgRep.setText(QString::fromLatin1(kImageRepResolutionKey),
                   QStringLiteral("%1 %2").arg(static_cast<double>(xRes), 0, 'g', 9).arg(static_cast<double>(yRes), 0, 'g', 9));
    imgRep.setDotsPerMeterX(static_cast<int>(std::lround(xRes / 0.0254)));
    imgRep.setDotsPerMeterY(static_cast<int>(std::lround(yRes / 0.0254)));
}

// An image that never went through setImageRepSizeByResolution has no such text and gives an
// invalid size.
QSizeF PelOutputWriters::imageRepSizeInPoints(const QImage& imgRep) {
    const QStringList parts = imgRep.text(QString::fromLatin1(kImageRepPointSizeKey)).split(QLatin1Char(' '));
    if (parts.size() != 2) return {};
    return {parts[0].toDouble(), parts[1].toDouble()};
}

// Gives both values or none: on failure the outputs are left untouched. Either pointer may be null
// when the caller does not need that value.
bool PelOutputWriters::imageRepResolution(const QImage& imgRep, double* xRes, double* yRes) {
    const QStringList parts = imgRep.text(QString::fromLatin1(kImageRepResolutionKey)).split(QLatin1Char(' '));
    bool okX = false, okY = false;
    const double x = parts.size() == 2 ? parts[0].toDouble(&okX) : 0;
    const double y = parts.size() == 2 ? parts[1].toDouble(&okY) : 0;
    if (!okX || !okY || x <= 0 || y <= 0) return false;
    if (xRes) *xRes = x;
    if (yRes) *yRes = y;
    return true;
}

namespace {

// Creates a temporary file beside `path` exclusively: its descriptor, and its path in
// *temporary; -1 when none can be made. The first time in a process that a folder gets one,
// the part files that killed runs left there are cleared.
int createTemporaryBeside(const QString& path, QString* temporary) {
    kd::clearStalePartFilesOnce(QFile::encodeName(QFileInfo(path).absolutePath()).toStdString());
    std::string part;
    // The part file lies in the target's own folder, so the later rename stays within one file
    // system and does not turn into a copy.
    const int fd = kd::createPartFile(QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString(), O_WRONLY,
                                      0666, &part);
    if (fd >= 0) *temporary = QFile::decodeName(QByteArray::fromStdString(part));
    return fd;
}

}  // namespace

// Writes the data under a temporary name and gives it the real name only when it is complete, so a
// reader never finds a half-written file at the path. Empty data is refused, and an existing file
// at the path makes the call fail instead of being replaced.
bool PelOutputWriters::writeDataToNewFile(const QString& path, const QByteArray& data) {
    if (path.isEmpty() || data.isEmpty()) return false;
    QString temporary;
    const int fd = createTemporaryBeside(path, &temporary);
    if (fd < 0) return false;
    const char* p = data.constData();
    qsizetype left = data.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        // An interrupted write is simply tried again. A write may also take only part of the data,
        // so the loop carries on from where it stopped.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= n;
    }
    // The call stands before "&& ok" here and in the next line so that it runs even after a failed
    // write. The other way round, the descriptor would stay open. Syncing before the rename keeps
    // the final name from pointing at data that has not reached the disk.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    const QByteArray from = QFile::encodeName(temporary), to = QFile::encodeName(path);
    if (ok) ok = KdFileSystem::renameNoReplace(from.constData(), to.constData()) == 0;
    if (!ok) ::unlink(from.constData());
    return ok;
}

// ---- Output files being built -------------------------------------------------------------------

QString PelOutputWriters::beginOutputFile(const QString& finalPath) {
    if (finalPath.isEmpty() || somethingAt(finalPath)) return QString();
    QString temporary;
    const int fd = createTemporaryBeside(finalPath, &temporary);
    if (fd < 0) return QString();
    ::close(fd);
    std::lock_guard lock(mFilePathArrayLck);
    // The look at the disk above ran without the lock, and an unfinished output is not visible
    // under its final name. This check stops two outputs from claiming the same name, and the
    // second one's temporary file is removed.
    if (mPendingOutputFiles.count(finalPath)) {
        ::unlink(QFile::encodeName(temporary).constData());
        return QString();
    }
    mPendingOutputFiles[finalPath] = temporary;
    return temporary;
}

QString PelOutputWriters::pendingOutputPath(const QString& finalPath) const {
    std::lock_guard lock(mFilePathArrayLck);
    const auto it = mPendingOutputFiles.find(finalPath);
    return it == mPendingOutputFiles.end() ? QString() : it->second;
}

// The caller must hold mFilePathArrayLck. The entry is dropped whether or not the rename worked,
// which is what lets the loops in commitPendingOutputFiles and releaseWriteFilePathArray come to
// an end.
bool PelOutputWriters::commitOutputFileLocked(const QString& finalPath) {
    const auto it = mPendingOutputFiles.find(finalPath);
    if (it == mPendingOutputFiles.end()) return false;
    // Both names are copied before the entry is erased. Those loops pass the map's own key as
    // finalPath, so it must not be used after the erase.
    const QByteArray from = QFile::encodeName(it->second), to = QFile::encodeName(finalPath);
    // Opened only to flush the contents to disk before the rename. A symbolic link at the
    // temporary name is not followed, and if the open fails the rename is still tried.
    const int fd = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    const bool renamed = KdFileSystem::renameNoReplace(from.constData(), to.constData()) == 0;
    // A file that appeared at the name meanwhile is kept, and so is the whole output under its
    // temporary name.
    mPendingOutputFiles.erase(it);
    return renamed;
}

bool PelOutputWriters::commitOutputFile(const QString& finalPath) {
    std::lock_guard lock(mFilePathArrayLck);
    return commitOutputFileLocked(finalPath);
}

void PelOutputWriters::discardOutputFile(const QString& finalPath) {
    std::lock_guard lock(mFilePathArrayLck);
    const auto it = mPendingOutputFiles.find(finalPath);
    if (it == mPendingOutputFiles.end()) return;
    ::unlink(QFile::encodeName(it->second).constData());
    mPendingOutputFiles.erase(it);
}

void PelOutputWriters::commitPendingOutputFiles() {
    std::lock_guard lock(mFilePathArrayLck);
    while (!mPendingOutputFiles.empty()) commitOutputFileLocked(mPendingOutputFiles.begin()->first);
}

// ---- The list of written files ------------------------------------------------------------------

void PelOutputWriters::initWriteFilePathArray() {
    {
        std::lock_guard lock(mFilePathArrayLck);
        // An existing list is kept, so a second call does not lose files already recorded. Without
        // a list addWriteFilePath drops its path, so this has to run before the first page is
        // written.
        if (!mWriteFilePathArray) mWriteFilePathArray = QStringList();
    }
    sWriteFileNumber.store(-1);
}

// Ends the output's bookkeeping. With deleteFiles, both unfinished and listed files are removed,
// and the commit loop then finds nothing left to do. Otherwise unfinished files get their final
// names. Afterwards there is no list, and later paths are ignored until a new one is set up.
void PelOutputWriters::releaseWriteFilePathArray(bool deleteFiles) {
    std::lock_guard lock(mFilePathArrayLck);
    if (deleteFiles) {
        for (const auto& [finalPath, temporary] : mPendingOutputFiles) ::unlink(QFile::encodeName(temporary).constData());
        mPendingOutputFiles.clear();
        removeWriteFilesOfArray();
    }
    // Files kept are kept whole.
    while (!mPendingOutputFiles.empty()) commitOutputFileLocked(mPendingOutputFiles.begin()->first);
    mWriteFilePathArray.reset();
}

// Takes no lock itself, because releaseWriteFilePathArray calls it while holding
// mFilePathArrayLck. The paths stay on the list.
void PelOutputWriters::removeWriteFilesOfArray() {
    if (!mWriteFilePathArray) return;
    for (const QString& path : *mWriteFilePathArray) removeFileAt(path);
}

void PelOutputWriters::addWriteFilePath(const QString& path) {
    std::lock_guard lock(mFilePathArrayLck);
    if (path.isEmpty() || !mWriteFilePathArray) return;
    mWriteFilePathArray->append(path);
}

void PelOutputWriters::setWriteFilePathArray(const std::optional<QStringList>& paths) {
    std::lock_guard lock(mFilePathArrayLck);
    mWriteFilePathArray = paths;
}

QString PelOutputWriters::writeFilePathAtIndex(int index) const {
    std::lock_guard lock(mFilePathArrayLck);
    if (!mWriteFilePathArray || index < 0 || index >= mWriteFilePathArray->size()) return QString();
    return mWriteFilePathArray->at(index);
}

// Each string is rebuilt from its characters, so the copy shares no storage with the list. No list
// and an empty list remain different results.
std::optional<QStringList> PelOutputWriters::cpyWriteFilePathArray() const {
    std::lock_guard lock(mFilePathArrayLck);
    if (!mWriteFilePathArray) return std::nullopt;
    QStringList copy;
    for (const QString& path : *mWriteFilePathArray) copy.append(QString(path.constData(), path.size()));
    return copy;
}

// Gives the names without folder and extension, in list order: "/a/Scan_001.pdf" becomes
// "Scan_001".
std::optional<QStringList> PelOutputWriters::cpyWriteFileNameArray() const {
    const auto paths = cpyWriteFilePathArray();
    if (!paths) return std::nullopt;
    QStringList names;
    for (const QString& path : *paths) {
        QString base, ext;
        splitExtension(QFileInfo(path).fileName(), &base, &ext);
        names.append(base);
    }
    return names;
}

// Files that no longer exist are skipped, so positions here may not match those in the list of
// written files.
QList<QUrl> PelOutputWriters::filePathUrls() const {
    QList<QUrl> urls;
    if (const auto paths = cpyWriteFilePathArray())
        for (const QString& path : *paths)
            if (QFileInfo::exists(path)) urls.append(QUrl::fromLocalFile(path));
    return urls;
}

void PelOutputWriters::setTmpWriteFileNameArray(const std::optional<QStringList>& names) {
    std::lock_guard lock(mFilePathArrayLck);
    mTmpWriteFileNameArray = names;
}

std::optional<QStringList> PelOutputWriters::tmpWriteFileNameArray() const {
    std::lock_guard lock(mFilePathArrayLck);
    return mTmpWriteFileNameArray;
}

void PelOutputWriters::setTmpWriteFileNameAtIndex(int index, const QString& name) {
    std::lock_guard lock(mFilePathArrayLck);
    if (mTmpWriteFileNameArray && index >= 0 && index < mTmpWriteFileNameArray->size())
        (*mTmpWriteFileNameArray)[index] = name;
}

// Both lists are read under one lock so that they belong together. A list that is not set leaves
// the caller's variable as it was.
void PelOutputWriters::writtenFilesAndEditedNames(QStringList* written, QStringList* editedNames) const {
    std::lock_guard lock(mFilePathArrayLck);
    if (mTmpWriteFileNameArray) *editedNames = *mTmpWriteFileNameArray;
    if (mWriteFilePathArray) *written = *mWriteFilePathArray;
}

void PelOutputWriters::setWrittenFilesAndEditedNames(const QStringList& written, const QStringList& editedNames) {
    std::lock_guard lock(mFilePathArrayLck);
    mWriteFilePathArray = written;
    mTmpWriteFileNameArray = editedNames;
}

// ---- Names ----------------------------------------------------------------------------------------

QString PelOutputWriters::currentPartFileName() const {
    const auto func = mCntlr.curFuncMdlApp();
    if (!func) return QString();
    const int fIndex = PelFuncSettingMdl::fIndexByFType(mCntlr.curFuncTypeApp());
    return PelUtilsMethod::deleteSpaceHeadAndTail(func->partFileName(fIndex)).value_or(QString());
}

// Finds a name that is free both on disk and among the outputs being built, or returns an empty
// string when no name can be formed or the attempts run out. It must not be called with
// mFilePathArrayLck held, because pendingOutputPath takes that lock.
QString PelOutputWriters::checkFilePath(const QString& path, bool isRenameMove) {
    if (path.isEmpty()) return QString();
    const auto func = mCntlr.curFuncMdlApp();
    const int fIndex = PelFuncSettingMdl::fIndexByFType(mCntlr.curFuncTypeApp());
    // Running numbers apply when a new file is written and the file name settings are in use. A
    // rename or move only steps aside from names that are taken.
    const bool numbered = !isRenameMove && func && func->isAddNumber(fIndex) &&
                          (mCntlr.curScanModeType() == kScanModeJob || func->isUseFNSetting(fIndex));
    QString candidate = path;
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        if (numbered) {
            const int memory = sWriteFileNumber.load();
            // With "Scan_001" offered for two files in a row, the first call remembers 1 and keeps
            // the name. The second finds 1 <= 1, so it changes the name to "Scan_002" and
            // remembers 2. This keeps numbers rising even if the first file has been moved away
            // since.
            if (memory < 0) {
                sWriteFileNumber.store(numberInPath(candidate));
            } else if (numberInPath(candidate) <= memory) {
                candidate = changeNumInPath(candidate, memory + 1);
                sWriteFileNumber.store(numberInPath(candidate));
            }
        }
        // An output being built has nothing at its final path yet, so the disk alone would show
        // its name as free.
        if (!somethingAt(candidate) && pendingOutputPath(candidate).isEmpty()) return candidate;
        candidate = checkPathAndAddNumStrForPath(candidate, isAddedNumInString(QFileInfo(candidate).fileName()));
        if (candidate.isEmpty()) return QString();
    }
    return QString();
}

// Turns a taken name into the next one to try: "Scan.pdf" becomes "Scan_001.pdf" and
// "Scan_009.pdf" becomes "Scan_010.pdf". The digit count is a minimum, so "Scan_999.pdf" goes on
// to "Scan_1000.pdf". More than 18 digits or a missing folder gives an empty result.
QString PelOutputWriters::checkPathAndAddNumStrForPath(const QString& path, bool isAddedNum) const {
    if (path.isEmpty() || !KD_Func::isDirectory(QFileInfo(path).absolutePath())) return QString();
    QString base, ext;
    splitExtension(path, &base, &ext);
    if (!isAddedNum) return base + QStringLiteral("_001") + ext;
    const int slash = base.lastIndexOf(QLatin1Char('/'));
    const int underscore = base.lastIndexOf(QLatin1Char('_'));
    // An underscore in a folder name must not be taken for the one before the number.
    if (underscore <= slash) return base + QStringLiteral("_001") + ext;
    const QString digits = base.mid(underscore + 1);
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok);
    // Beyond what fits, no further name can be formed.
    if (!ok || !allDigits(digits) || digits.size() > 18) return QString();
    return base.left(underscore) + QLatin1Char('_') + zeroPadded(value + 1, static_cast<int>(digits.size())) + ext;
}

// True when the name ends in an underscore and digits only, so "Scan_012" counts and "Scan_12b"
// does not. The number is looked for in what deleteString leaves after the part name is passed to
// it.
bool PelOutputWriters::isAddedNumInString(const QString& fileName) const {
    QString base, ext;
    splitExtension(fileName, &base, &ext);
    const QString part = currentPartFileName();
    if (!part.isEmpty()) {
        const auto without = PelUtilsMethod::deleteString(part, base);
        if (!without) return false;
        base = *without;
    }
    const int underscore = base.lastIndexOf(QLatin1Char('_'));
    return underscore >= 0 && allDigits(base.mid(underscore + 1));
}

// Returns -1 when the folder or the underscore is missing, or when nothing follows the underscore.
// Reading stops at the first character that is not a digit, so "Scan_012b" gives 12 and "Scan_abc"
// gives 0.
int PelOutputWriters::numberInPath(const QString& path) const {
    if (path.isEmpty() || !KD_Func::isDirectory(QFileInfo(path).absolutePath())) return -1;
    QString base, ext;
    splitExtension(QFileInfo(path).fileName(), &base, &ext);
    const QString part = currentPartFileName();
    if (!part.isEmpty()) {
        const auto without = PelUtilsMethod::deleteString(part, base);
        if (!without) return -1;
        base = *without;
    }
    const int underscore = base.lastIndexOf(QLatin1Char('_'));
    if (underscore < 0 || underscore + 1 >= base.size()) return -1;
    // The leading digits' value, as a plain integer read of the text gives it.
    const QString tail = base.mid(underscore + 1);
    qlonglong value = 0;
    for (QChar c : tail) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        value = value * 10 + (c.unicode() - '0');
        // Checked after every digit, so a long run of digits ends at the largest int before the
        // 64-bit value can overflow.
        if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}

// Replaces everything after the last underscore of the file name and keeps its width:
// "Scan_007.pdf" with 12 becomes "Scan_012.pdf". A name without such an underscore, or a negative
// number, leaves the path unchanged.
QString PelOutputWriters::changeNumInPath(const QString& path, int num) {
    QString base, ext;
    splitExtension(path, &base, &ext);
    const int slash = base.lastIndexOf(QLatin1Char('/'));
    const int underscore = base.lastIndexOf(QLatin1Char('_'));
    if (underscore <= slash || underscore + 1 >= base.size() || num < 0) return path;
    const int width = static_cast<int>(base.size() - underscore - 1);
    return base.left(underscore + 1) + zeroPadded(static_cast<qulonglong>(num), width) + ext;
}

// The largest number with the given digits: 3 gives 999. It stops at nine digits because ten nines
// would not fit an int, and zero or fewer digits give 0.
int PelOutputWriters::maxDigNumForFileWrite(int digits) {
    int value = 0;
    for (int i = 0; i < digits && i < 9; ++i) value = value * 10 + 9;
    return value;
}

// Tells which pages share a file with the given page, as first page and page count, and puts the
// file's position among the outputs in *pRealIndex, which may be null.
PelOutputWriters::PageRange PelOutputWriters::targetRangeByIndex(int index, int imgCnt, int* pRealIndex) const {
    const auto func = mCntlr.curFuncMdlApp();
    const int fIndex = PelFuncSettingMdl::fIndexByFType(mCntlr.curFuncTypeApp());
    const int format = func ? func->fileFormatType(fIndex) : PelFuncSettingMdl::FormatPDF;
    if (func && (format == PelFuncSettingMdl::FormatPDF || format == PelFuncSettingMdl::FormatTIFF)) {
        const int grouping = format == PelFuncSettingMdl::FormatPDF ? func->ff_MultiType_PDF(fIndex)
                                                                     : func->ff_MultiType_TIFF(fIndex);
        const int perFile = format == PelFuncSettingMdl::FormatPDF ? func->multiPageNum_PDF(fIndex)
                                                                    : func->multiPageNum_TIFF(fIndex);
        if (grouping == 0) {
            if (pRealIndex) *pRealIndex = 0;
            return {0, imgCnt};
        }
        if (grouping == 1 && perFile > 0) {
            // Integer division finds the start of the group. Page 7 of 8 with 3 per file gives 3 *
            // (7 / 3) = 6, so it is file 2, and min(3, 8 - 6) leaves 2 pages in that last file.
            const int first = perFile * (index / perFile);
            if (pRealIndex) *pRealIndex = first / perFile;
            return {first, std::min(perFile, imgCnt - first)};
        }
    }
    // JPEG, missing settings and a page count per file below 1 end here, with one page to a file.
    if (pRealIndex) *pRealIndex = index;
    return {index, 1};
}
