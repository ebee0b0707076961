/*
 * Plays both the TWAIN source manager and one data source in memory, so a scan can run without a
 * device. A triplet comes in through entry, goes to manager or source depending on whether it
 * names a destination, and is logged for the test to inspect. Capabilities live in a front and a
 * back map, picked by the window last set. A page is read by asking for its image info, fetching
 * strips until TWRC_XFERDONE and then ending the transfer, which uncovers the next page. Events go
 * the other way, through the callback the application registered.
 */
#include "FakeTwainSource.h"

#include <QStringList>
#include <algorithm>
#include <cstring>
#include <random>

#include "Foundation/MainThread.h"
#include "TWAIN/MemoryHandles.h"
#include "kd/TwainCustom.h"
#include "kd/TwainUtil.h"

namespace {

// Values are copied as raw bytes from this offset, so a string longer than the struct's own Item
// field can follow the type word.
constexpr std::size_t kItemOffset = offsetof(TW_ONEVALUE, Item);

// Types other than the listed strings take a full four-byte slot, even when the value is narrower,
// such as a TW_UINT16.
std::size_t itemSizeOf(TW_UINT16 type) {
    switch (type) {
    case TWTY_STR32: return sizeof(TW_STR32);
    case TWTY_STR64: return sizeof(TW_STR64);
    case TWTY_STR255: return sizeof(TW_STR255);
    default: return sizeof(TW_UINT32);
    }
}

// Writes Pascal strings: a length byte, then the characters. "T20" becomes 3, 'T', '2', '0'. There
// is no length check, so each text must leave room in its field for the length byte.
void fillIdentity(TW_IDENTITY& id, const QByteArray& manufacturer, const QByteArray& family, const QByteArray& name,
                  TW_UINT32 number) {
    id = {};
    id.Id = number;
    auto put = [](char* field, const QByteArray& text) {
        field[0] = static_cast<char>(text.size());
        std::memcpy(field + 1, text.constData(), static_cast<std::size_t>(text.size()));
    };
    put(id.Manufacturer, manufacturer);
    put(id.ProductFamily, family);
    put(id.ProductName, name);
}

}  // namespace

// Copies at most four bytes over a zero word, so an empty item reads as 0 and a string gives its
// first four bytes.
TW_UINT32 FakeTriplet::word() const {
    TW_UINT32 w = 0;
    std::memcpy(&w, item.data(), std::min<std::size_t>(item.size(), sizeof(w)));
    return w;
}

// The pixels come from a generator seeded by the caller, so the same arguments give the same page
// and a test can compare the received bytes with it.
FakePage FakePage::pattern(TW_INT32 width, TW_INT32 length, TW_INT16 samples, TW_INT16 bits, unsigned seed) {
    FakePage page;
    page.width = width;
    page.length = length;
    page.samples = samples;
    page.bitsPerSample = bits;
    page.rows.resize(static_cast<std::size_t>(page.rowBytes()) * static_cast<std::size_t>(length));
    std::mt19937 rng(seed);
    for (auto& b : page.rows) b = static_cast<unsigned char>(rng());
    return page;
}

FakeTwainSource& FakeTwainSource::instance() {
    static FakeTwainSource source;
    return source;
}

// Assigns a fresh object over the old one. The address stays the same, so references to the
// instance remain valid, but the registered callback is gone until the application registers
// again.
void FakeTwainSource::reset() { *this = FakeTwainSource(); }

// Calls the application on the current thread and returns its answer; whatever the callback does
// directly has happened by then. Without a registered callback it gives TWRC_FAILURE.
TW_UINT16 FakeTwainSource::raise(TW_UINT16 message) {
    if (!callback) return TWRC_FAILURE;
    TW_IDENTITY origin{}, destination{};
    return callback(&origin, &destination, DG_CONTROL, DAT_NULL, message, nullptr);
}

// The value is padded with zeros or cut to the slot of its type: two bytes given as TWTY_UINT16
// are stored as four. The type is kept once per capability, shared by the front and back values.
void FakeTwainSource::setCap(TW_UINT16 cap, TW_UINT16 type, const void* bytes, std::size_t size, bool back) {
    std::vector<unsigned char> item(itemSizeOf(type), 0);
    std::memcpy(item.data(), bytes, std::min(size, item.size()));
    (back ? backCaps : frontCaps)[cap] = item;
    capTypes[cap] = type;
}

TW_UINT16 FakeTwainSource::entry(pTW_IDENTITY, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                 TW_MEMREF data) {
    FakeTwainSource& s = instance();
    FakeTriplet call;
    call.toSource = dest != nullptr;
    call.dg = dg;
    call.dat = dat;
    call.msg = msg;
    call.onMainThread = kd::MainThread::isMainThread();
    // A forced code replaces only the returned value. The handler still runs, with its side
    // effects, and the call is still logged.
    const auto forced = s.codes.find({dat, msg});
    TW_UINT16 rc;
    if (!dest)
        rc = s.manager(dat, msg, data, call);
    else
        rc = s.source(dg, dat, msg, data, call);
    // Logged after the handler, so calls the application makes from inside a callback stand before
    // the triplet that raised it.
    s.calls.append(call);
    if (forced != s.codes.end()) return forced->second;
    return rc;
}

TW_UINT16 FakeTwainSource::manager(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data, FakeTriplet& call) {
    if (dat == DAT_CALLBACK && msg == MSG_REGISTER_CALLBACK) {
        callback = reinterpret_cast<DSMENTRYPROC>(static_cast<TW_CALLBACK*>(data)->CallBackProc);
        return TWRC_SUCCESS;
    }
    if (dat == DAT_IDENTITY && (msg == MSG_GETFIRST || msg == MSG_GETNEXT)) {
        // MSG_GETFIRST rewinds the list and then shares the path of MSG_GETNEXT. Ids count from
        // 10, so the second product gets 11; past the last name the answer is TWRC_ENDOFLIST.
        if (msg == MSG_GETFIRST) listPos = 0;
        if (listPos >= static_cast<int>(productNames.size())) return TWRC_ENDOFLIST;
        const QByteArray name = productNames[static_cast<std::size_t>(listPos)];
        // A name starting with '!' is listed under another maker.
        fillIdentity(*static_cast<TW_IDENTITY*>(data), name.startsWith('!') ? QByteArray("Other") : manufacturer,
                     family, name.startsWith('!') ? name.mid(1) : name, static_cast<TW_UINT32>(listPos + 10));
        ++listPos;
        return TWRC_SUCCESS;
    }
    if (dat == DAT_IDENTITY && msg == MSG_OPENDS) {
        const auto* id = static_cast<TW_IDENTITY*>(data);
        // The length byte is read as unsigned, because a plain char could turn a length above 127
        // negative. The next line keeps the identity's Id in the cap field of the log entry.
        call.productName = QByteArray(id->ProductName + 1, static_cast<unsigned char>(id->ProductName[0]));
        call.cap = static_cast<TW_UINT16>(id->Id);
        if (openDSCode == TWRC_SUCCESS) open = true;
        return openDSCode;
    }
    if (dat == DAT_IDENTITY && msg == MSG_CLOSEDS) {
        open = enabled = false;
        return TWRC_SUCCESS;
    }
    return TWRC_SUCCESS;
}

TW_UINT16 FakeTwainSource::capability(TW_UINT16 msg, TW_CAPABILITY* cap, FakeTriplet& call) {
    call.cap = cap->Cap;
    const bool back = window == KD_WINDOW_BACK;
    if (msg == MSG_SET) {
        const char* block = *cap->hContainer;
        std::memcpy(&call.itemType, block, sizeof(call.itemType));
        const std::size_t size = itemSizeOf(call.itemType);
        // The value is logged before the refusal check, so a test can see what was sent even when
        // the set fails.
        call.item.assign(block + kItemOffset, block + kItemOffset + size);
        if (refuseSet.count(cap->Cap)) return TWRC_FAILURE;
        // Choosing the window decides which map later sets and gets use. The selector itself is
        // stored on the front side, whichever side was active.
        if (cap->Cap == CCAP_KDI_WINDOW) window = call.int32();
        setCap(cap->Cap, call.itemType, call.item.data(), call.item.size(), back && cap->Cap != CCAP_KDI_WINDOW);
        return TWRC_SUCCESS;
    }
    if (refuseGet.count(cap->Cap)) return TWRC_FAILURE;
    auto& side = back ? backCaps : frontCaps;
    const auto found = side.find(cap->Cap);
    // A capability that was never set is answered as a TWTY_INT32 of 0, not as an error: the
    // handle starts cleared and nothing is copied into it.
    const TW_UINT16 type = capTypes.count(cap->Cap) ? capTypes[cap->Cap] : TWTY_INT32;
    call.itemType = type;
    const std::size_t size = itemSizeOf(type);
    TW_HANDLE h = KdNewHandleClear(kItemOffset + std::max(size, sizeof(TW_UINT32)));
    char* block = KdHLock(h);
    std::memcpy(block, &type, sizeof(type));
    if (found != side.end()) std::memcpy(block + kItemOffset, found->second.data(), size);
    KdHUnlock(h);
    cap->ConType = TWON_ONEVALUE;
    // The new handle passes to the caller; nothing here frees it.
    cap->hContainer = h;
    return TWRC_SUCCESS;
}

// Delivers one strip of the front page. It needs a page and an image info request for it first,
// otherwise the answer is TWRC_CANCEL.
TW_UINT16 FakeTwainSource::memXfer(TW_IMAGEMEMXFER* xfer) {
    if (!infoReady || pages.empty()) return TWRC_CANCEL;
    if (beforeStrip) beforeStrip(strip);
    // The idle tick of a scan: the only moment the abort is accepted.
    currentEvent = KD_DEVICEEVENT_SCANNING;
    ++ticks;
    // The callback runs inside this call, so an abort it sends sets the flag in time for the check
    // below. Once currentEvent changes, the same request gets TWRC_CHECKSTATUS.
    raise(MSG_DEVICEEVENT);
    currentEvent = 0x8001;
    TW_UINT16 rc = TWRC_SUCCESS;
    if (aborted) {
        rc = TWRC_CANCEL;
    } else {
        const FakePage& page = pages.front();
        const TW_UINT32 rowBytes = page.rowBytes();
        // Only whole rows are sent. With 30 bytes a row, 100 rows and a buffer of 1000 bytes, the
        // strips hold 33, 33, 33 and 1 rows.
        const TW_UINT32 rows =
            std::min<TW_UINT32>(xfer->Memory.Length / rowBytes, static_cast<TW_UINT32>(page.length) - linesDone);
        xfer->Compression = 0;
        xfer->BytesPerRow = rowBytes;
        xfer->Columns = static_cast<TW_UINT32>(page.width);
        xfer->Rows = rows;
        xfer->XOffset = 0;
        xfer->YOffset = linesDone;
        xfer->BytesWritten = rows * rowBytes;
        std::memcpy(xfer->Memory.TheMem, page.rows.data() + static_cast<std::size_t>(linesDone) * rowBytes,
                    static_cast<std::size_t>(rows) * rowBytes);
        linesDone += rows;
        // The last strip carries its data together with TWRC_XFERDONE; no empty strip follows it.
        if (linesDone == static_cast<TW_UINT32>(page.length)) rc = TWRC_XFERDONE;
    }
    // The hook also runs after an abort, when rc is TWRC_CANCEL and the transfer record was left
    // as the caller passed it.
    if (afterStrip) afterStrip(strip, *xfer, rc);
    ++strip;
    return rc;
}

TW_UINT16 FakeTwainSource::source(TW_UINT32, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data, FakeTriplet& call) {
    switch (dat) {
    case DAT_CAPABILITY: return capability(msg, static_cast<TW_CAPABILITY*>(data), call);
    case DAT_STATUS:
        static_cast<TW_STATUS*>(data)->ConditionCode = conditionCode;
        return TWRC_SUCCESS;
    case DAT_USERINTERFACE:
        if (msg == MSG_ENABLEDS) {
            // Checked here as well as in entry, because a forced failure must neither mark the
            // source enabled nor announce a page.
            const auto forced = codes.find({dat, msg});
            if (forced != codes.end() && forced->second != TWRC_SUCCESS) return forced->second;
            enabled = true;
            aborted = false;
            // The page is announced before MSG_ENABLEDS returns, so the application must cope with
            // the message while still inside its own enable call.
            if (xferReadyOnEnable && !pages.empty()) raise(MSG_XFERREADY);
            return TWRC_SUCCESS;
        }
        if (msg == MSG_ENABLEDSUIONLY) enabled = true;
        if (msg == MSG_DISABLEDS) enabled = false;
        return TWRC_SUCCESS;
    case DAT_DEVICEEVENT: {
        auto* event = static_cast<TW_DEVICEEVENT*>(data);
        *event = {};
        event->Event = currentEvent;
        return TWRC_SUCCESS;
    }
    case DAT_PASSTHRU: {
        const auto* record = static_cast<TW_PASSTHRU*>(data);
        std::memcpy(&call.command, record->pCommand, sizeof(call.command));
        if (call.command == KD_PASSTHRU_ABORTREQUEST) {
            if (currentEvent != KD_DEVICEEVENT_SCANNING) return TWRC_CHECKSTATUS;
            aborted = true;
        }
        if (call.command == KD_PASSTHRU_GETBUTTONSTATUS && record->pData && record->DataBytes >= 4) {
            const TW_UINT32 status = 0x10001;
            std::memcpy(record->pData, &status, sizeof(status));
        }
        return TWRC_SUCCESS;
    }
    case DAT_IMAGEINFO: {
        if (pages.empty()) return TWRC_FAILURE;
        const FakePage& page = pages.front();
        auto* info = static_cast<TW_IMAGEINFO*>(data);
        *info = {};
        info->XResolution = page.xRes;
        info->YResolution = page.yRes;
        // The reported size may be set apart from the real one; strips still follow the page's
        // true width and length.
        info->ImageWidth = page.reportedWidth.value_or(page.width);
        info->ImageLength = page.reportedLength.value_or(page.length);
        info->SamplesPerPixel = page.samples;
        for (int i = 0; i < page.samples; ++i) info->BitsPerSample[i] = page.bitsPerSample;
        info->BitsPerPixel = static_cast<TW_INT16>(page.samples * page.bitsPerSample);
        // Three samples mean RGB; a single sample gives 0 at one bit and 1 at greater depths.
        info->PixelType = page.samples == 3 ? TWPT_RGB : page.bitsPerSample == 1 ? 0 : 1;
        // Asking for the info opens the page for transfer and rewinds it to its first row and
        // strip.
        infoReady = true;
        linesDone = 0;
        strip = 0;
        return TWRC_SUCCESS;
    }
    case DAT_PENDINGXFERS: {
        auto* pending = static_cast<TW_PENDINGXFERS*>(data);
        if (msg == MSG_ENDXFER && !pages.empty()) {
            pages.pop_front();
            infoReady = false;
            // Runs before the pages are counted, so a page the hook adds is part of the Count
            // returned.
            if (onEndXfer) onEndXfer();
        }
        if (msg == MSG_RESET) pages.clear();
        pending->Count = static_cast<TW_UINT16>(pages.size());
        return TWRC_SUCCESS;
    }
    case DAT_SETUPMEMXFER: {
        auto* setup = static_cast<TW_SETUPMEMXFER*>(data);
        setup->MinBufSize = setup->MaxBufSize = setup->Preferred = maxBufSize;
        return TWRC_SUCCESS;
    }
    case DAT_IMAGEMEMXFER: return memXfer(static_cast<TW_IMAGEMEMXFER*>(data));
    default: return TWRC_SUCCESS;
    }
}

QList<FakeTriplet> FakeTwainSource::capabilitySets() const {
    QList<FakeTriplet> out;
    for (const FakeTriplet& c : calls)
        if (c.toSource && c.dat == DAT_CAPABILITY && c.msg == MSG_SET) out.append(c);
    return out;
}

int FakeTwainSource::count(TW_UINT16 dat, TW_UINT16 msg) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const FakeTriplet& c) { return c.dat == dat && c.msg == msg; }));
}

int FakeTwainSource::passThruCount(TW_UINT32 command) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const FakeTriplet& c) {
        return c.dat == DAT_PASSTHRU && c.command == command;
    }));
}

// Turns the log into short names, starting at index `from` of the raw calls. Device events are
// skipped before strips are merged, so MEMXFER, DEVICEEVENT, MEMXFER gives one MEMXFER, while
// another listed call in between starts a new entry.
QStringList FakeTwainSource::sequence(int from, bool withCapabilities) const {
    auto name = [](const FakeTriplet& c) -> QString {
        switch (c.dat) {
        case DAT_PARENT: return c.msg == MSG_OPENDSM ? "OPENDSM" : "CLOSEDSM";
        case DAT_CALLBACK: return "CALLBACK";
        case DAT_IDENTITY:
            switch (c.msg) {
            case MSG_GETFIRST: return "GETFIRST";
            case MSG_GETNEXT: return "GETNEXT";
            case MSG_OPENDS: return "OPENDS";
            default: return "CLOSEDS";
            }
        case DAT_CAPABILITY: return c.msg == MSG_SET ? "SET" : "GET";
        case DAT_USERINTERFACE:
            return c.msg == MSG_ENABLEDS ? "ENABLEDS" : c.msg == MSG_ENABLEDSUIONLY ? "ENABLEDSUIONLY" : "DISABLEDS";
        case DAT_STATUS: return "STATUS";
        case DAT_DEVICEEVENT: return "DEVICEEVENT";
        case DAT_PASSTHRU: return "PASSTHRU";
        case DAT_IMAGEINFO: return "IMAGEINFO";
        case DAT_SETUPMEMXFER: return "SETUPMEMXFER";
        case DAT_IMAGEMEMXFER: return "MEMXFER";
        case DAT_PENDINGXFERS:
            return c.msg == MSG_GET ? "PENDING" : c.msg == MSG_ENDXFER ? "ENDXFER" : "RESET";
        default: return QString::number(c.dat);
        }
    };
    QStringList out;
    for (int i = from; i < calls.size(); ++i) {
        const FakeTriplet& c = calls[i];
        if (!withCapabilities && c.dat == DAT_CAPABILITY) continue;
        const QString n = name(c);
        // Idle ticks are checked on their own; a page's strips collapse into one entry.
        if (n == "DEVICEEVENT") continue;
        if (n == "MEMXFER" && !out.isEmpty() && out.back() == n) continue;
        out << n;
    }
    return out;
}
