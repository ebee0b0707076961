// A fake Data Source Manager with one scripted data source behind it, for the device
// controller's tests. It answers the manager's and the source's triplets, keeps
// capabilities per side (the side selector -1 addresses back-side twins), scans pages held
// in memory by memory transfer in strips, ticks the 0x8004 device event before every strip
// and honours the abort pass-through only during that tick, and raises the application's
// callback the way the real manager does. Every call is recorded with the thread it came on.
#pragma once

#include <QList>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "kd/Twain.h"

struct FakeTriplet {
    bool toSource = false;
    TW_UINT32 dg = 0;
    TW_UINT16 dat = 0;
    TW_UINT16 msg = 0;
    bool onMainThread = false;
    // Capabilities: id, item type and item bytes as sent (MSG_SET) or asked for.
    TW_UINT16 cap = 0;
    TW_UINT16 itemType = 0;
    std::vector<unsigned char> item;
    // Pass-through command code.
    TW_UINT32 command = 0;
    // DAT_IDENTITY MSG_OPENDS: the product name asked for.
    QByteArray productName;

    TW_UINT32 word() const;  // the item's 32-bit word
    TW_INT32 int32() const { return static_cast<TW_INT32>(word()); }
};

struct FakePage {
    TW_INT32 width = 0, length = 0;
    TW_INT16 samples = 1, bitsPerSample = 8;
    TW_FIX32 xRes{200, 0}, yRes{200, 0};
    std::vector<unsigned char> rows;  // length rows of unpadded bytes
    // What the image information says when it differs from the page (e.g. -1, length unknown).
    std::optional<TW_INT32> reportedWidth, reportedLength;

    TW_UINT32 rowBytes() const {
        return static_cast<TW_UINT32>((static_cast<int64_t>(width) * samples * bitsPerSample + 7) / 8);
    }
    static FakePage pattern(TW_INT32 width, TW_INT32 length, TW_INT16 samples, TW_INT16 bits, unsigned seed);
};

struct FakeTwainSource {
    // ---- Script ----
    std::vector<QByteArray> productNames{"T20"};  // listed sources, in order
    QByteArray manufacturer = "Kesto Electronics";
    QByteArray family = "Kesto";
    TW_UINT16 openDSCode = TWRC_SUCCESS;
    TW_UINT16 conditionCode = TWCC_SUCCESS;
    std::map<std::pair<TW_UINT16, TW_UINT16>, TW_UINT16> codes;  // forced (dat, msg) answers
    std::set<TW_UINT16> refuseSet, refuseGet;                    // capability ids that fail
    bool xferReadyOnEnable = true;
    std::deque<FakePage> pages;
    TW_UINT32 maxBufSize = 4096;
    // Called before each strip is answered (index from 0 within the page); may change the
    // script, e.g. press cancel.
    std::function<void(int strip)> beforeStrip;
    // Called after a strip was filled; may damage the record or change the return code.
    std::function<void(int strip, TW_IMAGEMEMXFER& xfer, TW_UINT16& rc)> afterStrip;
    std::function<void()> onEndXfer;

    // ---- State ----
    QList<FakeTriplet> calls;
    DSMENTRYPROC callback = nullptr;
    std::map<TW_UINT16, std::vector<unsigned char>> frontCaps, backCaps;  // item type + bytes
    std::map<TW_UINT16, TW_UINT16> capTypes;
    TW_INT32 window = 1;
    TW_UINT32 currentEvent = 0x8001;
    bool aborted = false;
    bool enabled = false;
    bool open = false;
    int listPos = 0;
    bool infoReady = false;
    TW_UINT32 linesDone = 0;
    int strip = 0;
    int ticks = 0;

    static FakeTwainSource& instance();
    void reset();
    static TW_UINT16 entry(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                           TW_MEMREF data);
    // Raises the application's callback with `message`, as the source does through the manager.
    TW_UINT16 raise(TW_UINT16 message);
    // Sets a capability's current value on a side.
    void setCap(TW_UINT16 cap, TW_UINT16 type, const void* bytes, std::size_t size, bool back = false);
    void setCapWord(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 word, bool back = false) {
        setCap(cap, type, &word, sizeof(word), back);
    }

    // Recorded triplets filtered.
    QList<FakeTriplet> capabilitySets() const;
    int count(TW_UINT16 dat, TW_UINT16 msg) const;
    int passThruCount(TW_UINT32 command) const;
    // "dat/msg" names of the source triplets from `from` on, for sequence checks.
    QStringList sequence(int from = 0, bool withCapabilities = false) const;

private:
    TW_UINT16 manager(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data, FakeTriplet& call);
    TW_UINT16 source(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data, FakeTriplet& call);
    TW_UINT16 capability(TW_UINT16 msg, TW_CAPABILITY* cap, FakeTriplet& call);
    TW_UINT16 memXfer(TW_IMAGEMEMXFER* xfer);
};
