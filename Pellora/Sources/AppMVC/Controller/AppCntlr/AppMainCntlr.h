// AppMainCntlr: the application's one main controller (its delegate). The class is split by
// concern; each concern declares its members in a fragment of its own
// (AppMainCntlr+<Concern>.members), included inside the class body below, and defines them
// in AppMainCntlr+<Concern>.cpp. The fragments hold declarations only. The output concerns
// (writers, job table, mail limit, settings store, renamer, printing) are classes of their own
// (Pel...), owned here as members; their sections below keep the controller's method names as
// one-line forwarders.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "AppMainCntlrDevice.h"
#include "AppMainCntlrPeers.h"
#include "AppMainCntlrUI.h"
#include "Foundation/NotificationCenter.h"
#include "PelAppSettingMdl.h"
#include "PelDeviceCntlrDelegate.h"
#include "PelFileRenamer.h"
#include "PelFuncSettingMdl.h"
#include "PelJPEGWriter.h"
#include "PelJobListSettingMdl.h"
#include "PelJobTable.h"
#include "PelMailLimit.h"
#include "PelOutputWriters.h"
#include "PelPDFWriter.h"
#include "PelPageImageReader.h"
#include "PelPrefsSettingMdl.h"
#include "PelPrintJob.h"
#include "PelScanSettingMdl.h"
#include "PelSettingsStore.h"
#include "PelTIFFWriter.h"

class AppMainCntlr : public QObject, public PelDeviceCntlrDelegate {
public:
// Instance variables, creation, launch, observers and quitting.
#include "AppMainCntlr+Base.members"
// The application state machine.
#include "AppMainCntlr+State.members"
// The scan run and its page list.
#include "AppMainCntlr+ScanRun.members"
// Main settings panel logic and the settings checks.
#include "AppMainCntlr+ActionMethod.members"
// Job selection, job models and the job table (PelJobTable).
public:
    static int btnIndexFromStatus(int status) { return PelJobTable::btnIndexFromStatus(status); }
    static int btnStatusFromIndex(int column) { return PelJobTable::btnStatusFromIndex(column); }
    int selectedIndexOfMainJobTableView() const { return mJobTable.selectedIndexOfMainJobTableView(); }
    int curScanModeType() const override { return mJobTable.curScanModeType(); }
    std::shared_ptr<PelJobListSettingMdl> jobListMdlAtIndex(int index) const { return mJobTable.jobListMdlAtIndex(index); }
    std::shared_ptr<PelJobListSettingMdl> selJobListMdl() const { return mJobTable.selJobListMdl(); }
    std::shared_ptr<PelJobListSettingMdl> curJobListMdl() const { return mJobTable.curJobListMdl(); }
    int curFuncTypeApp() const override { return mJobTable.curFuncTypeApp(); }
    std::shared_ptr<PelFuncSettingMdl> curFuncMdlApp() const { return mJobTable.curFuncMdlApp(); }
    std::shared_ptr<PelScanSettingMdl> curScnMdlApp() const { return mJobTable.curScnMdlApp(); }
    bool isCurConfirmOutput() const { return mJobTable.isCurConfirmOutput(); }
    bool isCurValidContinueScan() const { return mJobTable.isCurValidContinueScan(); }
    int countOfJLMdlForMainJLDisp() const { return mJobTable.countOfJLMdlForMainJLDisp(); }
    void replaceMdlInJLMdlArray(std::shared_ptr<PelJobListSettingMdl> model) { mJobTable.replaceMdlInJLMdlArray(std::move(model)); }
    void setJobListMdlArray(std::vector<std::shared_ptr<PelJobListSettingMdl>> list) { mJobTable.setJobListMdlArray(std::move(list)); }
    std::vector<std::shared_ptr<PelJobListSettingMdl>> jobListMdlArray() const { return mJobTable.jobListMdlArray(); }
    std::vector<std::shared_ptr<PelJobListSettingMdl>> jobListMdlArrayCopy() const { return mJobTable.jobListMdlArrayCopy(); }
    void setAppSettingObj(std::shared_ptr<PelAppSettingMdl> obj) { mJobTable.setAppSettingObj(std::move(obj)); }
    std::shared_ptr<PelAppSettingMdl> appSettingObj() const { return mJobTable.appSettingObj(); }
    void setTmpScanSettingMdl(std::shared_ptr<PelScanSettingMdl> model) { mJobTable.setTmpScanSettingMdl(std::move(model)); }
    std::shared_ptr<PelScanSettingMdl> tmpScanSettingMdl() const { return mJobTable.tmpScanSettingMdl(); }
    void setTmpJobSettingMdl(std::shared_ptr<PelJobListSettingMdl> model) { mJobTable.setTmpJobSettingMdl(std::move(model)); }
    std::shared_ptr<PelJobListSettingMdl> tmpJobSettingMdl() const { return mJobTable.tmpJobSettingMdl(); }
    void clearExceptTargetFuncByIndex(int index, bool isUseSelectedJob, bool isAllJobClear) { mJobTable.clearExceptTargetFuncByIndex(index, isUseSelectedJob, isAllJobClear); }
    bool isCheckValidAddNewJob() { return mJobTable.isCheckValidAddNewJob(); }
    void addNewJobAction() { mJobTable.addNewJobAction(); }
    void shortLifeTextDidEndEditing(const QString& title) { mJobTable.shortLifeTextDidEndEditing(title); }
    void confirmAssignedDeviceRdBtnPfrm(int status, int otherSlot) { mJobTable.confirmAssignedDeviceRdBtnPfrm(status, otherSlot); }
    void initJobListMainTV() { mJobTable.initJobListMainTV(); }
    int numberOfRowsInTableView() const { return mJobTable.numberOfRowsInTableView(); }
    bool tableViewShouldSelectRow(int row) const { return mJobTable.tableViewShouldSelectRow(row); }
    void tableViewSelectionDidChange() { mJobTable.tableViewSelectionDidChange(); }
    void selectedInMainJobTable(int row) { mJobTable.selectedInMainJobTable(row); }
    void confirmCancelFromJobTable(int row) { mJobTable.confirmCancelFromJobTable(row); }
    void updateFocusFromJobTable() { mJobTable.updateFocusFromJobTable(); }
    void startScanByMenu() { mJobTable.startScanByMenu(); }
    void duplicateJobByMenu() { mJobTable.duplicateJobByMenu(); }
    void deleteJobByMenu() { mJobTable.deleteJobByMenu(); }
    int checkSelJobIndex(int index) const { return mJobTable.checkSelJobIndex(index); }
    void selectJobRow(int row) { mJobTable.selectJobRow(row); }

private:
    PelJobTable mJobTable{*this, mJobListMdlArray, mTmpJobSettingMdl, mTmpScanSettingMdl, mAppSettingObj, mJobLck};

// Mail attachment size limit (PelMailLimit).
public:
    static constexpr uint64_t kBytesPerMegabyte = PelMailLimit::kBytesPerMegabyte;
    bool isShowMsgLimitOverFromPrefs() const { return mMailLimit.isShowMsgLimitOverFromPrefs(); }
    void setWritedFileSizeForPfm(const QVariantList& indexAndSize) { mMailLimit.setWritedFileSizeForPfm(indexAndSize); }
    void setWritedFileSize(int index, uint64_t fileSize) { mMailLimit.setWritedFileSize(index, fileSize); }
    uint64_t writedFileSize() const { return mMailLimit.writedFileSize(); }
    void resetWritedFileSize() { mMailLimit.resetWritedFileSize(); }
    void setIsCheckedMailSize(bool value) { mMailLimit.setIsCheckedMailSize(value); }
    bool isCheckedMailSize() const { return mMailLimit.isCheckedMailSize(); }
    void setIsCancelMailAttached(bool value) { mMailLimit.setIsCancelMailAttached(value); }
    bool isCancelMailAttached() const { return mMailLimit.isCancelMailAttached(); }
    void setSizeOverIndex(const QVariant& index) { mMailLimit.setSizeOverIndex(index); }
    int sizeOverIndex() const { return mMailLimit.sizeOverIndex(); }
    void removeImgInfoByIndexOver() { mMailLimit.removeImgInfoByIndexOver(); }

private:
    PelMailLimit mMailLimit{*this, mWritedFileSize, mIsCheckedMailSize, mIsCancelMailAttached, mSizeOverIndex,
                            mImgInfoArray, mImgInfoLck};

// Job list persistence (PelSettingsStore).
public:
    static constexpr const char* kFileVerKey = PelSettingsStore::kFileVerKey;
    static constexpr const char* kMainWindowFrameKey = PelSettingsStore::kMainWindowFrameKey;
    static constexpr const char* kJobListViewSizeKey = PelSettingsStore::kJobListViewSizeKey;
    static constexpr const char* kIsShowThumbnailViewKey = PelSettingsStore::kIsShowThumbnailViewKey;
    static constexpr const char* kMainJobJLMdlKey = PelSettingsStore::kMainJobJLMdlKey;
    static constexpr const char* kIsShowedRegEvernoteKey = PelSettingsStore::kIsShowedRegEvernoteKey;
    static void checkAppPlistIfDiffRemove() { PelSettingsStore::checkAppPlistIfDiffRemove(); }
    static QString moveAsideDamagedFile(const QString& path) { return PelSettingsStore::moveAsideDamagedFile(path); }
    static uint32_t currentFileVersion() { return PelSettingsStore::currentFileVersion(); }
    static QString userPreferencesFilePath() { return PelSettingsStore::userPreferencesFilePath(); }
    void loadJobListMdlFromFile() { mSettingsStore.loadJobListMdlFromFile(); }
    void saveJobListMdlToFile() { mSettingsStore.saveJobListMdlToFile(); }
    QByteArray jobJLMdlDictData() const { return mSettingsStore.jobJLMdlDictData(); }
    bool loadJobJLMdlFromData(const QByteArray& data) { return mSettingsStore.loadJobJLMdlFromData(data); }
    QByteArray appStngMdlDictData() const { return mSettingsStore.appStngMdlDictData(); }
    bool loadAppStngMdlFromData(const QByteArray& data) { return mSettingsStore.loadAppStngMdlFromData(data); }
    static void saveFileVersionToFile(QVariantMap& dict) { PelSettingsStore::saveFileVersionToFile(dict); }
    static void saveFileVersionToUserDefaults() { PelSettingsStore::saveFileVersionToUserDefaults(); }
    static uint32_t loadFileVersionFromFile(const QVariantMap& dict) { return PelSettingsStore::loadFileVersionFromFile(dict); }
    static uint32_t loadFileVersionFromUserDefaults() { return PelSettingsStore::loadFileVersionFromUserDefaults(); }
    static QString stringFromRect(const QRect& rect) { return PelSettingsStore::stringFromRect(rect); }
    static std::optional<QRect> rectFromString(const QString& text) { return PelSettingsStore::rectFromString(text); }
    static QString stringFromSize(const QSize& size) { return PelSettingsStore::stringFromSize(size); }
    static std::optional<QSize> sizeFromString(const QString& text) { return PelSettingsStore::sizeFromString(text); }

private:
    PelSettingsStore mSettingsStore{*this};

// Output writing and destinations (PelOutputWriters).
public:
    static constexpr const char* kImageRepPointSizeKey = PelOutputWriters::kImageRepPointSizeKey;
    static constexpr const char* kImageRepResolutionKey = PelOutputWriters::kImageRepResolutionKey;
    static constexpr int kMaxNameAttempts = PelOutputWriters::kMaxNameAttempts;
    void exeWriteImgFiles(int index, QImage& imgRep, int imgBpp, int imgW, int imgH, float imgXRes, float imgYRes, bool isLastIndex, const QString& remakePath, const std::optional<QVariantList>& param) { mOutputWriters.exeWriteImgFiles(index, imgRep, imgBpp, imgW, imgH, imgXRes, imgYRes, isLastIndex, remakePath, param); }
    void writeImageFileByIndex(int index, bool isLastIndex, const QString& remakePath, const std::optional<QVariantList>& param) { mOutputWriters.writeImageFileByIndex(index, isLastIndex, remakePath, param); }
    void readImgFiles() { mOutputWriters.readImgFiles(); }
    void readImgFileForJobScn(const QVariantList& param) { mOutputWriters.readImgFileForJobScn(param); }
    void readImgFileForJobScn(int index, const QImage& preview, const QImage& thumbnail) { mOutputWriters.readImgFileForJobScn(index, preview, thumbnail); }
    int pendingJobScnPageCount() const { return mOutputWriters.pendingJobScnPageCount(); }
    void sendAppState() { mOutputWriters.sendAppState(); }
    void sendAppStateByErr() { mOutputWriters.sendAppStateByErr(); }
    void waitToFinishScan() { mOutputWriters.waitToFinishScan(); }
    static bool isMailSizeOver(const std::exception& error) { return PelOutputWriters::isMailSizeOver(error); }
    static QString outputFolderForFunc(int funcType, const PelFuncSettingMdl* func, int fIndex) { return PelOutputWriters::outputFolderForFunc(funcType, func, fIndex); }
    static void setImageRepSizeByResolution(QImage& imgRep, float xRes, float yRes) { PelOutputWriters::setImageRepSizeByResolution(imgRep, xRes, yRes); }
    static QSizeF imageRepSizeInPoints(const QImage& imgRep) { return PelOutputWriters::imageRepSizeInPoints(imgRep); }
    static bool imageRepResolution(const QImage& imgRep, double* xRes, double* yRes) { return PelOutputWriters::imageRepResolution(imgRep, xRes, yRes); }
    static bool writeDataToNewFile(const QString& path, const QByteArray& data) { return PelOutputWriters::writeDataToNewFile(path, data); }
    bool addWrittenSizeForMailLimit(int index, const QString& path) { return mOutputWriters.addWrittenSizeForMailLimit(index, path); }
    void recognizeTextAhead(int index) { mOutputWriters.recognizeTextAhead(index); }
    using PageActivity = PelOutputWriters::PageActivity;
    void setPageActivity(int index, PageActivity activity) { mOutputWriters.setPageActivity(index, activity); }
    void refreshPageProgress() { mOutputWriters.refreshPageProgress(); }
    QString pageProgressText() const { return mOutputWriters.pageProgressText(); }
    static void setPageWriteGateForTesting(std::function<void(int index, bool written)> gate) { PelOutputWriters::setPageWriteGateForTesting(std::move(gate)); }
    void initWriteFilePathArray() { mOutputWriters.initWriteFilePathArray(); }
    void releaseWriteFilePathArray(bool deleteFiles) { mOutputWriters.releaseWriteFilePathArray(deleteFiles); }
    void addWriteFilePath(const QString& path) { mOutputWriters.addWriteFilePath(path); }
    void setWriteFilePathArray(const std::optional<QStringList>& paths) { mOutputWriters.setWriteFilePathArray(paths); }
    QString writeFilePathAtIndex(int index) const { return mOutputWriters.writeFilePathAtIndex(index); }
    std::optional<QStringList> cpyWriteFilePathArray() const { return mOutputWriters.cpyWriteFilePathArray(); }
    std::optional<QStringList> cpyWriteFileNameArray() const { return mOutputWriters.cpyWriteFileNameArray(); }
    QList<QUrl> filePathUrls() const { return mOutputWriters.filePathUrls(); }
    void setTmpWriteFileNameArray(const std::optional<QStringList>& names) { mOutputWriters.setTmpWriteFileNameArray(names); }
    std::optional<QStringList> tmpWriteFileNameArray() const { return mOutputWriters.tmpWriteFileNameArray(); }
    QString beginOutputFile(const QString& finalPath) { return mOutputWriters.beginOutputFile(finalPath); }
    QString pendingOutputPath(const QString& finalPath) const { return mOutputWriters.pendingOutputPath(finalPath); }
    bool commitOutputFile(const QString& finalPath) { return mOutputWriters.commitOutputFile(finalPath); }
    void discardOutputFile(const QString& finalPath) { mOutputWriters.discardOutputFile(finalPath); }
    void commitPendingOutputFiles() { mOutputWriters.commitPendingOutputFiles(); }
    QString checkFilePath(const QString& path, bool isRenameMove) { return mOutputWriters.checkFilePath(path, isRenameMove); }
    QString checkPathAndAddNumStrForPath(const QString& path, bool isAddedNum) const { return mOutputWriters.checkPathAndAddNumStrForPath(path, isAddedNum); }
    bool isAddedNumInString(const QString& fileName) const { return mOutputWriters.isAddedNumInString(fileName); }
    int numberInPath(const QString& path) const { return mOutputWriters.numberInPath(path); }
    static QString changeNumInPath(const QString& path, int num) { return PelOutputWriters::changeNumInPath(path, num); }
    static int maxDigNumForFileWrite(int digits) { return PelOutputWriters::maxDigNumForFileWrite(digits); }
    using PageRange = PelOutputWriters::PageRange;
    PageRange targetRangeByIndex(int index, int imgCnt, int* pRealIndex) const { return mOutputWriters.targetRangeByIndex(index, imgCnt, pRealIndex); }
    static int writeFileNumber() { return PelOutputWriters::writeFileNumber(); }

private:
    PelOutputWriters mOutputWriters{*this, mUI, mWriteFilePathArray, mTmpWriteFileNameArray, mFilePathArrayLck, mReadWriteFileLck};

// PDF writer (PelPDFWriter).
public:
    bool writeToPDF(QImage& imgRep, int imgBpp, int imgW, int imgH, float imgXRes, float imgYRes, const QString& path, int index, bool isLastIndex) { return mPDFWriter.writeToPDF(imgRep, imgBpp, imgW, imgH, imgXRes, imgYRes, path, index, isLastIndex); }
    void recognizePDFTextAhead(const QImage& imgRep, int imgBpp, int imgW, int imgH, float imgXRes, float imgYRes) { mPDFWriter.recognizePDFTextAhead(imgRep, imgBpp, imgW, imgH, imgXRes, imgYRes); }
    int closePDF() { return mPDFWriter.closePDF(); }
    void checkClosePDF() { mPDFWriter.checkClosePDF(); }
    void resetWritedFilesSizePDF() { mPDFWriter.resetWritedFilesSizePDF(); }

private:
    PelPDFWriter mPDFWriter{*this};

// TIFF writer (PelTIFFWriter).
public:
    static constexpr int kTIFFCompressionNone = PelTIFFWriter::kTIFFCompressionNone;
    static constexpr int kTIFFCompressionGroup3 = PelTIFFWriter::kTIFFCompressionGroup3;
    static constexpr int kTIFFCompressionGroup4 = PelTIFFWriter::kTIFFCompressionGroup4;
    static constexpr int kTIFFGroup4MaxRows = PelTIFFWriter::kTIFFGroup4MaxRows;
    bool writeToTIFF(QImage& imgRep, int imgBpp, const QString& path, int index, bool isLastIndex) { return mTIFFWriter.writeToTIFF(imgRep, imgBpp, path, index, isLastIndex); }
    static QString childImgPathForMultiTiff(int index) { return PelTIFFWriter::childImgPathForMultiTiff(index); }
    static int tiffCompressionFor(int imgBpp, int rows) { return PelTIFFWriter::tiffCompressionFor(imgBpp, rows); }
    static QByteArray tiffRepresentation(const QImage& imgRep, int compression) { return PelTIFFWriter::tiffRepresentation(imgRep, compression); }

private:
    PelTIFFWriter mTIFFWriter{*this};

// Page image reader (PelPageImageReader) and JPEG writer (PelJPEGWriter).
public:
    static int bytesPerRowByImgSetting(int imgBpp, int imgW) { return PelPageImageReader::bytesPerRowByImgSetting(imgBpp, imgW); }
    static QImage makeImageRep(int imgBpp, int imgW, int imgH, bool isDeviceBlack) { return PelPageImageReader::makeImageRep(imgBpp, imgW, imgH, isDeviceBlack); }
    QImage imageRepByIndex(int index, int* pImgBpp, int* pImgW, int* pImgH, float* pImgXRes, float* pImgYRes, int* pImgRot) { return mPageImageReader.imageRepByIndex(index, pImgBpp, pImgW, pImgH, pImgXRes, pImgYRes, pImgRot); }
    static QImage rotateImageRep(const QImage& imgRep, int imgBpp, int* pImgW, int* pImgH, float* pImgXRes, float* pImgYRes, int imgRot) { return PelPageImageReader::rotateImageRep(imgRep, imgBpp, pImgW, pImgH, pImgXRes, pImgYRes, imgRot); }
    static void rotateImage(const QImage& src, QImage& dst, int imgBpp, int imgW, int imgH, int imgRot) { PelPageImageReader::rotateImage(src, dst, imgBpp, imgW, imgH, imgRot); }
    static void swapWHXYRes(int* pImgW, int* pImgH, float* pImgXRes, float* pImgYRes) { PelPageImageReader::swapWHXYRes(pImgW, pImgH, pImgXRes, pImgYRes); }
    static void reversalImageBW(QImage& imgRep, int imgBpp, int imgW, int imgH, int ffType) { PelPageImageReader::reversalImageBW(imgRep, imgBpp, imgW, imgH, ffType); }
    static void conversionRGBToBGRImage(QImage& imgRep, int imgBpp, int imgW, int imgH, int ffType) { PelPageImageReader::conversionRGBToBGRImage(imgRep, imgBpp, imgW, imgH, ffType); }
    bool writeToJPEG(const QImage& imgRep, const QString& path, int index) { return mJPEGWriter.writeToJPEG(imgRep, path, index); }
    static float jpegQualityForLevel(int level) { return PelJPEGWriter::jpegQualityForLevel(level); }
    static QByteArray jpegRepresentation(const QImage& imgRep, float quality) { return PelJPEGWriter::jpegRepresentation(imgRep, quality); }

private:
    PelPageImageReader mPageImageReader{*this};
    PelJPEGWriter mJPEGWriter{*this};

// Rename and move after the confirm view (PelFileRenamer).
public:
    void renameAndMoveFiles() { mFileRenamer.renameAndMoveFiles(); }
    void checkRotateAndRemakeImg() { mFileRenamer.checkRotateAndRemakeImg(); }

private:
    PelFileRenamer mFileRenamer{*this};

// Printing (PelPrintJob).
public:
    void exePrintImgFiles() { mPrintJob.exePrintImgFiles(); }

private:
    PelPrintJob mPrintJob{*this};

// Delivery to mail, applications and plug-ins.
#include "AppMainCntlr+OpenApp.members"
// Output plug-in host.
#include "AppMainCntlr+Plugin.members"
// The link with the menu-bar agent.
#include "AppMainCntlr+AE.members"
};
