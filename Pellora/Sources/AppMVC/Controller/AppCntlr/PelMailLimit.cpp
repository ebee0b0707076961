// The mail attachment size limit: the written bytes of a mail job are added up, the user is
// asked once when they pass the limit, and declining stops the writers (and a job scan's
// scan) and later trims the page list to the pages kept.
#include "PelMailLimit.h"

#include "AppMainCntlr.h"

#include "KD_Message.h"
#include "PelUtilsMethod.h"

bool PelMailLimit::isShowMsgLimitOverFromPrefs() const
{
    const auto prefs = mCntlr.prefsSettingObj();
    return prefs && prefs->isShowMsgLimitOver();
}

void PelMailLimit::setWritedFileSizeForPfm(const QVariantList& indexAndSize)
{
    if (indexAndSize.size() != 2)
        return;
    const int index = indexAndSize.at(0).toInt();
    const uint64_t size = indexAndSize.at(1).toULongLong();
    mCntlr.performOnMainWaiting([this, index, size] { setWritedFileSize(index, size); });
}

void PelMailLimit::setWritedFileSize(int index, uint64_t fileSize)
{
    if (mCntlr.curFuncTypeApp() != PelFuncSettingMdl::FuncMail || !isShowMsgLimitOverFromPrefs())
        return;
    const int m = mCntlr.curScanModeType();
    const int s = mCntlr.appState();
    // A job scan writes its pages while scanning; a free scan writes them at output.
    const bool counting = m == 1 ? (s >= 100 && s <= 105) : (s >= 300 && s <= 309);
    if (!counting || fileSize == 0 || isCheckedMailSize())
        return;
    const uint64_t total = mWritedFileSize.fetch_add(fileSize) + fileSize;
    const auto prefs = mCntlr.prefsSettingObj();
    const float megabytes = float(total) / float(kBytesPerMegabyte);
    if (!(megabytes > float(prefs->mailAttachLimit())))
        return;
    setIsCheckedMailSize(true);
    const char* msg = m == 1 ? "Cnfm_JobMailSizeOverYesOrNo" : "Cnfm_FoaMailSizeOverYesOrNo";
    const int answer = KD_Message::showPanel("Confirm", msg, "OK", "Cancel", nullptr, 1, 1, true);
    if (answer == KD_Message::kResultFirst)
        return;
    setIsCancelMailAttached(true);
    mSizeOverIndex = index;
    mCntlr.setIsWriteFileCancel(true);
    if (m == 1)
        mCntlr.cancelDriver(true);
}

void PelMailLimit::setSizeOverIndex(const QVariant& index)
{
    if (!index.isValid())
        return;
    mSizeOverIndex = index.toInt();
}

void PelMailLimit::removeImgInfoByIndexOver()
{
    if (!mCntlr.isMainThread()) {
        mCntlr.performOnMainWaiting([this] { removeImgInfoByIndexOver(); });
        return;
    }
    const int keep = sizeOverIndex();
    if (keep < -1)
        return;
    mCntlr.scanRun().removeImgInfoOverIndex(keep);
    mCntlr.removeDisusedTmpFile();
    mCntlr.ui()->renewTempArrayOfPre(mCntlr.countOfImgInfoDict());
}

bool PelMailLimit::pageFileWritten(int index, const QString& path) {
    if (!isShowMsgLimitOverFromPrefs() || mCntlr.curFuncTypeApp() != PelFuncSettingMdl::FuncMail || isCheckedMailSize())
        return false;
    setWritedFileSizeForPfm(QVariantList{index, static_cast<qlonglong>(PelUtilsMethod::fileBytesByPath(path))});
    return isCancelMailAttached();
}
