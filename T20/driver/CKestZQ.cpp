// CKestZQ: session, scan set-up, the host's side of a page (ScanPage, ReadLines,
// ScanComplete) and the end of a scan.
#include "CKestZQ.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "EntryPoints.h"
#include "kd/ScannerErrors.h"

namespace se = kd::scanerr;
using namespace kd::proto;

CKestZQ::CKestZQ(const SScannerDesc& desc) : CKestZQProtocol(desc) {}

// The threads must end before the members go: destroying a joinable std::thread ends the process.
// An abort of 1 also releases a reader paused for the host, which JoinThreads would otherwise wait
// for in vain.
CKestZQ::~CKestZQ() {
    if (m_abort.load() == 0 && (m_readerRunning.load() || m_imageRunning.load())) m_abort = 1;
    JoinThreads();
    if (m_interfaceOpen) CloseSession();
}

void CKestZQ::SetRunLoopPump(PumpFn pump) { m_pump = std::move(pump); }
void CKestZQ::SetRunLoopPumpUntil(PumpUntilFn pump) { m_pumpUntil = std::move(pump); }
void CKestZQ::SetClock(ClockFn clock) { m_clock = std::move(clock); }
void CKestZQ::SetTuning(const SDriverTuning& tuning) { m_tuning = tuning; }

double CKestZQ::Now() const {
    if (m_clock) return m_clock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// One bounded wait, not a guarantee. The until-pump gets the condition and a time limit in
// seconds, 10 ms and a slice of 0.02 making 0.03; without it the host sleeps once and done is not
// asked at all. Callers therefore loop and test their condition again.
void CKestZQ::HostWait(const std::function<bool()>& done) {
    if (m_pumpUntil) {
        m_pumpUntil(m_tuning.hostSleepMs / 1000.0 + m_tuning.runLoopSlice, done);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(m_tuning.hostSleepMs));
    if (m_pump) m_pump(m_tuning.runLoopSlice);
}

uint32_t CKestZQ::Sides() const {
    return (m_param.sides == 2 || m_param.foldedLargeSize || m_param.card) ? 2 : 1;
}

uint32_t CKestZQ::Failed(uint32_t error) { return DecodeFailure(error); }

// ---- session ---------------------------------------------------------------------------

uint32_t CKestZQ::OpenSession() {
    // If the base cannot open the session, the state below stays as it was. Clearing m_haveParam
    // makes ScanPage refuse to run until a scan is configured, and clearing m_infoValid makes the
    // next ScannerInfo ask the device.
    uint32_t err = CKestZQProtocol::OpenSession();
    if (err != se::None) return err;
    m_readPipe = 1;
    m_writePipe = 2;
    m_imageRunning = false;
    m_readerRunning = false;
    m_abort = 0;
    m_protected = false;
    m_zapSelector = 0;
    m_buffered = 0;
    m_param = tagScanParam{};
    m_haveParam = false;
    std::memset(&m_info, 0, sizeof m_info);
    m_infoValid = false;
    m_state = kStateOpen;
    return se::None;
}

uint32_t CKestZQ::CloseSession() {
    // A reader paused for the host would wait for lines nobody takes any more.
    if (m_abort.load() == 0 && (m_readerRunning.load() || m_imageRunning.load())) m_abort = 1;
    // The threads end before the interface closes beneath them. The clean-up below runs even if
    // closing fails, and that error is returned last.
    JoinThreads();
    uint32_t err = CKestZQProtocol::CloseSession();
    ReleaseCalibration();
    FreePages();
    ClearImageBuffers();
    m_current = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_blockPoolLock);
        m_blockPool.clear();
    }
    return err;
}

void CKestZQ::JoinThreads() {
    if (m_imageThread.joinable()) m_imageThread.join();
    if (m_reader.joinable()) m_reader.join();
}

void CKestZQ::FreePages() {
    std::lock_guard<std::mutex> lock(m_driverLock);
    m_pages.clear();
    m_buffered = 0;
}

void CKestZQ::ClearImageBuffers() {
    for (SImageData& image : m_image) {
        std::lock_guard<std::mutex> lock(image.lock);
        image.ResetLocked();
    }
}

// ---- scan set-up -----------------------------------------------------------------------

uint32_t CKestZQ::CheckAndReserve() {
    SInquiryData inquiry;
    uint8_t type = 0;
    uint32_t err = ExecInquiry(inquiry.vendor, inquiry.product, inquiry.revision, &type);
    if (err != se::None) return Failed(err);
    // Another device must not be reported as a usable scanner: nothing of it would be
    // configured and its geometry would stay zero. It is there, so it is not called missing.
    if (!IsSupportedDevice(inquiry.vendor, type)) return se::UnsupportedDevice;
    if (!m_infoValid) {
        std::memset(&m_info, 0, sizeof m_info);
        std::memcpy(m_info.product, inquiry.product, 16);
        std::memcpy(m_info.vendor, inquiry.vendor, 8);
        std::memcpy(m_info.revision, inquiry.revision, 4);
    }

    for (int attempt = 0; attempt < 3; ++attempt) {
        err = ExecTestUnitReady();
        if (err == se::None) break;
        err = Failed(err);
        // A failure that decodes to None counts as ready, and a hardware error is not tried again;
        // other failures get up to three attempts.
        if (err == se::None || err == se::HardwareError) break;
    }
    if (err != se::None) return err;

    err = ExecReserveUnit();
    if (err != se::None) return Failed(err);
    SVitalProductData vpd;
    err = ExecInquiryEx(&vpd);
    if (err != se::None) return Failed(err);
    if (vpd.xBaseResolution == 0 || vpd.yBaseResolution == 0) return se::OtherDeviceError;
    m_info.ultrasonic = vpd.UltrasoundDoubleFeed() ? 1 : 0;
    m_infoValid = true;
    // The 64-bit product keeps large dot counts from overflowing. 5100 dots at 600 per inch give
    // 10200, which is 8.5 inches in 1/1200.
    m_maxWidth = uint32_t(uint64_t(vpd.maxWidthDots) * 1200 / vpd.xBaseResolution);
    m_maxLength = uint32_t(uint64_t(vpd.maxLengthDots) * 1200 / vpd.yBaseResolution);
    return se::None;
}

// Works on a copy of the request and writes it back only on success, adjusted to what will be
// scanned. Without param the scanner is checked and reserved but no scan is configured, so
// ScanPage answers CommandSequenceError.
uint32_t CKestZQ::StartScan(tagScanParam* param) {
    tagScanParam request{};
    if (param) request = *param;
    JoinThreads();
    // Takes and clears a pending abort in one step. A 1, not yet reported, stops the start after
    // the clean-up but before a command is sent; a 2, already reported, does not.
    const int32_t priorAbort = m_abort.exchange(0);
    m_haveParam = false;
    m_imageRunning = false;
    m_readerRunning = false;
    m_current = nullptr;
    m_endOfBatch = false;
    m_pageError = 0;
    FreePages();
    ClearImageBuffers();
    if (priorAbort == 1) return se::OperatorAbort;

    // Set before the first command so that FinishScan releases the unit even if the set-up fails
    // halfway.
    m_state = kStateScanStarted;
    ClearIO();
    uint32_t err = CheckAndReserve();
    if (err == se::None && param) err = ConfigureScan(request);
    if (err != se::None) {
        m_protected = false;
        return err;
    }
    if (param) *param = request;
    return se::None;
}

uint32_t CKestZQ::ConfigureScan(tagScanParam& p) {
    uint32_t ready = 0;
    uint32_t err = QueryStatus("DocumentReadyStatus", &ready);
    if (err != se::None) return err;
    // No sheet in the feeder but a card in the path switches the request to card mode, which rules
    // out batch feeding and so skips the position command below.
    if (!(ready & kSensorDocumentsInFeeder) && (ready & kSensorCardInPath)) {
        p.card = 1;
        p.rotateFeedingDirection = 1;
        p.batchFeeding = 0;
    }
    if (p.batchFeeding) {
        err = ExecObjectPosition(1);
        if (err != se::None) return Failed(err);
    }
    uint8_t counter[kParameterBlockSize] = {};
    uint32_t length = kParameterBlockSize;
    err = ExecRead(&length, counter, kKindCounterBlock);
    if (err != se::None) return Failed(err);
    if (length < 4) return se::OtherDeviceError;
    m_offsetWord = GetBE32(counter);

    // Resolutions: the optical X resolution is 300 or 600; Y follows the request.
    const bool moire = (p.reduceMoire & 0xFFFF) != 0;
    // The low half of reduceMoire switches it on, the high half is the level less one: 0x00010001
    // is on at level 2, which scans at 600 for a request up to 300.
    const uint32_t moireLevel = (p.reduceMoire >> 16) + 1;
    uint32_t sx = 300, sy = 300;
    if (p.autoResolution) {
        sx = sy = moire ? 600 : 300;
    } else if (moire && p.resolution <= 300) {
        sx = sy = moireLevel >= 2 ? 600 : 300;
    } else {
        if (p.resolution > 300) p.reduceMoire = 0;
        switch (p.resolution) {
        case 100: case 150: sx = 300; sy = 150; break;
        case 200: sx = 300; sy = 200; break;
        case 240: sx = 300; sy = 240; break;
        case 300: sx = 300; sy = 300; break;
        case 400: sx = 600; sy = 400; break;
        case 600: sx = 600; sy = 600; break;
        default:
            // Other values keep their own Y resolution within 150 to 600: 250 gives 300 x 250, 120
            // gives 300 x 150, 500 gives 600 x 500.
            sx = p.resolution > 300 ? 600 : 300;
            sy = std::clamp<uint32_t>(p.resolution, 150, 600);
            break;
        }
    }
    p.scanXResolution = sx;
    p.scanYResolution = sy;
    const bool colour = (p.bleedThrough & 0xFFFF) != 0 || p.pixelType == kPixelTypeRGB ||
                        p.pixelType == kPixelTypeDetect;
    p.scanColor = colour ? 2 : 1;

    float top = p.top, length1200 = p.length;
    if (p.detectPageSize || p.deskew || p.removeShadow || p.rotateFeedingDirection) {
        // One margin above and one below: the top moves up by kWindowMargin, so the length must
        // grow by two.
        top -= float(kWindowMargin);
        length1200 += float(2 * kWindowMargin);
    }
    p.imageWidth = 0;
    // The image height follows the requested resolution and length, the scan lines the Y scan
    // resolution and the widened window. A length of 13200 (11 inches) at 100 gives 1100 rows from
    // 1650 lines at 150, margins aside.
    p.imageHeight = uint32_t(double(p.length) * p.resolution / 1200.0);
    p.scanLines = uint32_t(double(sy) * length1200 / 1200.0);
    if (!m_info.ultrasonic) p.doubleFeedByUltrasound = 0;

    m_param = p;
    m_haveParam = true;
    err = AdjustLight();
    if (err != se::None) return err;

    const uint8_t composition = colour ? kCompositionColour : kCompositionGrey;
    for (uint8_t id = 0; id < 2; ++id) {
        SWindowInfo w;
        w.windowId = id;
        w.xResolution = uint16_t(sx);
        w.yResolution = uint16_t(sy);
        w.upperLeftX = 0;
        w.upperLeftY = int32_t(top);
        w.width = m_maxWidth;
        // Converting a negative float to unsigned is undefined, hence the floor of 0.
        w.length = uint32_t(std::max(0.0f, length1200));
        w.composition = composition;
        w.bitsPerPixel = 8;
        err = ExecSetWindow(w);
        if (err != se::None) return Failed(err);
    }
    return SendScanModes(p);
}

uint32_t CKestZQ::SendScanModes(const tagScanParam& p) {
    SScanModeParam page30;
    page30.selector = 0;
    page30.p4 = p.doubleFeedByLength;
    page30.p5 = p.doubleFeedByUltrasound;
    page30.p6 = p.jamlessFeeding;
    uint32_t err = ExecDefineScanMode(page30);
    if (err != se::None) return Failed(err);

    SScanModeParam page32;
    page32.selector = 1;
    page32.p4 = uint8_t((p.foldedLargeSize || p.card) ? 2 : p.sides);
    page32.p5 = p.batchFeeding;
    page32.p6 = (p.detectPageSize || p.removeShadow || p.rotateFeedingDirection) ? 1 : 0;
    page32.value8 = p.previewScan ? 1 : 0;
    page32.p10 = p.card;
    err = ExecDefineScanMode(page32);
    if (err != se::None) return Failed(err);

    SScanModeParam page36;
    page36.selector = 2;
    // Drop-out and enhancement settings go out for a grey scan only; a colour scan sends the
    // record with its defaults. For a card, front and back change places.
    if (p.scanColor != 2) {
        page36.p4 = uint8_t(p.dropOutFront);
        page36.p5 = uint8_t(p.dropOutBack);
        page36.p6 = uint8_t(p.colorEnhanceFront);
        page36.p7 = uint8_t(p.colorEnhanceBack);
        if (p.card) {
            std::swap(page36.p4, page36.p5);
            std::swap(page36.p6, page36.p7);
        }
    }
    err = ExecDefineScanMode(page36);
    if (err != se::None) return Failed(err);
    return se::None;
}

// ---- pages ------------------------------------------------------------------------------

uint32_t CKestZQ::ScanPage(tagScanParam* param) {
    // A null m_current means that a new sheet is due. After the front of a two-sided sheet
    // ScanComplete leaves it on the back image, and this call then skips feeding and waiting and
    // just describes that side.
    m_pageError = 0;
    if (param && m_haveParam) *param = m_param;
    if (!m_haveParam) return se::CommandSequenceError;

    if (!m_current) {
        m_endOfBatch = false;
        const bool firstOfBatch = m_state == kStateScanStarted;
        // With batch feeding one scan command covers the batch; without it each sheet needs its
        // own.
        if (!m_param.batchFeeding || firstOfBatch) {
            uint8_t ids[2] = {0, 1};
            uint32_t count = 2;
            if (Sides() == 1) {
                count = 1;
                ids[0] = m_param.sides == 1 ? 1 : 0;
            }
            uint32_t err = ExecScan(count, ids);
            if (err != se::None) return Failed(err);
        }
        if (firstOfBatch || (!m_param.batchFeeding && !m_readerRunning.load())) {
            // Assigning over a joinable std::thread ends the process, so the finished reader is
            // joined first. The running flag is raised before the thread starts; otherwise the
            // wait below could take a reader that has not begun for one that has ended.
            if (m_reader.joinable()) m_reader.join();
            m_readerRunning = true;
            m_reader = std::thread(&CKestZQ::ReaderThread, this);
        }

        // Wait for the next sheet's first block or its end record.
        auto sheetArrived = [this] {
            std::lock_guard<std::mutex> lock(m_driverLock);
            if (!m_readerRunning.load()) return true;
            if (m_pages.empty()) return false;
            std::lock_guard<std::mutex> pageLock(m_pages.front()->lock);
            return !m_pages.front()->blocks.empty();
        };
        uint32_t error = 0;
        for (;;) {
            HostWait(sheetArrived);
            PagePtr page;
            {
                std::lock_guard<std::mutex> lock(m_driverLock);
                if (!m_pages.empty()) page = m_pages.front();
            }
            if (!page) {
                if (!m_readerRunning.load()) {
                    // The reader ended without publishing a sheet: nothing more will come.
                    std::lock_guard<std::mutex> lock(m_driverLock);
                    // The queue is looked at again under the lock: the reader may have published a
                    // sheet and ended between the first look and the test of its flag.
                    if (m_pages.empty()) {
                        error = m_readerError.load() ? m_readerError.load() : se::StopWithoutMessage;
                        break;
                    }
                }
                continue;
            }
            std::lock_guard<std::mutex> lock(page->lock);
            for (const SScanData& block : page->blocks) {
                if (block.kind == SScanData::kAbort) {
                    m_abort = 2;
                    error = se::OperatorAbort;
                    break;
                }
                if (block.kind == SScanData::kError) {
                    error = block.status;
                    break;
                }
            }
            if (!page->blocks.empty()) break;
        }
        if (error != 0 && error != se::OperatorAbort) m_pageError = error;
        if (error != 0) return error;

        m_current = &m_image[0];
        // The previous image thread fills the same buffers, so it must be done before they are
        // cleared.
        if (m_imageThread.joinable()) m_imageThread.join();
        // The buffers describe the sheet the new image thread fills, not the one before.
        ClearImageBuffers();
        m_imageRunning = true;
        m_imageThread = std::thread(&CKestZQ::ImageProcessing, this);

        const tagScanParam& p = m_param;
        // These settings depend on the whole sheet, its size, type, direction or blankness, so the
        // call waits for the image thread to end. Otherwise it returns at once, and lines can be
        // read while the sheet is still being processed.
        if (p.detectPageSize || p.pixelType == kPixelTypeDetect || (p.blankSkip & 0xFFFF) ||
            p.jamlessFeeding || p.recognizeDirection || p.autoResolution) {
            while (m_imageRunning.load()) HostWait([this] { return !m_imageRunning.load(); });
            m_imageThread.join();
            if (m_pageError.load() == se::EndOfBatch) m_endOfBatch = true;
        }
        const uint32_t pageError = m_pageError.load();
        if (pageError != 0 && pageError != se::EndOfBatch) return pageError;
    }

    if (param) {
        *param = m_param;
        std::lock_guard<std::mutex> lock(m_current->lock);
        if (m_current->width != 0) {
            param->detectedPixelType = m_current->pixelType;
            param->imageWidth = m_current->width;
            param->imageHeight = m_current->height;
            param->blankPage = m_current->blank;
            param->detectedResolution = m_current->resolution;
        } else {
            // The band pipeline delivers the page at its last band: until then the page
            // takes the geometry it was asked for.
            param->imageWidth = uint32_t(std::max(0.0, double(m_param.width) * m_param.resolution / 1200.0));
        }
    }
    // A double feed kept at the end of the batch: the page is whole and described above; the
    // caller hears why the batch ends after it, so that it can offer to keep the page.
    return m_endOfBatch ? se::EndOfBatch : se::None;
}

// Delivers up to *lines whole lines, dstBytesPerLine apart in dst, and sets *lines to the number
// copied. It waits for at least one line, an error or the end of the page; 0 lines with None means
// the page is finished or none is open.
uint32_t CKestZQ::ReadLines(uint8_t* dst, uint32_t dstBytesPerLine, uint32_t* lines) {
    if (!lines) return se::IllegalRequest;
    const uint32_t wanted = *lines;
    *lines = 0;
    if (!m_current) return se::None;
    SImageData& buffer = *m_current;
    uint32_t error = 0;
    for (;;) {
        bool finished = false;
        {
            std::lock_guard<std::mutex> lock(buffer.lock);
            const uint32_t bpl = buffer.bytesPerLine;
            uint64_t available = 0;
            for (const SImageChunk& c : buffer.chunks)
                available += c.image.getImageSize() - std::min(c.delivered, c.image.getImageSize());
            const uint64_t whole = bpl ? available / bpl : 0;
            if (whole > 0 && wanted > 0 && dst) {
                const uint32_t n = uint32_t(std::min<uint64_t>(wanted, whole));
                // The shorter line length limits the copy: with 640 bytes in the image and 600 in
                // dst, 600 are copied and the source still steps by 640. With a wider dst the rest
                // of the line is not written.
                const uint32_t copy = std::min(dstBytesPerLine, bpl);
                // Under protection, used-up chunks are parked here so that the loop reaches the
                // next one, then put back in front in their old order. Later calls pass over them
                // until ProtectImageBuffer rewinds them.
                std::list<SImageChunk> setAside;
                uint32_t done = 0;
                while (done < n && !buffer.chunks.empty()) {
                    SImageChunk& c = buffer.chunks.front();
                    const uint32_t size = c.image.getImageSize();
                    const auto* info = static_cast<const Kdi::tagIMAGEINFO*>(c.image);
                    while (done < n && c.delivered + bpl <= size) {
                        std::memcpy(dst + uint64_t(done) * dstBytesPerLine, info->pImage + c.delivered, copy);
                        c.delivered += bpl;
                        ++done;
                    }
                    if (c.delivered + bpl > size) {
                        if (m_protected.load())
                            setAside.splice(setAside.end(), buffer.chunks, buffer.chunks.begin());
                        else
                            buffer.chunks.pop_front();
                    }
                }
                buffer.chunks.splice(buffer.chunks.begin(), setAside);
                *lines = done;
            }
            // Less than one line is left and no image thread runs to add more. The 1 covers a page
            // whose line length is still 0.
            finished = available < std::max<uint32_t>(bpl, 1) && !m_imageRunning.load();
        }
        if (m_abort.load() == 2) error = se::OperatorAbort;
        else if (m_pageError.load() != 0 && m_pageError.load() != se::EndOfBatch) error = m_pageError.load();
        if (*lines > 0 || error != 0) break;
        // A page that ended short leaves nothing more to wait for.
        if (finished) break;
        // A requested abort is honoured here, when no line is left to hand over, and 2 marks it as
        // reported.
        if (m_abort.load() == 1) {
            m_abort = 2;
            error = se::OperatorAbort;
            break;
        }
        // The condition takes buffer.lock itself, so the wait stands outside the block that holds
        // it.
        HostWait([this, &buffer] {
            if (!m_imageRunning.load() || m_abort.load() != 0 || m_pageError.load() != 0) return true;
            std::lock_guard<std::mutex> lock(buffer.lock);
            for (const SImageChunk& c : buffer.chunks)
                if (buffer.bytesPerLine != 0 && c.delivered + buffer.bytesPerLine <= c.image.getImageSize()) return true;
            return false;
        });
    }
    // An error ends protection, so that ScanComplete frees the chunks.
    if (error != 0 && m_protected.load()) m_protected = false;
    return error;
}

// Protection lets the host read a page twice: while it is on, ReadLines keeps the chunks, and
// switching it off rewinds them so that the next read starts from the first line. That second pass
// frees them.
void CKestZQ::ProtectImageBuffer(uint8_t on) {
    if (m_protected.load() && !on && m_current) {
        std::lock_guard<std::mutex> lock(m_current->lock);
        for (SImageChunk& c : m_current->chunks) c.delivered = 0;
    }
    m_protected = on != 0;
}

uint32_t CKestZQ::ScanComplete() {
    CDocScanner::ScanComplete();
    if (!m_current) return se::None;
    if (!m_protected.load()) {
        std::lock_guard<std::mutex> lock(m_current->lock);
        m_current->chunks.clear();
    }
    const bool duplex = m_param.sides == 2 && !m_param.foldedLargeSize;
    // Front goes to back, back to null. The next ScanPage then describes the back without feeding,
    // and the one after fetches a new sheet.
    m_current = (duplex && m_current == &m_image[0]) ? &m_image[1] : nullptr;
    return se::None;
}

uint32_t CKestZQ::FinishScan() {
    // Lets running threads finish in their own time and raises the abort only for a paused reader.
    // A failed release is returned, but the clean-up goes on.
    uint32_t err = se::None;
    if (m_state >= kStateScanStarted) {
        // A paused reader waits for the host to take lines; nobody will now.
        while (m_imageRunning.load() || m_readerRunning.load()) {
            if (m_readerPaused.load() && m_abort.load() == 0) m_abort = 1;
            // Also wakes when the reader pauses during the wait, so that the loop can raise the
            // abort.
            HostWait([this] {
                return !(m_imageRunning.load() || m_readerRunning.load()) ||
                       (m_readerPaused.load() && m_abort.load() == 0);
            });
        }
        JoinThreads();
        err = ExecReleaseUnit();
        if (err != se::None) err = Failed(err);
        m_abort = 0;
        FreePages();
        // The library keeps page buffers for the next page; after the batch there is none
        // soon, and an idle process should hold no page memory.
        Kdi::Ipvex::ZQNimbo::releaseIdleMemory();
    }
    m_state = kStateOpen;
    return err;
}

uint32_t CKestZQ::AbortScan() {
    // A 2, already reported, is not turned back into a request, and without an open session there
    // is nothing to abort.
    if (m_abort.load() == 0 && m_interfaceOpen) m_abort = 1;
    return se::None;
}

uint32_t CKestZQ::GetResponse() { return CKestZQProtocol::GetResponse(); }

void CKestZQ::SetZapkeyAbort(uint32_t selector) { m_zapSelector = selector; }

uint32_t CKestZQ::Refresh() {
    uint32_t err = ExecErrorClear();
    return err == se::None ? err : Failed(err);
}

void CKestZQ::SetOcrPath(const char* folder) { Kdi::Ipvex::ZQNimbo::setOcrPath(folder); }
