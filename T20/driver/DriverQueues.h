// The queues between the driver's threads. The reader thread fills one SPageData per sheet
// with raw blocks (SScanData); the image thread consumes them and appends finished bands
// (SImageChunk) to the side's SImageData; the host's thread takes lines from there.
//
// Each element carries its own lock. Lock order: the driver lock (page list) before a
// sheet's lock; never two sheet or image-buffer locks at once.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "Core/CImg.h"

// Raw blocks are mapped straight from the system and unmapped when freed: the raw data of
// a sheet stops counting against the process as soon as the image thread has taken it (freed
// into the general heap, large blocks would stay with the process).
constexpr uint32_t kRawBlockBytes = 0x200000;
struct SRawBlockFree {
    void operator()(uint8_t* block) const;
};
using RawBlockPtr = std::unique_ptr<uint8_t[], SRawBlockFree>;
// kRawBlockBytes bytes, or null.
RawBlockPtr AllocRawBlock();

// One block of raw data, or a record that ends a sheet.
struct SScanData {
    enum Kind : uint32_t { kData = 0, kAbort = 1, kError = 2 };
    // Status of a data block.
    static constexpr uint32_t kLastBlock = 0x80000000u;
    static constexpr uint32_t kLastBlockDoubleFeedKept = 0x90000000u;
    // Status of an error record that ends a batch normally.
    static constexpr uint32_t kEndOfBatch = 0x40000000u;

    uint32_t length = 0;     // valid bytes in data
    uint32_t consumed = 0;   // bytes the image thread has taken
    RawBlockPtr data;
    uint32_t kind = kData;
    uint32_t status = 0;     // data: 0 or a last-block status; error record: the error
};

// One sheet.
struct SPageData {
    std::mutex lock;                 // guards blocks and the sheet's words below
    std::list<SScanData> blocks;
    uint32_t totalLength = 0;        // 1/1200 inch; 0xFFFFFFFF: not reported
    uint32_t documentLength = 0;
    uint32_t margins[4] = {};        // [1] top margin, [3] bottom margin
    double stamp = 0;                // when the sheet was started, seconds
};
constexpr uint32_t kLengthNotReported = 0xFFFFFFFFu;

// One band of finished lines.
struct SImageChunk {
    Kdi::Ipvex::CImg image;
    uint32_t delivered = 0;          // bytes already handed to the host
};

// The finished page of one side.
struct SImageData {
    std::mutex lock;                 // guards everything below
    uint32_t bytesPerLine = 0;
    uint32_t pixelType = 0;          // detected pixel type: 0, 1 or 2
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t resolution = 0;
    uint8_t blank = 0;
    uint8_t filtered = 0;
    std::list<SImageChunk> chunks;
    double stamp = 0;                // stamp of the sheet it holds

    // Drops the chunks and the geometry; the caller holds the lock.
    void ResetLocked() {
        chunks.clear();
        bytesPerLine = pixelType = width = height = resolution = 0;
        blank = filtered = 0;
        stamp = 0;
    }
};
