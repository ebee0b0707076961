// The driver operations the data source's TWAIN core calls: session, the device check
// around status queries, status by key, abort, and the maintenance writes of the
// pass-through commands. Results are scanner error codes (kd/ScannerErrors.h).
//
// The model driver sits behind it (ZQDriverFactory.h makes one for a found scanner); tests
// put a scripted driver behind it.
#pragma once

#include <cstdint>
#include <initializer_list>

struct tagScanParam;
struct SImageFilterParam;

class IZQDriver {
public:
    virtual ~IZQDriver() = default;

    virtual uint32_t OpenSession() = 0;
    virtual uint32_t CloseSession() = 0;
    // Null param: a device check only, no scan.
    virtual uint32_t StartScan(tagScanParam* param) = 0;
    virtual uint32_t FinishScan() = 0;
    virtual uint32_t AbortScan() = 0;
    // Keys and value types as the driver defines them ("OperationpanelZapKeyStatus",
    // "DocumentReadyStatus", "MaxScanLength", "MaxScanWidth", "ScannerInfo",
    // "ServiceData", ...).
    virtual uint32_t GetStatus(const char* key, void* value) = 0;
    // Connection state: 0 closed, 1 open, 2 scan started, 4 page complete.
    virtual uint32_t GetState() const = 0;
    virtual uint32_t GetLocationID() = 0;
    virtual void SetScannerError(uint32_t error) = 0;
    virtual void Refresh() = 0;
    virtual void SetOcrPath(const char* path) = 0;

    // Maintenance.
    virtual uint32_t ClearRollerCounter(uint8_t pad) = 0;
    // counts: total, roller, pad.
    virtual uint32_t SetScanCounter(const uint32_t* counts) = 0;
    // 16 bytes.
    virtual uint32_t SetSerialNumber(const char* serial) = 0;
    virtual uint32_t SetMaxScanLength(uint32_t length) = 0;
    virtual uint32_t SetVerticalScalingControlValue(double /*value*/) { return 0x80000; }

    // The settings window's preview filter over the caller's 8-bit pixels. When the result
    // has another size, *pixels receives a new buffer (new[]) that the caller then owns and
    // frees with delete[], and the four geometry values change; otherwise the caller's
    // pixels are filtered in place. 1-bit results come back as bytes 0 and 255.
    virtual uint32_t ApplyImageFilter(uint8_t** /*pixels*/, uint32_t* /*width*/, uint32_t* /*height*/,
                                      uint32_t* /*bytesPerLine*/, uint32_t /*bitsPerSample*/,
                                      uint32_t /*samplesPerPixel*/, uint32_t /*resolution*/,
                                      const SImageFilterParam& /*filter*/) {
        return 0x80000;
    }
    // The page the driver holds (the last page read): its geometry, and a copy of it row by
    // row into dst (bytesPerLine apart). cancel is asked after each row; its first non-zero
    // answer stops the copy and is returned. Both may run on a worker thread.
    virtual uint32_t GetThumbnailImageInfo(uint32_t* width, uint32_t* height, uint32_t* bytesPerLine,
                                           uint32_t* bitsPerSample, uint32_t* samplesPerPixel) {
        for (uint32_t* v : {width, height, bytesPerLine, bitsPerSample, samplesPerPixel})
            if (v != nullptr) *v = 0;
        return 0;
    }
    virtual uint32_t CopyThumbnailImage(uint8_t* /*dst*/, uint8_t (*/*cancel*/)(void*), void* /*context*/) {
        return 0x80000;
    }

    // The scan itself. A driver that cannot scan answers "illegal request".
    virtual uint32_t ScanPage(tagScanParam* /*param*/) { return 0x80000; }
    // *lines: in, the most lines wanted; out, the lines copied (0 at the end of the page).
    virtual uint32_t ReadLines(uint8_t* /*dst*/, uint32_t /*bytesPerLine*/, uint32_t* lines) {
        if (lines != nullptr) *lines = 0;
        return 0x80000;
    }
    virtual uint32_t ScanComplete() { return 0; }
    virtual uint32_t GetScannerError() const { return 0; }
    // 0 off, else the panel-key bit (counted from 1) whose press aborts the batch.
    virtual void SetZapkeyAbort(uint32_t /*selector*/) {}
    // A protected page keeps its lines after they were read; turning protection off rewinds
    // it, so a page read for the preview is read again from its first line.
    virtual void ProtectImageBuffer(uint8_t /*on*/) {}
    // Batch feeding runs while the scan was started with it and its end was not seen.
    virtual bool IsBatchFeedingRunning() const { return false; }
};

// Status keys.
inline constexpr const char* kStatusPanelKey = "OperationpanelZapKeyStatus";
inline constexpr const char* kStatusDocumentReady = "DocumentReadyStatus";
inline constexpr const char* kStatusMaxScanLength = "MaxScanLength";
inline constexpr const char* kStatusMaxScanWidth = "MaxScanWidth";
inline constexpr const char* kStatusScannerInfo = "ScannerInfo";
inline constexpr const char* kStatusServiceData = "ServiceData";

// Bits of "DocumentReadyStatus".
inline constexpr uint32_t kDocumentsInFeeder = 0x01;
inline constexpr uint32_t kCardInCardPath = 0x08;

// The key status with the card-only bit (0x10000) added when the sensor reports a card in
// the card path and no documents in the feeder.
constexpr uint32_t KeyStatusWithCardBit(uint32_t keyStatus, uint32_t documentStatus) {
    if ((documentStatus & kDocumentsInFeeder) == 0 && (documentStatus & kCardInCardPath) != 0)
        return keyStatus | 0x10000u;
    return keyStatus;
}
