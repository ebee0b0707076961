// CKestZQ: the reader thread. It reads every sheet of a batch from the scanner in blocks of
// 2 MiB and queues them for the image thread, one SPageData per sheet, ending each sheet
// with a record: an empty data block, an abort record or an error record.
//
// It stops reading while too much raw data waits for the image thread, so that a host that
// takes no lines cannot make the driver hold a whole batch in memory.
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

}  // namespace

std::unique_ptr<uint8_t[]> CKestZQ::TakeBlock() {
    {
        std::lock_guard<std::mutex> lock(m_blockPoolLock);
        if (!m_blockPool.empty()) {
            std::unique_ptr<uint8_t[]> block = std::move(m_blockPool.back());
            m_blockPool.pop_back();
            return block;
        }
    }
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[kReadBlockSize]);
}

void CKestZQ::GiveBackBlock(std::unique_ptr<uint8_t[]>& block) {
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
    if (m_buffered.load() <= m_tuning.pauseAbove) return se::None;
    m_readerPaused = true;
    double lastCheck = Now();
    uint32_t err = se::None;
    while (m_buffered.load() >= m_tuning.resumeBelow && m_abort.load() == 0 &&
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
