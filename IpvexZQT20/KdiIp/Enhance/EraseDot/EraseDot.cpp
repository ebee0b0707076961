/*
 * Exports dot erasure for a whole page or for a page fed in strips. The strip calls share one
 * handle stored in the caller's record, and Strip does their common work: validate, append the new
 * lines, erase over everything kept, then give out the finished rows. A call without a destination
 * only reports the row count.
 */
#include "Enhance/EraseDot/EraseDot.h"

#include <cstring>
#include <new>

#include "Enhance/EraseDot/CEraseDot.h"
#include "Image/IpLastError.h"

namespace {

bool GoodRecord(const tagERASEDOTINFO* r) { return r != nullptr && r->dwSize >= ERASEDOTINFO_SIZE; }

bool BiLevel(const tagKDIIMAGEINFO& i) { return i.lBps == 1 && i.lSpp == 1 && i.lpImage != nullptr; }

bool SameGeometry(const tagKDIIMAGEINFO& a, const tagKDIIMAGEINFO& b) {
    return a.lWidth == b.lWidth && a.lSync == b.lSync && a.lBps == b.lBps && a.lSpp == b.lSpp &&
           a.dwRGBOrder == b.dwRGBOrder;
}

int OutOfMemory() {
    IpSetLastError(IP_ERR_MEMORY);
    return -1;
}

int Strip(CEraseDot& h, tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, bool last) {
    const bool hasLines = src != nullptr && src->lHeight > 0;
    if (hasLines && (!BiLevel(*src) || !h.Matches(*src))) return -1;
    const int32_t total = h.KeptHeight() + (hasLines ? src->lHeight : 0);
    // A 5-row window that reaches into the next strip starts at most four rows above it, so four
    // rows stay back. Two strips of 10 rows give 6, then 10 (4 + 10 - 4), and the last call
    // without a strip gives the final 4.
    const int32_t count = last ? total : (total > CEraseDot::kKeptLines ? total - CEraseDot::kKeptLines : 0);
    // A size query ends here, before any line is appended, so the same strip can be passed again.
    if (dst == nullptr) return count;
    if (dst->lHeight != count || (count > 0 && !BiLevel(*dst))) return -1;
    if (count > 0 && ((hasLines && !SameGeometry(*dst, *src)) || (h.Kept() && !SameGeometry(*dst, *h.Kept()->Info()))))
        return -1;
    // The geometry was checked at the top, so the append is not refused; every rejection comes
    // before this line and leaves the kept lines alone.
    if (hasLines) h.PushBack(*src);
    // Too few lines to finish a row: they stay kept, and erasure waits for the next strip.
    if (count == 0) return 0;
    h.Erase(*h.Kept()->Info());
    h.PopFront(*dst);
    return count;
}

}  // namespace

CEraseDot* CreateEraseDotHandle(tagERASEDOTINFO* record) {
    IpSetLastError(IP_ERR_OK);
    if (!GoodRecord(record)) return nullptr;
    // An existing handle is reused, which lets the call that follows a size query find the same
    // state.
    if (record->hHandle == nullptr) record->hHandle = new (std::nothrow) CEraseDot;
    return record->hHandle;
}

void ReleaseEraseDotHandle(tagERASEDOTINFO* record) {
    IpSetLastError(IP_ERR_OK);
    if (!GoodRecord(record)) return;
    delete record->hHandle;
    record->hHandle = nullptr;
}

int EraseDot(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagERASEDOTINFO* record) {
    IpSetLastError(IP_ERR_OK);
    if (!GoodRecord(record) || dst == nullptr || src == nullptr || !BiLevel(*dst) || !BiLevel(*src) ||
        !SameGeometry(*dst, *src) || dst->lHeight != src->lHeight)
        return -1;
    CEraseDot* h = CreateEraseDotHandle(record);
    // The record was already checked, so a null handle here can only mean that memory ran out.
    if (h == nullptr) return OutOfMemory();
    h->SetVariant(record->dwVariant);
    // The buffers may overlap partly, hence memmove; the erasure then works on the destination.
    if (dst->lpImage != src->lpImage)
        std::memmove(dst->lpImage, src->lpImage, static_cast<size_t>(dst->lSync) * static_cast<size_t>(dst->lHeight));
    h->Erase(*dst);
    ReleaseEraseDotHandle(record);
    return 1;
}

int EraseDotStart(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagERASEDOTINFO* record) {
    IpSetLastError(IP_ERR_OK);
    if (!GoodRecord(record)) return -1;
    try {
        CEraseDot* h = CreateEraseDotHandle(record);
        if (h == nullptr) return OutOfMemory();
        h->SetVariant(record->dwVariant);
        return Strip(*h, dst, src, false);
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
}

int EraseDotCont(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagERASEDOTINFO* record) {
    IpSetLastError(IP_ERR_OK);
    if (!GoodRecord(record) || record->hHandle == nullptr) return -1;
    try {
        return Strip(*record->hHandle, dst, src, false);
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
}

int EraseDotEnd(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagERASEDOTINFO* record) {
    IpSetLastError(IP_ERR_OK);
    if (!GoodRecord(record) || record->hHandle == nullptr) return -1;
    try {
        const int n = Strip(*record->hHandle, dst, src, true);
        // A size query or a failed call keeps the handle, so the caller can still repeat the call
        // with a fitting destination.
        if (dst != nullptr && n >= 0) ReleaseEraseDotHandle(record);
        return n;
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
}
