// The scanner model's driver: owns one scanner for the data source. It configures a scan
// (windows, scan modes, light calibration), reads every sheet of a batch on a reader thread,
// turns each sheet into finished lines on an image thread (the library's model pipeline) and
// hands lines to the host on request. It also answers status queries, writes the scanner's
// maintenance counters and runs the final and preview filters.
//
// Threads: every public call comes from the host's thread (the reader thread itself polls the
// panel key). Waits on the host's thread sleep and then run the host's run loop through the
// pump function, so the host's timers and windows keep working. Lock order: the driver lock
// (page list) before a sheet's lock; the image buffers' and the current-page lock are never
// held together with another of them.
//
// Every operation returns a scanner error code (kd/ScannerErrors.h) and never throws.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CKestZQProtocol.h"
#include "Core/CImg.h"
#include "DriverQueues.h"
#include "ImageFilterParam.h"
#include "ScanParam.h"

// The scanner information record of "ScannerInfo": strings with their terminating zero.
struct SScannerInfo {
    char product[32];
    char vendor[32];
    char revision[32];
    uint8_t ultrasonic;   // 1: double feeds are detected by ultrasound
};
static_assert(sizeof(SScannerInfo) == 97);

// The service data of "ServiceData".
struct SServiceData {
    uint32_t totalCount;
    uint32_t rollerCount;
    uint32_t padCount;
    uint32_t cardCount;
};
static_assert(sizeof(SServiceData) == 16);

// Host-side timing and the reader's buffering limits. The defaults are the driver's; tests
// shorten them.
struct SDriverTuning {
    uint32_t hostSleepMs = 100;          // sleep between run-loop slices while the host waits
    double runLoopSlice = 0.1;           // seconds handed to the pump per wait step
    // The reader begins no sheet above this many bytes waiting (and never above 128 MiB)
    uint64_t pauseAbove = 0x25800000;
    uint64_t resumeBelow = 0x12C00000;   // ... and goes on below this many (or 64 MiB)
    uint32_t pausePollMs = 1000;         // the paused reader's sleep
    uint32_t pauseTestUnitReadyMs = 5000;// TEST UNIT READY while paused, this often
    uint32_t zapKeyPollMs = 2000;        // panel-key poll of the reader, at most this often
    uint32_t imagePollMs = 10;           // the image thread's wait for more raw data
};

class CKestZQ : public CKestZQProtocol {
public:
    // Runs the host's run loop for at most the given seconds (default mode).
    using PumpFn = std::function<void(double seconds)>;
    // Runs the host's run loop until done() holds, checking it every few milliseconds, or
    // for at most the given seconds (default mode).
    using PumpUntilFn = std::function<void(double seconds, const std::function<bool()>& done)>;
    // Seconds on a monotonic clock.
    using ClockFn = std::function<double()>;

    static constexpr double kCalibrationReuseSeconds = 300.0;
    static constexpr uint32_t kReadBlockSize = kRawBlockBytes;
    static constexpr uint32_t kWindowMargin = 472;     // 1/1200 inch before the top edge

    explicit CKestZQ(const SScannerDesc& desc);
    ~CKestZQ() override;

    void SetRunLoopPump(PumpFn pump);
    // With it, the host's waits for the driver's threads keep the host's run loop going the
    // whole time and end as soon as there is something to do, instead of sleeping a step
    // and then running the loop for a slice.
    void SetRunLoopPumpUntil(PumpUntilFn pump);
    void SetClock(ClockFn clock);
    void SetTuning(const SDriverTuning& tuning);

    // --- session and scan -----------------------------------------------------------------
    uint32_t OpenSession() override;
    uint32_t CloseSession() override;
    // Without a record: only checks and reserves the device. A device that is not this
    // scanner model gives 0x100 (scanner not found).
    uint32_t StartScan(tagScanParam* param) override;
    uint32_t ScanPage(tagScanParam* param) override;
    uint32_t ReadLines(uint8_t* dst, uint32_t dstBytesPerLine, uint32_t* lines) override;
    uint32_t ScanComplete() override;
    uint32_t FinishScan() override;
    uint32_t AbortScan() override;
    uint32_t GetResponse() override;

    // 0 off, else the panel-key bit (counted from 1) whose press aborts the batch.
    void SetZapkeyAbort(uint32_t selector);
    // A protected buffer keeps its lines after they were read; turning protection off
    // rewinds it so the page can be read again.
    void ProtectImageBuffer(uint8_t on);
    uint32_t Refresh();
    void SetOcrPath(const char* folder);

    // --- status and maintenance -----------------------------------------------------------
    // value: see the key table in the class notes of CKestZQ+Status.cpp. Unknown keys: 0.
    uint32_t GetStatus(const char* key, void* value) override;
    uint32_t SetMaxScanLength(uint32_t length);
    uint32_t SetVerticalScalingControlValue(double value);
    uint32_t SetSerialNumber(const char* serial);   // 16 bytes are taken
    uint32_t ClearRollerCounter(uint8_t pad);
    // counts: total, roller, pad. A total below either other count gives 3 and sends nothing.
    uint32_t SetScanCounter(const uint32_t counts[3]);

    // --- filters and the current page -----------------------------------------------------
    // Final filter of the current image buffer; 0 and nothing done without one or when it
    // was already filtered.
    uint32_t ApplyImageFilter(const SImageFilterParam& filter);
    // Preview filter on the caller's 8-bit pixels. When the size changes, *pixels receives a
    // new buffer (new[]) that the caller then owns and frees with delete[]; the caller's old
    // buffer stays the caller's. A 1-bit result comes back as bytes 0 and 255.
    uint32_t ApplyImageFilter(uint8_t** pixels, uint32_t* width, uint32_t* height,
                              uint32_t* bytesPerLine, uint32_t bitsPerSample,
                              uint32_t samplesPerPixel, uint32_t resolution,
                              const SImageFilterParam& filter);
    // Bytes per line × height of the current image buffer (0 without one).
    uint32_t GetThumbnailImageInfo(uint32_t* width, uint32_t* height, uint32_t* bytesPerLine,
                                   uint32_t* bitsPerSample, uint32_t* samplesPerPixel);
    // Copies every line of the current buffer to dst, bytesPerLine apart; 0, or the first
    // non-zero answer of cancel (asked after each line).
    uint32_t CopyThumbnailImage(uint8_t* dst, uint8_t (*cancel)(void*), void* context);
    uint32_t GetPageError();

    // --- diagnostics ----------------------------------------------------------------------
    uint64_t BufferedBytes() const { return m_buffered.load(); }
    bool IsReaderPaused() const { return m_readerPaused.load(); }
    bool IsReaderRunning() const { return m_readerRunning.load(); }
    uint32_t MaxScanWidth() const { return m_maxWidth; }
    // The last sheet ended with a double feed kept in jam-less feeding: no sheet follows.
    bool EndOfBatchSeen() const { return m_endOfBatch; }
    uint32_t MaxScanLength() const { return m_maxLength; }

private:
    using PagePtr = std::shared_ptr<SPageData>;

    struct SCalibrationKey {
        uint8_t previewScan = 0;
        uint32_t windows = 0;
        uint32_t scanX = 0, scanY = 0;
        float left = 0, width = 0;
        uint32_t scanColor = 0;
        uint32_t dropOut[2] = {}, enhance[2] = {};
        uint8_t card = 0;
        double time = 0;
    };

    // Reader snapshot taken at the start of a batch.
    struct SReaderFlags {
        bool batch = false;
        bool needPageInfo = false;
        bool jamless = false;
    };

    // Host waits: one step of a wait for `done` (a sleep, then a slice of the host's run
    // loop; or the loop until done() with the pump that can end early).
    void HostWait(const std::function<bool()>& done);
    double Now() const;

    // Scan set-up (CKestZQ.cpp).
    uint32_t CheckAndReserve();
    uint32_t ConfigureScan(tagScanParam& p);
    uint32_t SendWindows(const tagScanParam& p);
    uint32_t SendScanModes(const tagScanParam& p);
    uint32_t Failed(uint32_t error);   // decodes a stall or check condition
    void FreePages();
    void ClearImageBuffers();
    void JoinThreads();
    uint32_t Sides() const;            // n: 1 or 2

    // Calibration (CKestZQ+Calibration.cpp).
    uint32_t AdjustLight();
    bool CalibrationFits() const;
    void ReleaseCalibration();

    // Reader (CKestZQ+Reader.cpp).
    void ReaderThread();
    // Reads one sheet's blocks; whole: every line of the sheet arrived (an error returned with
    // it came after the sheet's data).
    uint32_t ReadSheet(const SReaderFlags& flags, PagePtr& page, bool& last, bool& aborted, bool& whole);
    // The feeder's sensor still sees paper (asked from the reader thread).
    bool PaperLeftInFeeder();
    uint32_t WaitWhileBuffered();
    void AppendBlock(SPageData& page, SScanData block);
    // Blocks of kReadBlockSize bytes for the reader: one the image thread is done with is
    // taken again, so the reader writes into memory that is already mapped instead of
    // faulting in fresh pages while the scanner waits for the next READ.
    RawBlockPtr TakeBlock();
    void GiveBackBlock(RawBlockPtr& block);
    static constexpr size_t kPooledBlocks = 16;

    // Image thread (CKestZQ+ImageThread.cpp).
    void ImageProcessing();
    uint32_t ProcessSheet(const PagePtr& page);
    void Publish(int side, Kdi::Ipvex::CImg& image, const Kdi::tagIMAGEINFO& outInfo,
                 double stamp, uint8_t blank);

    // Status (CKestZQ+Status.cpp).
    uint32_t QueryStatus(const char* key, void* value);
    uint32_t BatchTransferCount(uint32_t* count);
    uint32_t ReadBlock(uint32_t kind, uint8_t* block, uint32_t* length, int tries);
    uint32_t WriteBlock(uint32_t kind, const std::function<uint32_t(uint8_t*, uint32_t)>& change);
    uint32_t FillScannerInfo();
    void WaitForReader();

    // Hooks.
    PumpFn m_pump;
    PumpUntilFn m_pumpUntil;
    ClockFn m_clock;
    SDriverTuning m_tuning;

    std::atomic<uint32_t> m_pageError{0};
    tagScanParam m_param{};
    bool m_haveParam = false;

    SImageData m_image[2];
    SImageData* m_current = nullptr;
    std::list<PagePtr> m_pages;            // guarded by m_driverLock
    std::thread m_reader;
    std::thread m_imageThread;
    std::atomic<bool> m_imageRunning{false};
    std::atomic<bool> m_readerRunning{false};
    std::atomic<int32_t> m_abort{0};
    std::atomic<bool> m_protected{false};
    bool m_endOfBatch = false;

    Kdi::Ipvex::CImg m_white[2];
    Kdi::Ipvex::CImg m_black[2];
    SCalibrationKey m_calKey;

    std::mutex m_driverLock;
    SScannerInfo m_info{};
    bool m_infoValid = false;
    std::atomic<uint32_t> m_zapSelector{0};
    std::atomic<uint64_t> m_buffered{0};
    std::mutex m_currentPageLock;
    PagePtr m_currentPage;                  // guarded by m_currentPageLock
    uint32_t m_maxWidth = 0;
    uint32_t m_maxLength = 0;
    uint32_t m_offsetWord = 0;

    std::mutex m_blockPoolLock;
    std::vector<RawBlockPtr> m_blockPool;   // guarded by m_blockPoolLock

    // Serialises the device between a paused reader and a status query.
    std::mutex m_deviceLock;
    std::atomic<bool> m_readerPaused{false};
    std::atomic<uint32_t> m_readerError{0};
};
