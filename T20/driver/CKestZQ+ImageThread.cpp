// CKestZQ: the image thread, which turns one sheet's raw data into finished lines through
// the library's model pipeline band by band, and the filters that run on a finished page
// (the final filter) or on the settings window's preview.
//
// The pipeline's interface records are filled completely from the scan settings. Steps the
// library cannot run yet are skipped by the library itself, so a record filled here takes
// effect as soon as its step exists.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

#include "CKestZQ.h"
#include "EntryPoints.h"
#include "KestZQFilterRecords.h"
#include "kd/ScannerErrors.h"

namespace se = kd::scanerr;
using Kdi::Ipvex::CImg;
using namespace Kdi::Ipvex;
using namespace Kdi::Ipvex::ZQNimbo;
using namespace kestzq;

namespace {

// The one code for every library failure other than lack of memory, so callers can't tell a bad
// record from a failed filter step.
constexpr uint32_t kImageProcessingFailed = 0x8000001;

// Meant for nonzero return codes only: 3 becomes the out-of-memory error and anything else, 0
// included, becomes the general failure.
uint32_t LibraryError(int rc) { return rc == 3 ? uint32_t(se::OutOfMemory) : kImageProcessingFailed; }

// Gives the image's own record in place, so pImage read through it is the live pixel pointer and
// must not be used after the image is deleted.
const Kdi::tagIMAGEINFO& Info(const CImg& image) { return *static_cast<const Kdi::tagIMAGEINFO*>(image); }
Kdi::tagIMAGEINFO& Info(CImg& image) { return *static_cast<Kdi::tagIMAGEINFO*>(image); }

// Holds what the filter records point to. The library gets the same record for every band of a
// sheet, so this must stay at one address until the last band is done.
struct SPageRecords {
    SSideRecords side[2];
    tagSRGBCONVERSIONINFO srgb{};
    tagFEEDINGDIRECTIONINFO feeding{};
    tagREMOVESHADOWINFO shadow{};
    tagFILTERSIMPLEXINFO simplex{};
    tagFILTERDUPLEXINFO duplex{};
};

}  // namespace

// ---- the image thread -------------------------------------------------------------------

void CKestZQ::ImageProcessing() {
    // Comes before ProcessSheet, which calls getOffset to work out how many extra lines a duplex
    // sheet needs.
    setOffset(int32_t(m_offsetWord));
    PagePtr page;
    {
        // The reader pushes sheets under the same lock. An empty queue is no error: page stays
        // null and the function only clears its running flag.
        std::lock_guard<std::mutex> lock(m_driverLock);
        if (!m_pages.empty()) {
            page = m_pages.front();
            m_pages.pop_front();
        }
    }
    uint32_t error = se::None;
    if (page) {
        {
            std::lock_guard<std::mutex> lock(m_currentPageLock);
            // Makes the sheet visible to GetPageError while its bands are still being filtered.
            m_currentPage = page;
        }
        error = ProcessSheet(page);
    }
    if (error != se::None) {
        // Only the first error is kept; a later sheet can't overwrite it. A nonzero value also
        // ends the reader's wait in WaitWhileBuffered.
        uint32_t expected = 0;
        m_pageError.compare_exchange_strong(expected, error);
    }
    if (page) {
        // Raw data nobody will consume no longer counts against the reader's limit.
        std::lock_guard<std::mutex> lock(page->lock);
        // Has to be summed before the blocks are given back, because the sum looks at b.data.
        // Blocks emptied by ProcessSheet were given back there and already taken off m_buffered.
        uint64_t left = 0;
        for (SScanData& b : page->blocks)
            if (b.kind == SScanData::kData && b.data) left += b.length - std::min(b.consumed, b.length);
        for (SScanData& b : page->blocks) GiveBackBlock(b.data);
        // The amount is capped at the counter's present value, since an unsigned counter would
        // otherwise wrap to a huge number and hold the reader in its pause.
        m_buffered -= std::min<uint64_t>(left, m_buffered.load());
    }
    {
        std::lock_guard<std::mutex> lock(m_currentPageLock);
        m_currentPage.reset();
    }
    // Cleared last, after the page's blocks and m_currentPage have been let go.
    m_imageRunning = false;
}

// Works in three stages: settle the line counts, fill the filter records once, then loop over
// bands as the reader delivers data. Lines published before an error stay in m_image; the return
// value tells how the sheet ended.
uint32_t CKestZQ::ProcessSheet(const PagePtr& page) {
    const tagScanParam p = m_param;
    const bool isProtected = m_protected.load();
    const uint32_t n = Sides();
    const uint32_t s = p.scanColor == 2 ? 3 : 1;
    // Pixels per line of one side. Widths and lengths are in 1/1200 inch, so a width of 10200 at
    // 300 dpi gives 2550. The 64-bit product keeps large widths from overflowing.
    const uint32_t m = uint32_t(uint64_t(m_maxWidth) * p.scanXResolution / 1200);
    // A raw duplex line carries both sides: with 2550 pixels in colour it takes 2 * 3 * 2550 =
    // 15300 bytes.
    const uint64_t rawLineBytes = uint64_t(n) * s * m;
    if (rawLineBytes == 0) return se::ImageCreateFailed;
    // With these settings the number of lines follows the sheet's own length instead of
    // p.scanLines, and no back offset is added.
    const bool wholeLength = p.detectPageSize || p.removeShadow || p.rotateFeedingDirection;
    const uint32_t backOffset =
        n == 2 && !wholeLength ? uint32_t(std::abs(getOffset(int32_t(p.scanYResolution)))) : 0;

    uint32_t totalLength, documentLength, margins[4];
    {
        std::lock_guard<std::mutex> lock(page->lock);
        totalLength = page->totalLength;
        documentLength = page->documentLength;
        std::memcpy(margins, page->margins, sizeof margins);
    }
    // For detectPageSize, deskew, removeShadow and rotateFeedingDirection the reader queues the
    // page only after its closing record, so this pass sees the whole sheet and can refuse an
    // aborted or failed one before any line is filtered.
    if (p.detectPageSize || p.deskew || p.removeShadow || p.colorSaturation || p.rotateFeedingDirection) {
        std::lock_guard<std::mutex> lock(page->lock);
        uint64_t bytes = 0;
        for (const SScanData& b : page->blocks) {
            if (b.kind == SScanData::kAbort) {
                m_abort = 2;
                return se::OperatorAbort;
            }
            // The end of a batch also arrives as an error record, so its status leaves through
            // here as well.
            if (b.kind == SScanData::kError) return b.status;
            bytes += b.length;
        }
        if (totalLength == kLengthNotReported) {
            // Turns the received data back into a length: 3300 whole lines at 300 dpi give 3300 *
            // 1200 / 300 = 13200. A partial line is dropped, and the max keeps a zero resolution
            // from dividing by zero.
            totalLength = uint32_t(bytes / rawLineBytes * 1200 / std::max<uint32_t>(p.scanYResolution, 1));
            // The document is the sheet less its top and bottom margins, and never below zero:
            // 13200 with margins of 300 each leaves 12600.
            documentLength = totalLength - std::min(totalLength, margins[3] + margins[1]);
        }
    }

    uint32_t scanLines = p.scanLines;
    uint32_t imageHeight = p.imageHeight;
    uint32_t lines;
    // When the length is zero or not reported, scanLines and imageHeight stay as the settings gave
    // them.
    if (totalLength != 0 && totalLength != kLengthNotReported) {
        if (wholeLength) scanLines = uint32_t(uint64_t(totalLength) * p.scanYResolution / 1200);
        lines = scanLines;
        // Output height uses the output resolution, not the scan resolution: a length of 13200 at
        // 200 dpi gives 2200 lines.
        imageHeight = uint32_t(double(p.detectPageSize ? float(documentLength) : p.length) * p.resolution / 1200.0);
        lines += backOffset;
    } else {
        lines = scanLines + backOffset;
    }

    // Records, built once for the sheet.
    auto records = std::make_unique<SPageRecords>();
    SPageRecords& r = *records;
    const SOutputDepth depth = OutputDepth(p.pixelType);
    const double res = p.resolution;
    const double sy = p.scanYResolution;
    Kdi::tagIMAGEINFO raw{};
    raw.ulSize = Kdi::IMAGEINFO_SIZE;
    raw.lWidth = int32_t(n * m);
    raw.lHeight = int32_t(scanLines);
    raw.lSync = int32_t(n * m);
    raw.lBps = 8;
    raw.lSpp = int32_t(s);
    raw.ulRGBOrder = Kdi::LINE_ORDER;
    raw.lXResolution = int32_t(p.scanXResolution);
    raw.lYResolution = int32_t(p.scanYResolution);
    raw.tImageSize = uint32_t(rawLineBytes * scanLines);
    if (p.detectPageSize) {
        raw.lXpos = 0;
        // With page size detection both records are sized for the longest sheet, m_maxLength; the
        // real size is taken from the finished image in Publish.
        raw.lHeight = int32_t(uint64_t(m_maxLength) * p.scanYResolution / 1200);
    }
    Kdi::tagIMAGEINFO out{};
    out.ulSize = Kdi::IMAGEINFO_SIZE;
    out.lXpos = int32_t(std::max(0.0, p.left * res / 1200.0));
    // The floor makes a negative top round away from the page. With a margin of 400, a top of -5
    // and 300 dpi the result is 100 - 2 = 98. Without these two settings the position stays 0.
    if (p.removeShadow || p.rotateFeedingDirection)
        out.lYpos = int32_t(margins[1] * res / 1200.0 + std::floor(p.top * res / 1200.0));
    out.lWidth = int32_t(std::max(0.0, p.width * res / 1200.0));
    out.lHeight = int32_t(imageHeight);
    out.lBps = depth.bits;
    out.lSpp = depth.samples;
    out.lXResolution = int32_t(p.resolution);
    out.lYResolution = int32_t(p.resolution);
    if (p.detectPageSize) {
        out.lWidth = int32_t((double(m_maxWidth) - 2.0 * getDummyPixelCount(600)) * res / 1200.0);
        out.lHeight = int32_t(uint64_t(m_maxLength) * p.resolution / 1200);
    }

    tagSPECIALFILTERINFO special[2];
    for (uint32_t side = 0; side < 2; ++side) {
        SSideRecords& sr = r.side[side];
        tagSPECIALFILTERINFO& sp = special[side];
        std::memset(&sp, 0, sizeof sp);
        sp.ulSize = SPECIALFILTERINFO_SIZE;
        // Shading needs both references; if either is missing, pShadingInfo stays null from the
        // memset.
        if (!m_white[side].isNull() && !m_black[side].isNull()) {
            sr.shading.ulSize = kShadingInfoSize;
            sr.shading.White = m_white[side];
            sr.shading.Black = m_black[side];
            sp.pShadingInfo = &sr.shading;
        }
        sp.pSRGBConversionInfo = &r.srgb;
        if (p.detectPageSize || p.deskew || p.card) {
            std::memset(&sr.points, 0, sizeof sr.points);
            sr.points.ulSize = 100;
            sr.points.Size.cy = int32_t(double(documentLength) * sy / 1200.0);
            sr.points.lTopMargin = int32_t(double(margins[1]) * sy / 1200.0);
            sr.points.lBottomMargin = int32_t(double(margins[3]) * sy / 1200.0);
            sp.pDetect4PointsInfo = &sr.points;
        }
        if (p.rotateFeedingDirection) sp.pFeedingDirectionInfo = &r.feeding;
        if (p.removeShadow) sp.pRemoveShadowInfo = &r.shadow;
        sp.bCardScan = p.card;
    }
    // These three records are filled after their addresses were stored in special[]. That works
    // because they are assigned in place; they must not be moved to new storage here.
    r.srgb = {44, 0, {}};
    const int32_t docLines = int32_t(double(documentLength) * sy / 1200.0);
    const int32_t topLines = int32_t(double(margins[1]) * sy / 1200.0);
    const int32_t bottomLines = int32_t(double(margins[3]) * sy / 1200.0);
    r.feeding = {20, 180, docLines, topLines, bottomLines};
    r.shadow = {16, docLines, topLines, bottomLines};

    if (n == 1) {
        tagFILTERSIMPLEXINFO& rec = r.simplex;
        std::memset(&rec, 0, sizeof rec);
        rec.ulSize = FILTERSIMPLEXINFO_SIZE;
        rec.RawImageInfo = raw;
        rec.OutImageInfo = out;
        // When only the back is scanned, its normal filter data still uses r.side[0], while
        // shading and the other special records come from side 1.
        const bool back = p.sides == 1;
        BuildNormalFilterInfo(p, back, isProtected, r.side[0], rec.NormalFilterInfo);
        rec.SpecialFilterInfo = special[back ? 1 : 0];
        if (back) rec.SpecialFilterInfo.pShadingInfo = special[1].pShadingInfo;
    } else {
        tagFILTERDUPLEXINFO& rec = r.duplex;
        std::memset(&rec, 0, sizeof rec);
        rec.ulSize = FILTERDUPLEXINFO_SIZE;
        rec.RawImageInfo = raw;
        // raw describes both sides next to each other, but the duplex record wants one side, so
        // width, sync and size are set again without the factor n.
        rec.RawImageInfo.lWidth = int32_t(m);
        rec.RawImageInfo.lSync = int32_t(m);
        rec.RawImageInfo.tImageSize = uint32_t(uint64_t(m) * s * scanLines);
        rec.OutImageInfo = out;
        BuildNormalFilterInfo(p, false, isProtected, r.side[0], rec.FrontNormalFilterInfo);
        BuildNormalFilterInfo(p, true, isProtected, r.side[1], rec.BackNormalFilterInfo);
        // The back may keep these optional records only if the front has them too. The check runs
        // one way: a front record stays even if the back has none.
        if (!rec.FrontNormalFilterInfo.pBlankPageInfo) rec.BackNormalFilterInfo.pBlankPageInfo = nullptr;
        if (!rec.FrontNormalFilterInfo.pTextImageDirectionInfo)
            rec.BackNormalFilterInfo.pTextImageDirectionInfo = nullptr;
        if (!rec.FrontNormalFilterInfo.pGRCInfo) rec.BackNormalFilterInfo.pGRCInfo = nullptr;
        rec.bFolio = p.foldedLargeSize;
        rec.FrontSpecialFilterInfo = special[0];
        rec.BackSpecialFilterInfo = special[1];
        // For a card the normal filter records change places but the special ones do not. The
        // outputs and blank flags are swapped back after each band, so the two swaps belong
        // together.
        if (p.card) std::swap(rec.FrontNormalFilterInfo, rec.BackNormalFilterInfo);
    }

    // Bands.
    const uint64_t bandLimit = uint64_t(n) * kReadBlockSize;
    uint32_t remaining = lines;
    bool first = true;
    bool doubleFeedKept = false;
    uint32_t error = se::None;
    while (remaining > 0 && error == se::None) {
        uint64_t available = 0;
        bool endSeen = false;
        {
            // Each pass counts again from the first block. Used-up blocks stay in the list and add
            // zero, so only unread bytes are summed.
            std::lock_guard<std::mutex> lock(page->lock);
            for (const SScanData& b : page->blocks) {
                if (b.kind == SScanData::kAbort) {
                    m_abort = 2;
                    error = se::OperatorAbort;
                    break;
                }
                // An error found here ends the sheet at once; lines waiting ahead of it are not
                // filtered.
                if (b.kind == SScanData::kError) {
                    error = b.status;
                    break;
                }
                available += b.length - std::min(b.consumed, b.length);
                if (b.status == SScanData::kLastBlockDoubleFeedKept) doubleFeedKept = true;
                if (b.status & SScanData::kLastBlock) endSeen = true;
                if (available > bandLimit) break;
            }
        }
        if (error != se::None) break;
        if (m_abort.load() != 0) {
            m_abort = 2;
            error = se::OperatorAbort;
            break;
        }
        // Rounds down, so bytes of a line split between two blocks wait for the next pass.
        uint64_t availableLines = available / rawLineBytes;
        if (!endSeen && !m_readerRunning.load()) {
            // The reader is gone without ending this sheet: what arrived is all there is.
            std::lock_guard<std::mutex> lock(page->lock);
            // Counted again because the reader may have added blocks between the first count and
            // its exit. A different sum, also when counting stopped at bandLimit, means another
            // pass instead of an early end.
            uint64_t again = 0;
            for (const SScanData& b : page->blocks) again += b.length - std::min(b.consumed, b.length);
            if (again == available) endSeen = true;
        }
        // A sheet shorter than expected cuts the target: with 3300 lines to go but only 3100
        // there, remaining becomes 3100 and this band closes the page.
        if (endSeen) remaining = uint32_t(std::min<uint64_t>(remaining, availableLines));
        // Until the sheet's end is known one line stays back, so the last band always has
        // lines to close the page with.
        const uint64_t usable = endSeen ? availableLines : (availableLines > 0 ? availableLines - 1 : 0);
        const uint32_t bandLines = uint32_t(std::min<uint64_t>(usable, remaining));
        // Must follow the cut above: an ended sheet with no whole line left stops here instead of
        // making an empty band.
        if (remaining == 0) break;
        // Reached only while the end is still unknown, since an ended sheet with lines left gives
        // at least one. So this wait can't go on after the reader has finished.
        if (bandLines == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_tuning.imagePollMs));
            continue;
        }

        // The scanner's bytes are copied over the whole band below (any short tail zeroed).
        CImg band;
        if (!band.createImgForOverwrite(int32_t(n * m), int32_t(bandLines), int32_t(n * m), 8, int32_t(s),
                                        Kdi::LINE_ORDER, int32_t(p.scanXResolution), int32_t(p.scanYResolution)))
            return se::ImageCreateFailed;
        if (band.isNull()) return se::OutOfMemory;
        {
            uint8_t* dst = Info(band).pImage;
            uint64_t want = rawLineBytes * bandLines;
            uint64_t taken = 0;
            std::lock_guard<std::mutex> lock(page->lock);
            for (SScanData& b : page->blocks) {
                if (taken == want) break;
                if (b.kind != SScanData::kData || b.consumed >= b.length) continue;
                // A block may be used in part; consumed remembers where the next band goes on.
                const uint32_t k = uint32_t(std::min<uint64_t>(want - taken, b.length - b.consumed));
                std::memcpy(dst + taken, b.data.get() + b.consumed, k);
                b.consumed += k;
                taken += k;
                // The memory returns to the pool right away, while length and consumed stay equal
                // so that later counts still see zero.
                if (b.consumed == b.length) GiveBackBlock(b.data);
            }
            // Lowering the counter is what lets a paused reader resume.
            m_buffered -= std::min<uint64_t>(taken, m_buffered.load());
            const uint64_t size = band.getImageSize();
            if (taken < size) std::memset(dst + taken, 0, size - taken);
        }

        const bool last = bandLines == remaining;
        CImg front, back;
        int rc;
        if (n == 1) {
            // A page that fits in one band takes the single-call form; otherwise the order is one
            // First, any number of Middle and one Last, all with the same record.
            tagFILTERSIMPLEXINFO* rec = &r.simplex;
            rc = first && last ? FilterSimplex(front, band, rec)
                 : first       ? FilterSimplexFirst(front, band, rec)
                 : last        ? FilterSimplexLast(front, band, rec)
                               : FilterSimplexMiddle(front, band, rec);
        } else {
            tagFILTERDUPLEXINFO* rec = &r.duplex;
            rc = first && last ? FilterDuplex(front, back, band, rec)
                 : first       ? FilterDuplexFirst(front, back, band, rec)
                 : last        ? FilterDuplexLast(front, back, band, rec)
                               : FilterDuplexMiddle(front, back, band, rec);
        }
        if (rc != 0) {
            error = LibraryError(rc);
            break;
        }
        remaining -= bandLines;
        first = false;
        band.deleteImg();

        // In simplex both references name the same record, so the two blank flags are equal and
        // only the front one is published.
        const tagNORMALFILTERINFO& nf = n == 1 ? r.simplex.NormalFilterInfo : r.duplex.FrontNormalFilterInfo;
        const tagNORMALFILTERINFO& nb = n == 1 ? r.simplex.NormalFilterInfo : r.duplex.BackNormalFilterInfo;
        // Read after the filter call, as the library writes its verdict into the record. No blank
        // page record means not blank.
        uint8_t blankFront = nf.pBlankPageInfo ? nf.pBlankPageInfo->bBlankPage : 0;
        uint8_t blankBack = nb.pBlankPageInfo ? nb.pBlankPageInfo->bBlankPage : 0;
        if (p.card) {
            std::swap(front, back);
            std::swap(blankFront, blankBack);
            if (p.sides != 2) back.deleteImg();
        }
        Publish(0, front, out, page->stamp, blankFront);
        // A folded sheet comes out as one double-width image in front, so the back is not
        // published.
        if (n == 2 && !p.foldedLargeSize) Publish(1, back, out, page->stamp, blankBack);
    }
    // The kept double-fed sheet has been published in full by now; the code only stops the batch
    // after it and never hides a real error.
    if (error == se::None && doubleFeedKept) error = se::EndOfBatch;
    return error;
}

// Adds one band of finished lines to a side's buffer. The page fields are set again with each
// band, and filtered goes back to 0 so the final filter can run on the new page.
void CKestZQ::Publish(int side, CImg& image, const Kdi::tagIMAGEINFO& outInfo, double stamp,
                      uint8_t blank) {
    if (image.isNull()) return;
    const tagScanParam& p = m_param;
    SImageData& buffer = m_image[side];
    std::lock_guard<std::mutex> lock(buffer.lock);
    // With these settings the size can't be worked out beforehand, so it is read from the image
    // the library returned.
    if (p.detectPageSize || p.recognizeDirection || p.autoResolution) {
        buffer.width = uint32_t(image.getWidth());
        buffer.height = uint32_t(image.getHeight());
    } else {
        buffer.width = uint32_t(outInfo.lWidth) * (p.foldedLargeSize ? 2 : 1);
        buffer.height = uint32_t(outInfo.lHeight);
        // Orientations 2 and 4 turn the page on its side, so the planned width and height trade
        // places, except in protected mode.
        if ((p.orientation == 2 || p.orientation == 4) && !m_protected.load())
            std::swap(buffer.width, buffer.height);
    }
    buffer.stamp = stamp;
    buffer.filtered = 0;
    buffer.blank = blank;
    if (p.pixelType == kPixelTypeDetect) {
        // The detected type is read from the result: 8 bits with 3 samples is RGB, other 8-bit
        // images are gray, and the rest are black and white.
        buffer.pixelType = image.getBps() == 8 ? (image.getSpp() == 3 ? kPixelTypeRGB : kPixelTypeGray)
                                               : kPixelTypeBW;
    } else {
        buffer.pixelType = p.pixelType;
    }
    buffer.resolution = p.autoResolution ? uint32_t(Info(image).lXResolution) : p.resolution;
    buffer.bytesPerLine = uint32_t(image.getSync());
    SImageChunk chunk;
    chunk.image.attachImg(image);
    buffer.chunks.push_back(std::move(chunk));
}

// ---- filters on a finished page ---------------------------------------------------------

uint32_t CKestZQ::ApplyImageFilter(const SImageFilterParam& filter) {
    if (!m_current) return se::None;
    SImageData& buffer = *m_current;
    std::lock_guard<std::mutex> lock(buffer.lock);
    // Keeps a second call from filtering the same page twice.
    if (buffer.filtered) return se::None;
    if (buffer.chunks.empty()) return se::None;

    // One image of the whole page.
    const CImg& firstChunk = buffer.chunks.front().image;
    Kdi::tagIMAGEINFO d = Info(firstChunk);
    uint64_t lines = 0;
    for (const SImageChunk& c : buffer.chunks) lines += uint32_t(c.image.getHeight());
    // d is used for its dimensions only; the copied pointer still belongs to the first chunk and
    // is cleared.
    d.pImage = nullptr;
    d.lHeight = int32_t(lines);
    d.lXpos = d.lYpos = 0;
    d.tImageSize = 0;
    CImg joined;
    if (!joined.createImgForOverwrite(d.lWidth, d.lHeight, d.lSync, d.lBps, d.lSpp, d.ulRGBOrder,
                                      d.lXResolution, d.lYResolution))
        return se::ImageCreateFailed;
    if (joined.isNull()) return se::OutOfMemory;
    uint64_t at = 0;
    const uint64_t capacity = joined.getImageSize();
    for (const SImageChunk& c : buffer.chunks) {
        // Chunks are joined byte for byte, which requires them to share the first chunk's line
        // size. The cap keeps the copy inside the joined image.
        const uint64_t size = std::min<uint64_t>(c.image.getImageSize(), capacity - at);
        std::memcpy(Info(joined).pImage + at, Info(c.image).pImage, size);
        at += size;
    }
    if (at < capacity) std::memset(Info(joined).pImage + at, 0, capacity - at);
    // Frees the chunks before the filter needs memory for its output. firstChunk is dangling from
    // here on, and if the filter fails the buffer stays without lines.
    buffer.chunks.clear();

    // rec points into r and srgb, so both must live until the filter call and the reading of
    // r.blank are over.
    SSideRecords r;
    tagSRGBCONVERSIONINFO srgb;
    tagFILTERSIMPLEXINFO rec;
    BuildFilterRecord(filter, joined, r, srgb, rec);
    // The low 16 bits switch the check on and the high 16 carry its value: 0x00320001 means on,
    // with 50.
    if (filter.CheckBlankPage & 0xFFFF) {
        r.blank = {12, int32_t(filter.CheckBlankPage >> 16), 0, {0, 0, 0}};
        rec.NormalFilterInfo.pBlankPageInfo = &r.blank;
    }
    CImg output;
    const bool front = &buffer == &m_image[0];
    const int rc = NormalFilterSimplex(output, joined, &rec, front);
    if (rc != 0) return kImageProcessingFailed;
    buffer.bytesPerLine = uint32_t(output.getSync());
    buffer.width = uint32_t(output.getWidth());
    buffer.height = uint32_t(output.getHeight());
    buffer.filtered = 1;
    buffer.blank = rec.NormalFilterInfo.pBlankPageInfo ? r.blank.bBlankPage : 0;
    // A blank page keeps its size and its filtered mark but gets no chunk, so a later copy yields
    // no lines.
    if (!buffer.blank) {
        SImageChunk chunk;
        chunk.image.attachImg(output);
        buffer.chunks.push_back(std::move(chunk));
    }
    return se::None;
}

// Filters pixels in the caller's memory. A result of the same size is written over the input;
// otherwise *pixels is replaced by a new[] array that the caller must free. The old array is not
// freed here, so the caller has to keep its own pointer to it.
uint32_t CKestZQ::ApplyImageFilter(uint8_t** pixels, uint32_t* width, uint32_t* height,
                                   uint32_t* bytesPerLine, uint32_t bitsPerSample,
                                   uint32_t samplesPerPixel, uint32_t resolution,
                                   const SImageFilterParam& filter) {
    if (!pixels || !*pixels || !width || !height || !bytesPerLine) return se::IllegalRequest;
    if (*width == 0 || *height == 0) return se::OutOfMemory;
    if (*width > 0x7FFFFFFF || *height > 0x7FFFFFFF) return se::ImageCreateFailed;
    CImg input;
    if (!input.createImg(int32_t(*width), int32_t(*height), int32_t(bitsPerSample),
                         int32_t(samplesPerPixel), Kdi::PIXEL_ORDER, int32_t(resolution),
                         int32_t(resolution)))
        return se::ImageCreateFailed;
    if (input.isNull()) return se::OutOfMemory;
    const uint32_t sync = uint32_t(input.getSync());
    // The two line lengths may differ in padding, so only the shorter one is copied per row.
    const uint32_t copy = std::min(sync, *bytesPerLine);
    for (uint32_t y = 0; y < *height; ++y)
        std::memcpy(Info(input).pImage + uint64_t(y) * sync, *pixels + uint64_t(y) * *bytesPerLine, copy);

    SSideRecords r;
    tagSRGBCONVERSIONINFO srgb;
    tagFILTERSIMPLEXINFO rec;
    BuildFilterRecord(filter, input, r, srgb, rec);
    CImg output;
    if (NormalFilterSimplex(output, input, &rec, true) != 0) return kImageProcessingFailed;

    const uint32_t ow = uint32_t(output.getWidth()), oh = uint32_t(output.getHeight());
    const bool bilevel = output.getBps() == 1;
    if (ow != *width || oh != *height) {
        // Bilevel output is handed back as one byte per pixel, so a line needs ow bytes instead of
        // the packed length.
        const uint32_t bpl = bilevel ? ow : uint32_t(output.getSync());
        auto* fresh = new (std::nothrow) uint8_t[uint64_t(bpl) * oh];
        // Returns before any of the caller's values has been changed.
        if (!fresh) return se::OutOfMemory;
        *width = ow;
        *height = oh;
        *bytesPerLine = bpl;
        *pixels = fresh;
    }
    const uint32_t osync = uint32_t(output.getSync());
    for (uint32_t y = 0; y < oh; ++y) {
        const uint8_t* src = Info(output).pImage + uint64_t(y) * osync;
        uint8_t* dst = *pixels + uint64_t(y) * *bytesPerLine;
        if (bilevel) {
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x80 >> 2 =
            // 0x20, and a set bit becomes 255. The second bound holds when the caller's line is
            // shorter than the output.
            for (uint32_t x = 0; x < ow && x < *bytesPerLine; ++x)
                dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else {
            std::memcpy(dst, src, std::min(osync, *bytesPerLine));
        }
    }
    return se::None;
}

// ---- the current page -------------------------------------------------------------------

uint32_t CKestZQ::GetThumbnailImageInfo(uint32_t* width, uint32_t* height, uint32_t* bytesPerLine,
                                        uint32_t* bitsPerSample, uint32_t* samplesPerPixel) {
    if (!m_current) return 0;
    std::lock_guard<std::mutex> lock(m_current->lock);
    if (width) *width = m_current->width;
    if (height) *height = m_current->height;
    if (bytesPerLine) *bytesPerLine = m_current->bytesPerLine;
    // Depth and samples are known only from a chunk; without one the caller's values stay
    // untouched.
    if (!m_current->chunks.empty()) {
        const CImg& c = m_current->chunks.front().image;
        if (bitsPerSample) *bitsPerSample = uint32_t(c.getBps());
        if (samplesPerPixel) *samplesPerPixel = uint32_t(c.getSpp());
    }
    // The byte count CopyThumbnailImage needs at its destination; 0 means there is no current
    // page.
    return m_current->bytesPerLine * m_current->height;
}

// Writes the chunks as one continuous picture. Returns 0 when done, or the callback's nonzero
// answer when cancelled.
uint32_t CKestZQ::CopyThumbnailImage(uint8_t* dst, uint8_t (*cancel)(void*), void* context) {
    if (!m_current || !dst) return 0;
    std::lock_guard<std::mutex> lock(m_current->lock);
    const uint32_t bpl = m_current->bytesPerLine;
    uint64_t line = 0;
    for (const SImageChunk& c : m_current->chunks) {
        const uint32_t sync = uint32_t(c.image.getSync());
        for (int32_t y = 0; y < c.image.getHeight(); ++y) {
            // Chunks may hold more lines than the page height; stopping here keeps the copy within
            // bytesPerLine * height.
            if (line >= m_current->height) return 0;
            std::memcpy(dst + line * bpl, Info(c.image).pImage + uint64_t(y) * sync, std::min(sync, bpl));
            ++line;
            if (cancel) {
                // Asked once per line while the buffer's lock is held, so the callback must not
                // call methods that lock the same page.
                if (uint8_t answer = cancel(context)) return answer;
            }
        }
    }
    return 0;
}

uint32_t CKestZQ::GetPageError() {
    // Locks the current page pointer first and the page second. ImageProcessing never holds the
    // two together, so the order can't clash.
    std::lock_guard<std::mutex> lock(m_currentPageLock);
    if (!m_currentPage) return 0;
    std::lock_guard<std::mutex> pageLock(m_currentPage->lock);
    // Looks at the queued records directly, so an error shows up even before the band loop reaches
    // it. Abort records are not reported.
    for (const SScanData& b : m_currentPage->blocks)
        if (b.kind == SScanData::kError) return b.status;
    return 0;
}
