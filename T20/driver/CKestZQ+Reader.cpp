// CKestZQ: the reader thread. It reads every sheet of a batch from the scanner in blocks of
// 2 MiB and queues them for the image thread, one SPageData per sheet, ending each sheet
// with a record: an empty data block, an abort record or an error record.
//
// It begins no sheet while more than 128 MiB of raw data wait for the image thread,
// so that neither a host that takes no lines nor a long batch of large sheets makes the
// driver hold more than one sheet of raw data ahead.
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <new>

#include "CKestZQ.h"
#include "kd/ScannerErrors.h"

namespace se = kd::scanerr;
using namespace kd::proto;

namespace {

// A device that keeps answering a READ with no bytes and no end would keep the reader busy
// forever.
constexpr int kMaxEmptyReads = 64;

// Raw data waiting for the image thread above which no new sheet is begun, and below which
// reading goes on.
constexpr uint64_t kReadAheadPauseBytes = uint64_t(128) << 20;
constexpr uint64_t kReadAheadResumeBytes = uint64_t(64) << 20;

}  // namespace

// Under AddressSanitizer the blocks come from the ordinary allocator, where reads and writes
// past their end are still caught.
#if defined(__SANITIZE_ADDRESS__)
#define KESTZQ_MAPPED_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTZQ_MAPPED_BLOCKS 0
#endif
#endif
#ifndef KESTZQ_MAPPED_BLOCKS
#define KESTZQ_MAPPED_BLOCKS 1
#endif

RawBlockPtr AllocRawBlock() {
#if KESTZQ_MAPPED_BLOCKS
    void* p = mmap(nullptr, kRawBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return RawBlockPtr(p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p));
#else
    return RawBlockPtr(new (std::nothrow) uint8_t[kRawBlockBytes]);
#endif
}

void SRawBlockFree::operator()(uint8_t* block) const {
#if KESTZQ_MAPPED_BLOCKS
    if (block) munmap(block, kRawBlockBytes);
#else
    delete[] block;
#endif
}

RawBlockPtr CKestZQ::TakeBlock() {
    {
        std::lock_guard<std::mutex> lock(m_blockPoolLock);
        if (!m_blockPool.empty()) {
            RawBlockPtr block = std::move(m_blockPool.back());
            m_blockPool.pop_back();
            return block;
        }
    }
    return AllocRawBlock();
}

void CKestZQ::GiveBackBlock(RawBlockPtr& block) {
    if (!block) return;
    std::lock_guard<std::mutex> lock(m_blockPoolLock);
    if (m_blockPool.size() < kPooledBlocks) m_blockPool.push_back(std::move(block));
    else block.reset();
}

void CKestZQ::AppendBlock(SPageData& page, SScanData block) {
    m_buffered += block.length;
    std::lock_guard<std::mutex> lock(page.lock);
    page.blocks.push_back(std::move(block));
}

uint32_t CKestZQ::WaitWhileBuffered() {
    // A new sheet is begun only while little raw data waits: small sheets are still read
    // well ahead, but of large ones (600 dpi colour is some 200 MiB a sheet) at most one
    // waits, however long the batch, on top of the sheet being finished. (The tuning's
    // limits, when lower, still apply.)
    const uint64_t pauseAbove = std::min(m_tuning.pauseAbove, kReadAheadPauseBytes);
    const uint64_t resumeBelow = std::min(m_tuning.resumeBelow, kReadAheadResumeBytes);
    if (m_buffered.load() <= pauseAbove) return se::None;
    m_readerPaused = true;
    double lastCheck = Now();
    uint32_t err = se::None;
    while (m_buffered.load() >= resumeBelow && m_abort.load() == 0 &&
           m_pageError.load() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_tuning.pausePollMs));
        if ((Now() - lastCheck) * 1000.0 >= m_tuning.pauseTestUnitReadyMs) {
            lastCheck = Now();
            std::lock_guard<std::mutex> lock(m_deviceLock);
            err = ExecTestUnitReady();
            if (err != se::None) err = DecodeFailure(err);
            if (err != se::None) break;
        }
    }
    m_readerPaused = false;
    return err;
}

void CKestZQ::ReaderThread() {
    SReaderFlags flags;
    flags.batch = m_param.batchFeeding != 0;
    flags.jamless = m_param.jamlessFeeding != 0;
    flags.needPageInfo = m_param.detectPageSize || m_param.deskew || m_param.removeShadow ||
                         m_param.rotateFeedingDirection;
    m_readerError = 0;
    double previousStamp = Now();
    uint32_t sheets = 0;
    bool last = false;
    uint32_t err = se::None;
    // A sheet that fails before its first block takes the stamp of the sheet before it.
    auto publishError = [&](uint32_t error) {
        auto page = std::make_shared<SPageData>();
        page->stamp = previousStamp;
        SScanData end;
        end.kind = SScanData::kError;
        end.status = error;
        AppendBlock(*page, std::move(end));
        std::lock_guard<std::mutex> lock(m_driverLock);
        m_pages.push_back(page);
    };
    do {
        err = WaitWhileBuffered();
        if (err != se::None) {
            // Paused and the scanner failed: the sheet that was not read carries the error.
            publishError(err);
            break;
        }
        auto page = std::make_shared<SPageData>();
        page->stamp = Now();
        if (!flags.needPageInfo) {
            std::lock_guard<std::mutex> lock(m_driverLock);
            m_pages.push_back(page);
        }
        bool aborted = false;
        bool whole = false;
        err = ReadSheet(flags, page, last, aborted, whole);
        bool hasData = false;
        bool begun = false;   // some of the sheet's lines came
        {
            std::lock_guard<std::mutex> lock(page->lock);
            for (const SScanData& b : page->blocks) {
                if (b.kind != SScanData::kData) continue;
                hasData = true;
                begun = begun || b.length > 0;
            }
        }
        SScanData end;   // an empty data block ends a sheet read whole
        if (aborted && err == se::None) {
            end.kind = SScanData::kAbort;
            last = true;
        } else if (err == se::NoPaper && flags.batch && sheets >= 1 && !begun && !PaperLeftInFeeder()) {
            // The feeder ran out after the last sheet: the batch is over.
            end.kind = SScanData::kError;
            end.status = SScanData::kEndOfBatch;
            err = se::None;
            last = true;
        } else if (err != se::None && !whole) {
            // No paper while a sheet is being read, or while the feeder still holds sheets,
            // is a feed that went wrong, not the end of the batch.
            end.kind = SScanData::kError;
            end.status = err;
        }
        if (!hasData && end.kind != SScanData::kData) page->stamp = previousStamp;
        AppendBlock(*page, std::move(end));
        if (flags.needPageInfo) {
            std::lock_guard<std::mutex> lock(m_driverLock);
            m_pages.push_back(page);
        }
        previousStamp = page->stamp;
        // The scanner failed after it had delivered the whole sheet: the sheet is kept and the
        // fault ends the batch after it.
        if (whole && err != se::None) publishError(err);
        ++sheets;
    } while (err == se::None && !last);
    m_readerError = err;
    m_readerRunning = false;
}

bool CKestZQ::PaperLeftInFeeder() {
    uint32_t status = 0;
    std::lock_guard<std::mutex> lock(m_deviceLock);
    return QueryStatus("DocumentReadyStatus", &status) == se::None && (status & kSensorDocumentsInFeeder) != 0;
}

uint32_t CKestZQ::ReadSheet(const SReaderFlags& flags, PagePtr& page, bool& last, bool& aborted, bool& whole) {
    double lastKeyPoll = -1e9;
    int emptyReads = 0;
    for (;;) {
        const uint32_t selector = m_zapSelector.load();
        if (selector != 0 && selector <= 32 && m_abort.load() == 0 &&
            (Now() - lastKeyPoll) * 1000.0 >= m_tuning.zapKeyPollMs) {
            lastKeyPoll = Now();
            uint32_t keys = 0;
            std::lock_guard<std::mutex> lock(m_deviceLock);
            if (QueryStatus("OperationpanelZapKeyStatus", &keys) == se::None &&
                (keys & (1u << (selector - 1)))) {
                int32_t expected = 0;
                m_abort.compare_exchange_strong(expected, 1);
            }
        }
        if (m_abort.load() != 0) {
            std::lock_guard<std::mutex> lock(m_deviceLock);
            uint32_t err = ExecObjectPosition(0);
            if (err != se::None) DecodeFailure(err);
            if (flags.batch) {
                err = ExecStopBatch();
                if (err != se::None) DecodeFailure(err);
            }
            aborted = true;
            last = true;
            return se::None;
        }

        SScanData block;
        block.data = TakeBlock();
        if (!block.data) return se::OutOfMemory;

        std::unique_lock<std::mutex> device(m_deviceLock);
        uint32_t valid = 0;
        bool ended = false;
        uint32_t err = ReadImageData(block.data.get(), kReadBlockSize, &valid, &ended);
        if (valid > kReadBlockSize) return se::OtherDeviceError;
        block.length = valid;
        if (err == se::None && !ended) {
            device.unlock();
            if (valid == 0 && ++emptyReads > kMaxEmptyReads) return se::OtherDeviceError;
            if (valid > 0) emptyReads = 0;
            AppendBlock(*page, std::move(block));
            continue;
        }
        if (ended) {
            // Every line of the sheet is in: a scanner that fails from here on (while it
            // confirms the end, describes the sheet or gets ready for the next) fails the
            // batch after this sheet, not the sheet.
            uint32_t e = err;
            if (e == se::None && flags.needPageInfo) {
                uint8_t info[16];
                const uint32_t kinds[3] = {kKindDocumentLength, kKindSheetInfo, kKindMargins};
                for (uint32_t kind : kinds) {
                    uint32_t length = sizeof info;
                    e = ExecRead(&length, info, kind);
                    if (e != se::None) {
                        e = DecodeFailure(e);
                        break;
                    }
                    if (length < sizeof info) {
                        e = se::OtherDeviceError;
                        break;
                    }
                    std::lock_guard<std::mutex> lock(page->lock);
                    if (kind == kKindDocumentLength) page->documentLength = GetBE32(info + 12);
                    else if (kind == kKindSheetInfo) page->totalLength = GetBE32(info + 12);
                    else
                        for (int i = 0; i < 4; ++i) page->margins[i] = GetBE32(info + 4 * i);
                }
            }
            if (e != se::None && flags.needPageInfo) {
                // What the scanner did not describe is measured from the sheet's data.
                std::lock_guard<std::mutex> lock(page->lock);
                page->totalLength = kLengthNotReported;
            }
            if (e == se::None) e = WaitSheetEndStatus();
            device.unlock();
            if (!flags.batch) last = true;
            block.status = SScanData::kLastBlock;
            AppendBlock(*page, std::move(block));
            whole = true;
            return e;
        }
        device.unlock();
        if (err == se::DoubleFeed && flags.jamless) {
            // The scanner describes no sheet after a double feed: the image thread measures
            // the kept sheet from its data.
            if (flags.needPageInfo) {
                std::lock_guard<std::mutex> lock(page->lock);
                page->totalLength = kLengthNotReported;
            }
            block.status = SScanData::kLastBlockDoubleFeedKept;
            AppendBlock(*page, std::move(block));
            last = true;
            return se::None;
        }
        return err;
    }
}
