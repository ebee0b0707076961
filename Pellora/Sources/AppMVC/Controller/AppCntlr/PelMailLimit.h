// PelMailLimit: the mail attachment size limit of a mail job. The written byte count, the
// one question when it passes the limit, and trimming the page list after a stopped
// job-scan write. The counters and the page list are the controller's run state (reset with
// each run there); this class is handed references to them and reaches the rest (the current
// job, the state, the writers' cancel) through the controller's public front.
#pragma once

#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

class AppMainCntlr;

class PelMailLimit {
public:
    static constexpr uint64_t kBytesPerMegabyte = 1048576;

    PelMailLimit(AppMainCntlr& cntlr, std::atomic<uint64_t>& writedFileSize, std::atomic<bool>& isCheckedMailSize,
                 std::atomic<bool>& isCancelMailAttached, std::atomic<int>& sizeOverIndex,
                 std::optional<std::vector<QVariantMap>>& imgInfoArray, std::mutex& imgInfoLck)
        : mCntlr(cntlr), mWritedFileSize(writedFileSize), mIsCheckedMailSize(isCheckedMailSize),
          mIsCancelMailAttached(isCancelMailAttached), mSizeOverIndex(sizeOverIndex), mImgInfoArray(imgInfoArray),
          mImgInfoLck(imgInfoLck) {}
    PelMailLimit(const PelMailLimit&) = delete;
    PelMailLimit& operator=(const PelMailLimit&) = delete;

    bool isShowMsgLimitOverFromPrefs() const;
    // [page index, byte size]; other lengths ignored, missing numbers count as 0. From any
    // thread: performed on the main thread, waiting.
    void setWritedFileSizeForPfm(const QVariantList& indexAndSize);
    void setWritedFileSize(int index, uint64_t fileSize);
    uint64_t writedFileSize() const { return mWritedFileSize.load(); }
    void resetWritedFileSize() { mWritedFileSize.store(0); }
    void setIsCheckedMailSize(bool value) { mIsCheckedMailSize.store(value); }
    bool isCheckedMailSize() const { return mIsCheckedMailSize.load(); }
    void setIsCancelMailAttached(bool value) { mIsCancelMailAttached.store(value); }
    bool isCancelMailAttached() const { return mIsCancelMailAttached.load(); }
    // An invalid variant is ignored.
    void setSizeOverIndex(const QVariant& index);
    int sizeOverIndex() const { return mSizeOverIndex.load(); }
    // Keeps pages 0..sizeOverIndex after a stopped write (from any thread: performed on the
    // main thread, waiting).
    void removeImgInfoByIndexOver();

private:
    AppMainCntlr& mCntlr;
    std::atomic<uint64_t>& mWritedFileSize;
    std::atomic<bool>& mIsCheckedMailSize;
    std::atomic<bool>& mIsCancelMailAttached;
    std::atomic<int>& mSizeOverIndex;
    // The page list of the run and its lock.
    std::optional<std::vector<QVariantMap>>& mImgInfoArray;
    std::mutex& mImgInfoLck;
};
