/*
 * Drives the pattern filter over a page that comes whole or in strips, and also holds a separate
 * bitmap writer. BinFilterStart creates the filter objects the mode asks for and keeps them in the
 * record; Cont sends a strip through one filter, or through two with a temporary strip in between;
 * End flushes the rows still held and deletes the objects. The calls for one page must come in
 * that order with the same record, because the filters carry rows from strip to strip. BinFilter
 * covers a whole page with one start and one end.
 */
#include "Enhance/BinFilter/BinFilter.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "Enhance/BinFilter/CBinFilter2.h"
#include "Image/IpLastError.h"

namespace {

// Null passes, because the source is optional in some calls; functions that need a picture test
// for null themselves.
bool BiLevel(const tagKDIIMAGEINFO* i) { return i == nullptr || (i->lBps == 1 && i->lSpp == 1); }

// The result is a window into the same pixels, not a copy, so writing through it changes the
// original image.
tagKDIIMAGEINFO Rows(const tagKDIIMAGEINFO& i, int32_t first, int32_t count) {
    tagKDIIMAGEINFO b = i;
    b.lpImage = i.lpImage + static_cast<std::ptrdiff_t>(first) * KdiRowStep(i);
    b.lHeight = count;
    b.tImageSize = static_cast<uint32_t>(count) * static_cast<uint32_t>(KdiRowStep(i));
    return b;
}

// The record as one pass sees it: the mode bits of that pass.
tagBINFILTERINFO PassRecord(const tagBINFILTERINFO& r, uint32_t mode) {
    // CBinFilter enables every pattern whose bit it finds in the mode, so each pass must be given
    // only its own group of bits.
    tagBINFILTERINFO p = r;
    p.dwMode = mode;
    return p;
}

// Runs one filter over a strip; returns the rows written.
int32_t Run(CBinFilter& f, tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, const tagBINFILTERINFO& record) {
    tagBINFILTERINFO r = record;
    if (!f.Start(dst, src, &r)) {
        if (dst) dst->lHeight = 0;
        return 0;
    }
    f.Rect();
    if (dst) dst->lHeight = f.Written();
    return f.Written();
}

// Writes the filter's held row at the destination's first row; returns the rows written.
int32_t Flush(CBinFilter& f, tagKDIIMAGEINFO* dst, const tagBINFILTERINFO& record) {
    tagBINFILTERINFO r = record;
    // Starting without a source only points the filter at the destination; Finish then writes the
    // held row there and frees the line buffer.
    if (!f.Start(dst, nullptr, &r)) return 0;
    f.Finish();
    return f.Written();
}

// A one-row-or-more owned copy of a strip's geometry.
struct OwnedStrip {
    std::vector<uint8_t> bytes;
    tagKDIIMAGEINFO info{};
    // At least one row is allocated, so lpImage has storage even at height 0. It points into
    // bytes, so a copied OwnedStrip would still refer to the first one's pixels.
    OwnedStrip(const tagKDIIMAGEINFO& like, int32_t height) {
        info = like;
        info.lYpos = 0;
        info.lHeight = height;
        bytes.assign(static_cast<size_t>(std::max(height, 1)) * static_cast<size_t>(KdiRowStep(like)), 0);
        info.lpImage = bytes.data();
        info.tImageSize = static_cast<uint32_t>(bytes.size());
    }
};

int Cont(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFILTERINFO* record) {
    // A mode that made no filter is not an error: the strip yields no rows and the call still
    // reports 1.
    if (record->pFilter == nullptr) {
        if (dst) dst->lHeight = 0;
        return 1;
    }
    int32_t written = 0;
    if (record->pFilter1 == nullptr) {
        written = Run(*record->pFilter, dst, src, *record);
    } else {
        // The source height is enough, since a pass never writes more rows than it is given. For a
        // first strip of 10 rows the first pass writes 9 and the second 8; a further strip of 10
        // gives 10 from both.
        OwnedStrip middle(*src, src->lHeight);
        middle.info.lHeight = Run(*record->pFilter1, &middle.info, src,
                                  PassRecord(*record, record->dwMode & BINFILTER_JOINT_BITS));
        written = Run(*record->pFilter, dst, &middle.info, PassRecord(*record, record->dwMode & BINFILTER_ONE_PASS_BITS));
    }
    record->lLinesDone += written;
    return 1;
}

int End(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFILTERINFO* record) {
    int32_t rows = 0;
    if (src != nullptr && src->lHeight > 0) {
        // Cont overwrites lHeight with the rows written, so it gets a copy; the original height is
        // still needed to work out the space left.
        tagKDIIMAGEINFO d = *dst;
        Cont(&d, src, record);
        rows = d.lHeight;
    }
    if (record->pFilter != nullptr) {
        tagKDIIMAGEINFO rest = Rows(*dst, rows, std::max(dst->lHeight - rows, 0));
        if (record->pFilter1 != nullptr) {
            // The first pass's held row still goes through the second pass.
            OwnedStrip held(*dst, 1);
            // The first pass must be flushed before the second, whose flush drops the rows it
            // needs as neighbours. After a 10-row page that has written 8 rows, this held row lets
            // the second pass write the ninth, and the last flush writes the tenth.
            held.info.lHeight = Flush(*record->pFilter1, &held.info, PassRecord(*record, record->dwMode & BINFILTER_JOINT_BITS));
            if (held.info.lHeight > 0) {
                tagKDIIMAGEINFO d = rest;
                rows += Run(*record->pFilter, &d, &held.info, PassRecord(*record, record->dwMode & BINFILTER_ONE_PASS_BITS));
                rest = Rows(*dst, rows, std::max(dst->lHeight - rows, 0));
            }
        }
        rows += Flush(*record->pFilter, &rest, *record);
    }
    ReleaseBinFilterHandle(record);
    dst->lHeight = rows;
    return 1;
}

int OutOfMemory(tagBINFILTERINFO* record) {
    // Releasing sets the last error to IP_ERR_OK, so the memory error has to be stored after it.
    ReleaseBinFilterHandle(record);
    IpSetLastError(IP_ERR_MEMORY);
    return -1;
}

}  // namespace

void ReleaseBinFilterHandle(tagBINFILTERINFO* record) {
    IpSetLastError(IP_ERR_OK);
    if (record == nullptr) return;
    delete record->pFilter;
    delete record->pFilter1;
    // Clearing the pointers makes a repeated release harmless and tells Cont and End that there is
    // no filter.
    record->pFilter = nullptr;
    record->pFilter1 = nullptr;
}

int BinFilterStart(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFILTERINFO* record) {
    IpSetLastError(IP_ERR_OK);
    if (record == nullptr || dst == nullptr || !BiLevel(dst) || !BiLevel(src)) return -1;
    try {
        // Deletes whatever the two pointers hold, so a new record must have them set to null
        // before its first use.
        ReleaseBinFilterHandle(record);
        record->lLinesDone = 0;
        const uint32_t mode = record->dwMode;
        // The level form is tested first because it reads the low three bits as a number: 0x1003
        // means level 3, not notch filling plus bump cutting.
        if (mode & BINFILTER_LEVEL) {
            const uint32_t level = mode & BINFILTER_LEVEL_MASK;
            if (level >= 1 && level <= 6) record->pFilter = new CBinFilter2;
        } else if ((mode & BINFILTER_JOINT_BITS) && (mode & BINFILTER_ONE_PASS_BITS)) {
            // Each object goes into the record at once, so if the second allocation throws,
            // OutOfMemory still frees the first.
            record->pFilter1 = new CBinFilter;
            record->pFilter = new CBinFilter;
        } else if (mode & (BINFILTER_JOINT_BITS | BINFILTER_ONE_PASS_BITS)) {
            record->pFilter = new CBinFilter;
        }
        // Without a source the call only prepares the objects; the first strip can then come
        // through BinFilterCont or BinFilterEnd.
        if (src == nullptr) {
            dst->lHeight = 0;
            return 1;
        }
        return Cont(dst, src, record);
    } catch (const std::bad_alloc&) {
        return OutOfMemory(record);
    }
}

int BinFilterCont(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFILTERINFO* record) {
    IpSetLastError(IP_ERR_OK);
    if (record == nullptr || dst == nullptr || src == nullptr || !BiLevel(dst) || !BiLevel(src)) return -1;
    try {
        return Cont(dst, src, record);
    } catch (const std::bad_alloc&) {
        return OutOfMemory(record);
    }
}

int BinFilterEnd(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFILTERINFO* record) {
    IpSetLastError(IP_ERR_OK);
    if (record == nullptr || dst == nullptr || !BiLevel(dst) || !BiLevel(src)) return -1;
    try {
        return End(dst, src, record);
    } catch (const std::bad_alloc&) {
        return OutOfMemory(record);
    }
}

int BinFilter(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFILTERINFO* record) {
    IpSetLastError(IP_ERR_OK);
    if (record == nullptr || dst == nullptr || src == nullptr || !BiLevel(dst) || !BiLevel(src) ||
        dst->lHeight < src->lHeight)
        return -1;
    // Working on a copy leaves src->lHeight intact when dst and src are the same record.
    tagKDIIMAGEINFO first = *dst;
    first.lHeight = src->lHeight;
    int r = BinFilterStart(&first, src, record);
    if (r != 1) return r;
    // The end call gets just the rows still missing: for 100 rows, one after a one-pass start that
    // wrote 99, or two after a two-pass start that wrote 98.
    tagKDIIMAGEINFO rest = Rows(*dst, first.lHeight, src->lHeight - first.lHeight);
    r = BinFilterEnd(&rest, nullptr, record);
    if (r != 1) return r;
    dst->lHeight = src->lHeight;
    return 0;
}

namespace {

// Appends the low byte first, the byte order of bitmap headers, whatever the host's own order:
// 0x1234 becomes 34 12.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

}  // namespace

int save_bmp(const char* path, const unsigned char* pixels, int32_t width, int32_t height, int32_t xdpi, int32_t ydpi,
             int32_t bits, int32_t sync) {
    if (path == nullptr) return -1;
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return -1;
    if ((bits != 1 && bits != 8 && bits != 24) || height == 0 || width <= 0 || height < 0 || pixels == nullptr) {
        std::fclose(f);
        return -1;
    }
    // Bitmap rows are padded to a multiple of four bytes: 100 one-bit pixels give 131 / 32 = 4
    // words, or 16 bytes. The 64-bit product avoids overflow for wide images.
    const uint32_t rowBytes = static_cast<uint32_t>((static_cast<int64_t>(bits) * width + 31) / 32 * 4);
    const uint32_t imageSize = rowBytes * static_cast<uint32_t>(height);
    const uint32_t paletteEntries = bits == 1 ? 2 : (bits == 8 ? 256 : 0);
    // Pixels start after the 14-byte file header, the 40-byte info header and the palette: at 62,
    // 1078 or 54 for 1, 8 or 24 bits.
    const uint32_t offset = 14 + 40 + paletteEntries * 4;
    std::vector<uint8_t> head;
    head.push_back('B');
    head.push_back('M');
    Put32(head, offset + imageSize);
    Put16(head, 0);
    Put16(head, 0);
    Put32(head, offset);
    Put32(head, 40);
    Put32(head, static_cast<uint32_t>(width));
    Put32(head, static_cast<uint32_t>(height));
    Put16(head, 1);
    Put16(head, static_cast<uint32_t>(bits));
    Put32(head, 0);  // no compression
    Put32(head, imageSize);
    // Converts dots per inch to pixels per metre; 300 becomes 11811.
    Put32(head, static_cast<uint32_t>(static_cast<int64_t>(xdpi) * 10000 / 254));
    Put32(head, static_cast<uint32_t>(static_cast<int64_t>(ydpi) * 10000 / 254));
    Put32(head, 0);
    Put32(head, 0);
    if (bits == 1) {
        // Entry 0 is white and entry 1 black, so set bits show as black.
        for (uint8_t v : {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}) head.push_back(v);
    } else if (bits == 8) {
        for (uint32_t i = 0; i < 256; ++i) {
            const uint8_t g = static_cast<uint8_t>(i);
            for (uint8_t v : {g, g, g, uint8_t{0}}) head.push_back(v);
        }
    }
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
    std::vector<uint8_t> row(rowBytes);
    // A positive height in the header means that the bottom row is stored first.
    for (int32_t y = height - 1; ok && y >= 0; --y) {
        // Clearing keeps the padding at zero, and also the tail of a row whose source is shorter
        // than rowBytes.
        std::fill(row.begin(), row.end(), 0);
        const unsigned char* in = pixels + static_cast<std::ptrdiff_t>(y) * sync;
        if (bits == 24) {
            // Limits the pixels to those the source row really holds when sync is shorter than
            // width * 3.
            const int32_t n = std::min(width, sync / 3);
            for (int32_t x = 0; x < n; ++x) {
                row[x * 3] = in[x * 3 + 2];
                row[x * 3 + 1] = in[x * 3 + 1];
                row[x * 3 + 2] = in[x * 3];
            }
        } else {
            std::copy_n(in, std::min<uint32_t>(rowBytes, static_cast<uint32_t>(std::max(sync, 0))), row.begin());
        }
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    // Buffered data may be written out only on closing, so a failure here counts as a failed
    // write.
    if (std::fclose(f) != 0) ok = false;
    return ok ? 0 : -1;
}
