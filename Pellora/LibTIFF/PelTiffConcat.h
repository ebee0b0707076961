// The application's own TIFF functions for multi-page output: appending one little-endian
// TIFF file to another (ConcatTiff), rewriting a big-endian one-page TIFF as little-endian
// (ConvertII), and the two helpers both use (SearchLinkPos, GetFileSize).
//
// They work on the baseline TIFF byte format directly: an 8-byte header ("II" or "MM", 42,
// offset of the first image file directory), directories of a 16-bit entry count, 12-byte
// entries {tag, field type, count, value or offset} and a 32-bit link to the next directory
// (0 ends the chain). Every value is read and written byte by byte with its stated byte
// order, so the host's own byte order never matters and no process-wide state is kept.
//
// Every function closes what it opened on every path. A failing ConcatTiff leaves the
// destination exactly as long as it was with its chain ending where it ended, so the pages
// it held before are never lost; a failing ConvertII changes nothing unless a write itself
// fails half-way.
#pragma once

#include <cstdint>
#include <cstdio>

// Result codes. The numbers are fixed: callers and logs compare them.
enum PelTiffResult : int32_t {
    kPelTiffOK = 0,
    kPelTiffNotTiff = 1,       // not a TIFF of the expected byte order, or a malformed chain/entry
    kPelTiffOpenDst = 2,       // the destination (ConvertII: the file) cannot be opened
    kPelTiffOpenSrc = 3,       // the source cannot be opened
    kPelTiffSeek = 4,          // a seek failed (also: an entry could not be read during relocation)
    kPelTiffRead = 6,          // a read failed or ran past the end of the file
    kPelTiffWrite = 8,         // a write failed
    kPelTiffCloseDst = 10,     // closing the destination (ConvertII: the file) failed
    kPelTiffCloseSrc = 11,     // closing the source failed
    kPelTiffTooLarge = 12,     // the joined file would need offsets beyond 32 bits
};

// A short name of a result code for logs and test messages ("not-tiff", "seek", ...).
const char* PelTiffResultName(int32_t code);

extern "C" {

// Appends the little-endian TIFF at `srcPath` to the little-endian TIFF at `dstPath` (UTF-8
// paths). The source's bytes are copied to the end of the destination (after one pad byte
// when the destination's length is odd, so that directories stay on word boundaries); the
// destination's last directory is linked to the first appended one, and every link and
// offset inside the appended copy is moved by the copy's start D. Offsets inside the
// appended part are moved when the entry's value does not fit its 4-byte field (by the
// entry's field type and count), and always for the offset tags StripOffsets (273),
// JPEGInterchangeFormat (513) and the JPEG table tags (519-521), whose arrays are moved too.
// Result: kPelTiffOK, or a code above; kPelTiffNotTiff also for a source or a destination
// without pages (the destination is then left as it was).
// On failure after the copy began, the destination is cut back to its former length and
// its former last link is restored to 0.
int32_t ConcatTiff(const char* dstPath, const char* srcPath);

// Rewrites the big-endian one-page TIFF at `path` as little-endian in place: header, the
// entries of its one directory and their out-of-field arrays (16-, 32- and 64-bit values
// and rationals). Image data are left as they are, so only files whose samples are at most
// one byte wide are accepted. A file that already starts with "II" is left unchanged (0).
// Result: kPelTiffOK; kPelTiffNotTiff when it is neither byte order, has more than one
// directory, samples wider than a byte, or an entry pointing outside the file (nothing is
// changed then); kPelTiffOpenDst, kPelTiffSeek, kPelTiffRead, kPelTiffWrite, kPelTiffCloseDst.
int32_t ConvertII(const char* path);

// Walks the directory chain of an open little-endian TIFF.
// *pageCount -1: walks to the end; on return *pageCount is the number of directories,
//   *linkPos the position of the last directory's link field (the header's link at 4 when
//   there is no directory) and *nextIFD 0.
// *pageCount k >= 1: reads the first k links; *linkPos and *nextIFD are those of the k-th
//   link (the header's link is link 1). A 0 link before the k-th gives kPelTiffNotTiff.
// *fileSize: the file's length. Any out pointer may be null except pageCount.
// Result: kPelTiffOK; kPelTiffNotTiff for a file that is not "II" 42 or a chain that loops
// or ends early; kPelTiffRead for a chain that points past the end; kPelTiffSeek.
int32_t SearchLinkPos(std::FILE* file, int32_t* pageCount, uint32_t* nextIFD, uint32_t* linkPos,
                      int64_t* fileSize);

// The length in bytes of an open file (seeks to its end); -1 when that fails.
int64_t GetFileSize(std::FILE* file);

}  // extern "C"
