// PelMailLimit: the mail attachment size limit of a mail job. The written byte count, the
// one question when it passes the limit, and trimming the page list after a stopped
// job-scan write. The counters are its own; it is the writers' page-written sink
// (PelConcernPorts.h); the page list, the current job, the state and the writers' cancel it
// still reaches through the controller's public front.
#pragma once

#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <cstdint>

#include "PelConcernPorts.h"

class AppMainCntlr;

class PelMailLimit : public PelPageWrittenSink {
public:
    static constexpr uint64_t kBytesPerMegabyte = 1048576;

    explicit PelMailLimit(AppMainCntlr& cntlr) : mCntlr(cntlr) {}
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
    // A page file of a mail job was written: its size counts against the limit (once the
    // limit was asked about, nothing more is counted). True when the user chose not to
    // attach more.
    bool pageFileWritten(int index, const QString& path) override;

private:
    AppMainCntlr& mCntlr;
    std::atomic<uint64_t> mWritedFileSize{0};
    std::atomic<bool> mIsCheckedMailSize{false};
    std::atomic<bool> mIsCancelMailAttached{false};
    // -2: no page over the limit yet.
    std::atomic<int> mSizeOverIndex{-2};
};
