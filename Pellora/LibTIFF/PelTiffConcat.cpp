// ConcatTiff, ConvertII, SearchLinkPos and GetFileSize over the TIFF byte format; see the
// header for what each promises. Positions are 64-bit while walking so that a link near
// 4 GiB cannot wrap; every offset the file holds is 32-bit.
#include "PelTiffConcat.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

constexpr uint16_t kMagic = 42;
constexpr int64_t kHeaderLinkPos = 4;
constexpr int64_t kEntryBytes = 12;
constexpr std::size_t kCopyChunk = 1024;

// Field types of baseline TIFF.
enum FieldType : uint16_t {
    kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSByte = 6, kUndefined = 7,
    kSShort = 8, kSLong = 9, kSRational = 10, kFloat = 11, kDouble = 12,
};

// Tags whose values are file offsets of data that move with the page.
constexpr uint16_t kTagBitsPerSample = 258;
constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagJPEGInterchangeFormat = 513;
constexpr uint16_t kTagJPEGQTables = 519;
constexpr uint16_t kTagJPEGDCTables = 520;
constexpr uint16_t kTagJPEGACTables = 521;

bool isOffsetTag(uint16_t tag) {
    return tag == kTagStripOffsets || tag == kTagJPEGInterchangeFormat || tag == kTagJPEGQTables ||
           tag == kTagJPEGDCTables || tag == kTagJPEGACTables;
}

// Bytes of one value of a field type; 0 for types baseline TIFF does not define.
uint64_t unitSize(uint16_t type) {
    switch (type) {
    case kByte: case kAscii: case kSByte: case kUndefined: return 1;
    case kShort: case kSShort: return 2;
    case kLong: case kSLong: case kFloat: return 4;
    case kRational: case kSRational: case kDouble: return 8;
    default: return 0;
    }
}

uint16_t getLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t getLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t getBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t getBE32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8) |
           static_cast<uint32_t>(p[3]);
}
void putLE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void putLE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

int32_t seekTo(std::FILE* f, int64_t pos) {
    if (pos < 0 || fseeko(f, static_cast<off_t>(pos), SEEK_SET) != 0) return kPelTiffSeek;
    return kPelTiffOK;
}

int32_t readAt(std::FILE* f, int64_t pos, void* buf, std::size_t n) {
    if (int32_t rc = seekTo(f, pos)) return rc;
    if (n > 0 && std::fread(buf, 1, n, f) != n) return kPelTiffRead;
    return kPelTiffOK;
}

int32_t writeAt(std::FILE* f, int64_t pos, const void* buf, std::size_t n) {
    if (int32_t rc = seekTo(f, pos)) return rc;
    if (n > 0 && std::fwrite(buf, 1, n, f) != n) return kPelTiffWrite;
    return kPelTiffOK;
}

// One link field of a chain: where it lies and the directory offset it holds.
struct Link {
    int64_t position;
    uint32_t value;
};

// Walks the little-endian chain. want -1: every link up to and including the final 0 one;
// want k >= 1: the first k links. `links` receives the links read, in order.
int32_t walkChain(std::FILE* f, int32_t want, std::vector<Link>* links, int64_t* sizeOut) {
    links->clear();
    if (want != -1 && want < 1) return kPelTiffNotTiff;
    const int64_t size = GetFileSize(f);
    if (size < 0) return kPelTiffSeek;
    uint8_t header[4];
    if (int32_t rc = readAt(f, 0, header, sizeof header)) return rc == kPelTiffRead ? kPelTiffNotTiff : rc;
    if (header[0] != 'I' || header[1] != 'I' || getLE16(header + 2) != kMagic) return kPelTiffNotTiff;

    std::unordered_set<uint32_t> visited;
    int64_t pos = kHeaderLinkPos;
    for (;;) {
        uint8_t b[4];
        if (int32_t rc = readAt(f, pos, b, sizeof b)) return rc;
        const uint32_t link = getLE32(b);
        links->push_back({pos, link});
        if (want >= 1 && static_cast<int32_t>(links->size()) == want) break;
        if (link == 0) {
            if (want >= 1) return kPelTiffNotTiff;  // the chain ended before the k-th link
            break;
        }
        // A directory seen twice means the chain loops and would never end.
        if (!visited.insert(link).second) return kPelTiffNotTiff;
        uint8_t c[2];
        if (int32_t rc = readAt(f, link, c, sizeof c)) return rc;
        pos = static_cast<int64_t>(link) + 2 + kEntryBytes * getLE16(c);
    }
    if (fseeko(f, 0, SEEK_END) != 0) return kPelTiffSeek;
    if (sizeOut) *sizeOut = size;
    return kPelTiffOK;
}

// Moves every value of an array of 16- or 32-bit file offsets by d, in place. The values
// are source-relative offsets that must lie inside the source (0 to srcSize); a 16-bit
// value that would no longer fit cannot be moved.
int32_t moveOffsets(uint8_t* p, uint64_t count, uint64_t width, uint32_t d, int64_t srcSize) {
    for (uint64_t i = 0; i < count; ++i, p += width) {
        const uint32_t v = width == 2 ? getLE16(p) : getLE32(p);
        if (static_cast<int64_t>(v) > srcSize) return kPelTiffNotTiff;
        const uint64_t moved = static_cast<uint64_t>(v) + d;
        if (width == 2) {
            if (moved > 0xFFFF) return kPelTiffNotTiff;
            putLE16(p, static_cast<uint16_t>(moved));
        } else {
            putLE32(p, static_cast<uint32_t>(moved));
        }
    }
    return kPelTiffOK;
}

// Moves the offsets of the appended directory at `ifd` (a destination position) by d.
int32_t relocateDirectory(std::FILE* dst, int64_t ifd, uint32_t d, int64_t srcSize) {
    uint8_t c[2];
    if (int32_t rc = readAt(dst, ifd, c, sizeof c)) return rc;
    const uint16_t n = getLE16(c);
    std::vector<uint8_t> entries(static_cast<std::size_t>(n) * kEntryBytes);
    if (int32_t rc = readAt(dst, ifd + 2, entries.data(), entries.size())) return rc == kPelTiffRead ? kPelTiffSeek : rc;

    for (uint16_t i = 0; i < n; ++i) {
        uint8_t* e = entries.data() + static_cast<std::size_t>(i) * kEntryBytes;
        const uint16_t tag = getLE16(e);
        const uint16_t type = getLE16(e + 2);
        const uint32_t count = getLE32(e + 4);
        uint8_t* field = e + 8;
        const uint64_t unit = unitSize(type);
        const uint64_t bytes = unit * count;

        if (isOffsetTag(tag)) {
            if (count == 0) continue;
            if (type != kLong && type != kShort) return kPelTiffNotTiff;
            if (bytes <= 4) {
                // The offsets themselves sit in the field.
                if (int32_t rc = moveOffsets(field, count, unit, d, srcSize)) return rc;
                continue;
            }
            const uint32_t at = getLE32(field);
            if (static_cast<int64_t>(at) + static_cast<int64_t>(bytes) > srcSize) return kPelTiffNotTiff;
            std::vector<uint8_t> values(static_cast<std::size_t>(bytes));
            const int64_t moved = static_cast<int64_t>(at) + d;
            if (int32_t rc = readAt(dst, moved, values.data(), values.size())) return rc;
            if (int32_t rc = moveOffsets(values.data(), count, unit, d, srcSize)) return rc;
            if (int32_t rc = writeAt(dst, moved, values.data(), values.size())) return rc;
            putLE32(field, static_cast<uint32_t>(moved));
        } else if (unit != 0 && bytes > 4) {
            const uint32_t at = getLE32(field);
            if (static_cast<int64_t>(at) + static_cast<int64_t>(bytes) > srcSize) return kPelTiffNotTiff;
            putLE32(field, at + d);
        }
        // BitsPerSample with three values and StripByteCounts with several are covered by
        // the size rule above; byte counts themselves never move.
    }
    return writeAt(dst, ifd + 2, entries.data(), entries.size());
}

// Undoes a failed append: the old last link back to 0, the appended bytes cut off.
void rollBack(std::FILE* dst, int64_t lastLinkPos, int64_t oldSize) {
    const uint8_t zero[4] = {0, 0, 0, 0};
    (void)writeAt(dst, lastLinkPos, zero, sizeof zero);
    std::fflush(dst);
    if (ftruncate(fileno(dst), static_cast<off_t>(oldSize)) != 0) {
        // Nothing more can be done; the chain no longer reaches the appended bytes.
    }
}

int32_t appendAndLink(std::FILE* dst, std::FILE* src, int64_t dstSize, int64_t d, int64_t srcSize,
                      int64_t dstLastLink, const std::vector<Link>& srcLinks) {
    if (d != dstSize) {
        const uint8_t pad = 0;
        if (int32_t rc = writeAt(dst, dstSize, &pad, 1)) return rc;
    }
    if (int32_t rc = seekTo(dst, d)) return rc;
    if (int32_t rc = seekTo(src, 0)) return rc;
    std::array<uint8_t, kCopyChunk> buffer;
    int64_t copied = 0;
    while (copied < srcSize) {
        const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(kCopyChunk, srcSize - copied));
        if (std::fread(buffer.data(), 1, want, src) != want) return kPelTiffRead;
        if (std::fwrite(buffer.data(), 1, want, dst) != want) return kPelTiffWrite;
        copied += static_cast<int64_t>(want);
    }

    // Link k of the source: the first one is written into the destination's old last link,
    // the others into their moved places inside the copy.
    const uint32_t shift = static_cast<uint32_t>(d);
    for (std::size_t k = 0; k < srcLinks.size() && srcLinks[k].value != 0; ++k) {
        uint8_t b[4];
        putLE32(b, srcLinks[k].value + shift);
        const int64_t at = k == 0 ? dstLastLink : d + srcLinks[k].position;
        if (int32_t rc = writeAt(dst, at, b, sizeof b)) return rc;
    }
    for (const Link& link : srcLinks) {
        if (link.value == 0) break;
        if (int32_t rc = relocateDirectory(dst, d + link.value, shift, srcSize)) return rc;
    }
    return std::fflush(dst) == 0 ? kPelTiffOK : kPelTiffWrite;
}

}  // namespace

const char* PelTiffResultName(int32_t code) {
    switch (code) {
    case kPelTiffOK: return "ok";
    case kPelTiffNotTiff: return "not-tiff";
    case kPelTiffOpenDst: return "open-destination";
    case kPelTiffOpenSrc: return "open-source";
    case kPelTiffSeek: return "seek";
    case kPelTiffRead: return "read";
    case kPelTiffWrite: return "write";
    case kPelTiffCloseDst: return "close-destination";
    case kPelTiffCloseSrc: return "close-source";
    case kPelTiffTooLarge: return "too-large";
    default: return "unknown";
    }
}

extern "C" int64_t GetFileSize(std::FILE* file) {
    if (!file || fseeko(file, 0, SEEK_END) != 0) return -1;
    return static_cast<int64_t>(ftello(file));
}

extern "C" int32_t SearchLinkPos(std::FILE* file, int32_t* pageCount, uint32_t* nextIFD, uint32_t* linkPos,
                                 int64_t* fileSize) {
    if (!file || !pageCount) return kPelTiffNotTiff;
    std::vector<Link> links;
    int64_t size = 0;
    if (int32_t rc = walkChain(file, *pageCount, &links, &size)) return rc;
    if (*pageCount == -1) *pageCount = static_cast<int32_t>(links.size() - 1);
    if (linkPos) *linkPos = static_cast<uint32_t>(links.back().position);
    if (nextIFD) *nextIFD = links.back().value;
    if (fileSize) *fileSize = size;
    return kPelTiffOK;
}

extern "C" int32_t ConcatTiff(const char* dstPath, const char* srcPath) {
    if (!dstPath) return kPelTiffOpenDst;
    std::FILE* dst = std::fopen(dstPath, "rb+");
    if (!dst) return kPelTiffOpenDst;
    std::vector<Link> dstLinks;
    int64_t dstSize = 0;
    if (int32_t rc = walkChain(dst, -1, &dstLinks, &dstSize)) {
        std::fclose(dst);
        return rc;
    }
    // A destination without any page is no file of a job: nothing is appended to it.
    if (dstLinks.size() < 2) {
        std::fclose(dst);
        return kPelTiffNotTiff;
    }
    std::FILE* src = srcPath ? std::fopen(srcPath, "rb") : nullptr;
    if (!src) {
        std::fclose(dst);
        return kPelTiffOpenSrc;
    }

    std::vector<Link> srcLinks;
    int64_t srcSize = 0;
    int32_t rc = walkChain(src, -1, &srcLinks, &srcSize);
    if (rc == kPelTiffOK && srcLinks.size() < 2) rc = kPelTiffNotTiff;  // a source without any page
    const int64_t d = dstSize + (dstSize & 1);
    if (rc == kPelTiffOK && d + srcSize > static_cast<int64_t>(UINT32_MAX)) rc = kPelTiffTooLarge;
    if (rc == kPelTiffOK) {
        const int64_t dstLastLink = dstLinks.back().position;
        rc = appendAndLink(dst, src, dstSize, d, srcSize, dstLastLink, srcLinks);
        // A source whose directories overlap can have a link moved by the relocation of
        // another directory's fields; the joined file must hold exactly both chains, or
        // the destination is given back as it was.
        if (rc == kPelTiffOK) {
            std::vector<Link> joined;
            const int32_t walked = walkChain(dst, -1, &joined, nullptr);
            if (walked != kPelTiffOK || joined.size() != dstLinks.size() + srcLinks.size() - 1) rc = kPelTiffNotTiff;
        }
        if (rc != kPelTiffOK) rollBack(dst, dstLastLink, dstSize);
    }

    const bool dstClosed = std::fclose(dst) == 0;
    const bool srcClosed = std::fclose(src) == 0;
    if (rc != kPelTiffOK) return rc;
    if (!dstClosed) return kPelTiffCloseDst;
    if (!srcClosed) return kPelTiffCloseSrc;
    return kPelTiffOK;
}

namespace {

struct BigEndianEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint8_t field[4];
    uint64_t unit;     // bytes of one value; 0 for a type baseline TIFF does not define
    bool outOfLine;    // the field holds the offset of the values
};

// Reads the values of a big-endian SHORT BitsPerSample entry and tells whether any is
// wider than one byte.
int32_t hasWideSamples(std::FILE* f, const BigEndianEntry& e, bool* wide) {
    *wide = false;
    if (e.tag != kTagBitsPerSample || e.count == 0) return kPelTiffOK;
    if (e.type != kShort) {
        *wide = true;
        return kPelTiffOK;
    }
    std::vector<uint8_t> values(static_cast<std::size_t>(e.count) * 2);
    if (e.outOfLine) {
        if (int32_t rc = readAt(f, getBE32(e.field), values.data(), values.size())) return rc;
    } else {
        std::memcpy(values.data(), e.field, values.size());
    }
    for (uint32_t i = 0; i < e.count; ++i)
        if (getBE16(values.data() + 2 * i) > 8) *wide = true;
    return kPelTiffOK;
}

// Reverses every `width`-byte group of `p` (n groups).
void swapGroups(uint8_t* p, uint64_t n, uint64_t width) {
    for (uint64_t i = 0; i < n; ++i, p += width)
        for (uint64_t a = 0, b = width - 1; a < b; ++a, --b) std::swap(p[a], p[b]);
}

int32_t convertOpenFile(std::FILE* f) {
    uint8_t header[8];
    if (int32_t rc = readAt(f, 0, header, sizeof header)) return rc;
    if (header[0] == 'I' && header[1] == 'I') return kPelTiffOK;
    if (header[0] != 'M' || header[1] != 'M' || getBE16(header + 2) != kMagic) return kPelTiffNotTiff;
    const int64_t size = GetFileSize(f);
    if (size < 0) return kPelTiffSeek;

    const uint32_t ifd = getBE32(header + 4);
    uint8_t c[2];
    if (int32_t rc = readAt(f, ifd, c, sizeof c)) return rc;
    const uint16_t n = getBE16(c);
    std::vector<uint8_t> block(static_cast<std::size_t>(n) * kEntryBytes + 4);
    if (int32_t rc = readAt(f, static_cast<int64_t>(ifd) + 2, block.data(), block.size())) return rc;
    // Only a one-page file: a further page's link and entries would stay big-endian.
    if (getBE32(block.data() + block.size() - 4) != 0) return kPelTiffNotTiff;

    // First check everything, so that a file this function cannot convert is left untouched.
    std::vector<BigEndianEntry> entries(n);
    for (uint16_t i = 0; i < n; ++i) {
        const uint8_t* p = block.data() + static_cast<std::size_t>(i) * kEntryBytes;
        BigEndianEntry& e = entries[i];
        e.tag = getBE16(p);
        e.type = getBE16(p + 2);
        e.count = getBE32(p + 4);
        std::memcpy(e.field, p + 8, 4);
        e.unit = unitSize(e.type);
        // A type of unknown size is taken as out of line: its field is turned like an offset
        // and its data are left alone.
        e.outOfLine = e.unit == 0 || e.unit * e.count > 4;
        if (e.unit != 0 && e.outOfLine &&
            static_cast<int64_t>(getBE32(e.field)) + static_cast<int64_t>(e.unit * e.count) > size)
            return kPelTiffNotTiff;
        bool wide = false;
        if (int32_t rc = hasWideSamples(f, e, &wide)) return rc;
        if (wide) return kPelTiffNotTiff;  // sample data would need swapping too
    }

    for (uint16_t i = 0; i < n; ++i) {
        const BigEndianEntry& e = entries[i];
        uint8_t* p = block.data() + static_cast<std::size_t>(i) * kEntryBytes;
        putLE16(p, e.tag);
        putLE16(p + 2, e.type);
        putLE32(p + 4, e.count);
        uint8_t* field = p + 8;
        if (e.outOfLine) {
            const uint32_t at = getBE32(e.field);
            putLE32(field, at);
            // Values that are wider than a byte are turned in place.
            uint64_t width = 0, groups = 0;
            switch (e.type) {
            case kShort: case kSShort: width = 2; groups = e.count; break;
            case kLong: case kSLong: case kFloat: width = 4; groups = e.count; break;
            case kRational: case kSRational: width = 4; groups = 2ull * e.count; break;
            case kDouble: width = 8; groups = e.count; break;
            default: break;
            }
            if (width != 0) {
                std::vector<uint8_t> data(static_cast<std::size_t>(width * groups));
                if (int32_t rc = readAt(f, at, data.data(), data.size())) return rc;
                swapGroups(data.data(), groups, width);
                if (int32_t rc = writeAt(f, at, data.data(), data.size())) return rc;
            }
        } else if (e.unit == 2) {
            std::memcpy(field, e.field, 4);
            swapGroups(field, 2, 2);
        } else if (e.unit == 4) {
            std::memcpy(field, e.field, 4);
            swapGroups(field, 1, 4);
        } else {
            std::memcpy(field, e.field, 4);
        }
    }
    // The entries, then the count, then the header: the link after the directory is 0 in
    // either byte order.
    if (int32_t rc = writeAt(f, static_cast<int64_t>(ifd) + 2, block.data(), block.size() - 4)) return rc;
    uint8_t le[2];
    putLE16(le, n);
    if (int32_t rc = writeAt(f, ifd, le, sizeof le)) return rc;
    uint8_t newHeader[8] = {'I', 'I', 0, 0, 0, 0, 0, 0};
    putLE16(newHeader + 2, kMagic);
    putLE32(newHeader + 4, ifd);
    if (int32_t rc = writeAt(f, 0, newHeader, sizeof newHeader)) return rc;
    return std::fflush(f) == 0 ? kPelTiffOK : kPelTiffWrite;
}

}  // namespace

extern "C" int32_t ConvertII(const char* path) {
    std::FILE* f = path ? std::fopen(path, "rb+") : nullptr;
    if (!f) return kPelTiffOpenDst;
    const int32_t rc = convertOpenFile(f);
    const bool closed = std::fclose(f) == 0;
    if (rc != kPelTiffOK) return rc;
    return closed ? kPelTiffOK : kPelTiffCloseDst;
}
