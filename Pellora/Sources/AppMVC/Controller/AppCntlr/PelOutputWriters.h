// PelOutputWriters: output writing. The one page-writing routine every output path goes
// through, the free-scan and job-scan writer threads, the list of files written in this run,
// the next state after writing, and file naming (collisions and the running number).
//
// A page hand-over record is [page index (int), preview (QImage), thumbnail (QImage)]. The
// page list shows every page as it arrives; the writers never wait for the preview, nor it
// for them.
// Failures are thrown as PelError named by a message key.
//
// The written-file list, the names edited at confirm, their lock and the page-write lock are
// this class's own; the controller's front, its scan run and output steps reach them through
// the calls below, and this class reaches the rest through the controller's public front.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "AppMainCntlrUI.h"
#include "PelConcernPorts.h"

class AppMainCntlr;
class PelFuncSettingMdl;

class PelPageImageReader;
class PelTIFFWriter;
class PelJPEGWriter;

class PelOutputWriters : public PelOutputFileStore {
public:
    PelOutputWriters(AppMainCntlr& cntlr, const std::shared_ptr<AppMainCntlrUI>& ui, PelPageImageReader& pageReader,
                     PelTIFFWriter& tiffWriter, PelJPEGWriter& jpegWriter)
        : mCntlr(cntlr), mUI(ui), mPageReader(pageReader), mTIFFWriter(tiffWriter), mJPEGWriter(jpegWriter)
    {
    }
    PelOutputWriters(const PelOutputWriters&) = delete;
    PelOutputWriters& operator=(const PelOutputWriters&) = delete;

    // The key under which a page bitmap carries its size in points ("w h") and the
    // resolutions it was scanned at ("x y", dots per inch), for the encoders.
    static constexpr const char* kImageRepPointSizeKey = "PelPointSize";
    static constexpr const char* kImageRepResolutionKey = "PelResolution";
    // Attempts at a free name before giving up on a crowded folder.
    static constexpr int kMaxNameAttempts = 100000;

    // ---- Writing pages -----------------------------------------------------------------
    // Writes one page to its output file (PDF, TIFF or JPEG by the current job's settings)
    // and moves the state on after the last page. remakePath is always empty. Rethrows the
    // writer's failure after its own clean-up.
    void exeWriteImgFiles(int index, QImage& imgRep, int imgBpp, int imgW, int imgH, float imgXRes, float imgYRes,
                          bool isLastIndex, const QString& remakePath, const std::optional<QVariantList>& param);
    // Reads page `index` from its raw page file, prepares it for the format and writes it.
    void writeImageFileByIndex(int index, bool isLastIndex, const QString& remakePath,
                               const std::optional<QVariantList>& param);
    // State 301 (free scan): writes every page in order; reports a failure itself.
    void readImgFiles();
    // One job-scan page (its own thread; the scan run counts it): writes it under the
    // page-write lock; a failure stops the scan and is reported here.
    void readImgFileForJobScn(const QVariantList& param);
    void readImgFileForJobScn(int index, const QImage& preview, const QImage& thumbnail);
    // Job-scan pages handed to a writer that has not started writing yet.
    int pendingJobScnPageCount() const;
    void sendAppState();
    void sendAppStateByErr();
    // Returns once the device controller reports the scan finished (writer threads only).
    void waitToFinishScan();
    static bool isMailSizeOver(const std::exception& error);

    // The folder output files of a function go to (work folders fall back to Pictures);
    // empty when the function writes no files.
    static QString outputFolderForFunc(int funcType, const PelFuncSettingMdl* func, int fIndex);
    // The page bitmap's size in points from its pixels and resolutions, and back.
    static void setImageRepSizeByResolution(QImage& imgRep, float xRes, float yRes);
    static QSizeF imageRepSizeInPoints(const QImage& imgRep);
    // The resolutions recorded on the bitmap; false when none were.
    static bool imageRepResolution(const QImage& imgRep, double* xRes, double* yRes);
    // Writes `data` as a new file at `path`, never replacing anything there: written under
    // a temporary name in the same folder and renamed without replacing.
    static bool writeDataToNewFile(const QString& path, const QByteArray& data);

    // ---- Text recognition ahead and progress --------------------------------------------
    // Hands page `index` to the text layer's recognition workers when the job writes PDF
    // with a text layer, so that pages are recognised in parallel while earlier ones are
    // written; does nothing otherwise. Never throws: writing the page reports its failures.
    void recognizeTextAhead(int index);
    // What the output does with a page, for the process window's info line ("Page 2 of 5:
    // recognising text…"; the headless run prints it). Scanning counts the pages so far.
    enum class PageActivity { None, Scanning, Recognising, Writing };
    void setPageActivity(int index, PageActivity activity);
    // The page count changed: the line follows it.
    void refreshPageProgress();
    // The line as it stands (empty before the first page of a run).
    QString pageProgressText() const;
    // Tests: called on the writer thread inside the page-write lock as a page's writing
    // starts (written false) and once its file is written (true); what it throws is the
    // page's failure. Null: nothing.
    static void setPageWriteGateForTesting(std::function<void(int index, bool written)> gate);

    // ---- Files written in this run -----------------------------------------------------
    void initWriteFilePathArray();
    void releaseWriteFilePathArray(bool deleteFiles);
    void addWriteFilePath(const QString& path);
    void setWriteFilePathArray(const std::optional<QStringList>& paths);
    QString writeFilePathAtIndex(int index) const override;
    std::optional<QStringList> cpyWriteFilePathArray() const;
    std::optional<QStringList> cpyWriteFileNameArray() const;
    QList<QUrl> filePathUrls() const;
    void setTmpWriteFileNameArray(const std::optional<QStringList>& names);
    std::optional<QStringList> tmpWriteFileNameArray() const;
    // The name edited at confirm for file `index`; nothing outside the list.
    void setTmpWriteFileNameAtIndex(int index, const QString& name);
    // Both lists as they stand together (empty when there is none).
    void writtenFilesAndEditedNames(QStringList* written, QStringList* editedNames) const;
    void setWrittenFilesAndEditedNames(const QStringList& written, const QStringList& editedNames);

    // ---- Output files being built ------------------------------------------------------
    // A file is built under a temporary name in its own folder and takes its final name only
    // when it is complete, so a final name never shows a partial file (a killed job leaves
    // only hidden part files, kd/PartFiles.h, which the next run writing there clears).
    // Creates the temporary file of the new output `finalPath` exclusively (never through a
    // link) and remembers it; its path, or empty when it cannot be created or something is
    // already at `finalPath`.
    QString beginOutputFile(const QString& finalPath) override;
    // Where `finalPath` is being built; empty when it is not being built.
    QString pendingOutputPath(const QString& finalPath) const override;
    // The file is complete: renamed to its final name without replacing anything there.
    // False when that fails (the whole file then stays under its temporary name).
    bool commitOutputFile(const QString& finalPath) override;
    // Removes a file being built (a failed page's own file).
    void discardOutputFile(const QString& finalPath) override;
    // Every file still being built is complete now (the output starts, the scan is left,
    // the program ends).
    void commitPendingOutputFiles();

    // ---- Names: collisions and the running number --------------------------------------
    // A path where nothing exists yet (numbered by the rule when writing), or empty.
    QString checkFilePath(const QString& path, bool isRenameMove);
    QString checkPathAndAddNumStrForPath(const QString& path, bool isAddedNum) const;
    bool isAddedNumInString(const QString& fileName) const;
    int numberInPath(const QString& path) const;
    static QString changeNumInPath(const QString& path, int num);
    static int maxDigNumForFileWrite(int digits);
    // First page and page count of the output file that holds page `index`.
    struct PageRange {
        int first = 0;
        int count = 0;
    };
    PageRange targetRangeByIndex(int index, int imgCnt, int* pRealIndex) const;
    // The running-number memory of this run (-1: none yet).
    static int writeFileNumber() { return sWriteFileNumber.load(); }

private:
    AppMainCntlr& mCntlr;
    // The window (its progress line is posted to it without waiting).
    const std::shared_ptr<AppMainCntlrUI>& mUI;
    PelPageImageReader& mPageReader;
    PelTIFFWriter& mTIFFWriter;
    PelJPEGWriter& mJPEGWriter;
    // Written files of the run and the names edited at confirm; none outside a run.
    std::optional<QStringList> mWriteFilePathArray;
    std::optional<QStringList> mTmpWriteFileNameArray;
    mutable std::mutex mFilePathArrayLck;
    // Serialises the page writers.
    std::mutex mReadWriteFileLck;

    // Called inside mFilePathArrayLck.
    void removeWriteFilesOfArray();
    bool commitOutputFileLocked(const QString& finalPath);
    // Files being built, final path to temporary path; under mFilePathArrayLck.
    std::map<QString, QString> mPendingOutputFiles;
    // The part name of the current slot as it appears in rule names.
    QString currentPartFileName() const;

    static std::atomic<int> sWriteFileNumber;
    // Job-scan pages waiting for the page-write lock, by page index. Whoever gets the lock
    // writes the lowest waiting page, so pages enter a multi-page file in page order even
    // when the waiting threads are woken in another order.
    mutable std::mutex mJobScnPendingLck;
    std::vector<std::pair<int, QVariantList>> mJobScnPending;
    // Writers that have taken their page off the list and not yet returned; with the
    // pending ones, every writer the scan run counts alive but these is still starting.
    int mJobScnWritersPast = 0;
    // The progress line: its page, what is done with it and the text last shown.
    mutable std::mutex mPageProgressLck;
    int mProgressIndex = -1;
    PageActivity mProgressActivity = PageActivity::None;
    QString mProgressText;
    void publishPageProgress();
};
