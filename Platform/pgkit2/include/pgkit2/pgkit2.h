// pgkit2: PDF output with an optional invisible text layer, and text-orientation detection.
//
// Plain C interface. Every call returns an int: 0 for success, a negative PGK_ERR_* code for
// a failure, and for PGKD_spdetect a positive PGK_WARN_* code for "no answer, keep going".
//
// Output: one PDF file at a time per process, written page by page. The call sequence is
//   PGKC_exmodeset(mode, langFlags, langExtra)     mode PGK_MODE_PLAIN or PGK_MODE_COMPRESS
//   PGKC_exopen(path, PGK_OPEN_PDF or PGK_OPEN_PDF_TEXT, 0)
//   PGKC_submodeset(PGK_SUB_PAGEMODE, &PGK_PAGEMODE), PGKC_submodeset(PGK_SUB_COMPRESSION, ...)
//   PGKC_spmake(&page, &rect) ... once per page; PGKC_getFileSize(&n) after any page
//   PGKC_exclose(0)
// Each page is complete in the file when PGKC_spmake returns, so the size reported by
// PGKC_getFileSize is the size of the file on disk at that moment; PGKC_exclose appends the
// page tree, cross-reference table and trailer. Until then the file is written under a
// hidden temporary name beside the path (a part file of kd/PartFiles.h, created exclusively,
// never through a link); PGKC_exclose renames it to the path. PGKC_exopen refuses a path
// where something already is, and PGKC_exclose never replaces a file that appeared there.
//
// Pages are placed at their resolution (1 pixel = 72 / dpi points). Colour and grey pages
// are Flate-compressed with PGK_MODE_PLAIN and JPEG (DCT) with PGK_MODE_COMPRESS at the
// quality of the compression record; bi-level pages are always CCITT Group 4.
//
// Orientation: PGKC_exmodeset(PGK_MODE_DETECT, lang, codepage), PGKC_exopen(NULL,
// PGK_OPEN_DETECT, 0), PGKD_spdetect(...), PGKC_exclose(0). The detection session belongs to
// the thread that opened it and does not disturb an output file open at the same time.
//
// Recognition data (the text layer and orientation) is read from the folder given by
// PGKC_changepath, else $TESSDATA_PREFIX, else the system's tessdata folder.
#pragma once

#include <stdint.h>

#if defined(__cplusplus)
#define PGK_EXTERN extern "C" __attribute__((visibility("default")))
#else
#define PGK_EXTERN __attribute__((visibility("default")))
#endif

// Result codes.
enum {
    PGK_OK = 0,
    PGK_WARN_NO_ORIENTATION = 1,  // PGKD_spdetect: too little text; direction 0 reported
    PGK_WARN_SIZE_UNKNOWN = 1,    // PGKC_getFileSize: the file is past 4 GiB; no size given
    PGK_ERR_PARAM = -1,           // null or malformed argument or record
    PGK_ERR_STATE = -2,           // call out of order (nothing open, already open, no mode)
    PGK_ERR_IO = -3,              // the file could not be created or written
    PGK_ERR_IMAGE = -5,           // page kind, size or bytes per row not usable
    PGK_ERR_OCR = -6,             // recognition failed on a page
    PGK_ERR_MEMORY = -1002,       // out of memory
    PGK_ERR_LOAD_MODULE = -1004,  // recognition data for the requested languages not found
};

// Modes of PGKC_exmodeset.
enum { PGK_MODE_PLAIN = 0, PGK_MODE_DETECT = 1, PGK_MODE_COMPRESS = 2 };

// Open modes of PGKC_exopen. Bit 0 adds the text layer to every page.
enum { PGK_OPEN_PDF = 0, PGK_OPEN_PDF_TEXT = 1, PGK_OPEN_PDF_TEXT_ALT = 5, PGK_OPEN_DETECT = 6 };

// Selectors of PGKC_submodeset.
enum { PGK_SUB_COMPRESSION = 50, PGK_SUB_PAGEMODE = 150 };

// Page kinds.
enum {
    PGK_KIND_BILEVEL = 33,  // 1 bit per pixel, most significant bit first, 1 = black
    PGK_KIND_GRAY = 8,      // 8 bits per pixel, 0 = black
    PGK_KIND_COLOR = 136,   // 24 bits per pixel, blue, green, red
};

// Recognition-language flags (the second argument of PGKC_exmodeset for output). Several
// may be combined. PGK_LANG_CHINESE with extra PGK_LANG_EXTRA_TRADITIONAL selects traditional
// Chinese.
enum {
    PGK_LANG_JAPANESE = 1,
    PGK_LANG_ENGLISH = 2,
    PGK_LANG_CHINESE = 4,
    PGK_LANG_FRENCH = 8,
    PGK_LANG_ITALIAN = 16,
    PGK_LANG_GERMAN = 32,
    PGK_LANG_SPANISH = 64,
    PGK_LANG_DUTCH = 128,
    PGK_LANG_PORTUGUESE = 256,
    PGK_LANG_TURKISH = 8192,
    PGK_LANG_EXTRA_TRADITIONAL = 256,
};

// A page image, or the image handed to orientation detection. Natural 64-bit layout.
typedef struct PGK_PAGEINFO {
    const void* pImage;     // first pixel row
    int32_t lSync;          // bytes per row
    int32_t lWidth;         // pixels, 1 to 10200
    int32_t lHeight;        // pixels, 1 to 10200
    int32_t lXResolution;   // dots per inch, > 0
    int32_t lYResolution;   // dots per inch, > 0
    int32_t lKind;          // PGK_KIND_*
    int32_t lReserved1;     // 0
    int32_t lReserved2;     // 0
} PGK_PAGEINFO;

// Placement of a page: the area of the image, in pixels, that makes the page (left, top,
// right, bottom; normally 0, 0, width, height).
typedef struct PGK_RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} PGK_RECT;

// Record of PGK_SUB_PAGEMODE: {1, 16, 497, 0, 0} places each page at its own size.
typedef struct PGK_PAGEMODE {
    uint16_t usVersion;  // 1
    uint16_t usSize;     // 16
    uint32_t ulMode;     // PGK_PAGEMODE_IMAGE_SIZE
    uint32_t ulReserved1;
    uint32_t ulReserved2;
} PGK_PAGEMODE;
enum { PGK_PAGEMODE_IMAGE_SIZE = 497 };

// Record of PGK_SUB_COMPRESSION: JPEG quality 1 to 100 for PGK_MODE_COMPRESS.
typedef struct PGK_COMPRESSION {
    uint16_t usVersion;  // 1
    uint16_t usSize;     // 8
    int32_t lQuality;
} PGK_COMPRESSION;

#if defined(__cplusplus)
static_assert(sizeof(PGK_PAGEMODE) == 16, "page-mode record is 16 bytes");
static_assert(sizeof(PGK_COMPRESSION) == 8, "compression record is 8 bytes");
static_assert(sizeof(PGK_RECT) == 16, "placement rectangle is four words");
#endif

// Recognition data folder for the text layer and orientation detection. PGK_ERR_PARAM when
// the folder holds no recognition data (the previous folder stays).
PGK_EXTERN int PGKC_changepath(const char* path);
// Chooses what the next PGKC_exopen on this thread opens. For output, PGK_ERR_LOAD_MODULE
// when a text layer could not be made in every one of the given languages (flags 0: no
// languages); PGKC_missinglanguages names the missing ones.
PGK_EXTERN int PGKC_exmodeset(int32_t mode, int32_t langFlags, int32_t langExtra);
// Opens the output file (created or truncated, mode 0644) or the detection session.
PGK_EXTERN int PGKC_exopen(const char* path, int32_t openMode, int32_t reserved);
PGK_EXTERN int PGKC_submodeset(int32_t selector, const void* record);
// Adds one page to the open output file; a null placement takes the whole image.
PGK_EXTERN int PGKC_spmake(const PGK_PAGEINFO* page, const PGK_RECT* rect);
// Bytes written to the open output file so far.
PGK_EXTERN int PGKC_getFileSize(uint32_t* size);
// Closes this thread's detection session when it has one, else completes and closes the
// output file.
PGK_EXTERN int PGKC_exclose(int32_t flags);
// Starts recognising the words of a page's text layer ahead of PGKC_spmake, on one of the
// library's recognition workers (at most one per core, tesseract single-threaded in each),
// and returns at once with wait 0, or once the words are found with wait 1. Languages as
// for PGKC_exmodeset (flags 0: English). A later PGKC_spmake of the same pixels and area
// with a text layer in the same languages takes these words instead of recognising again;
// the file is the same as without this call. The page is copied; pages handed ahead and
// never written are forgotten after a while. PGK_ERR_LOAD_MODULE when no recognition data
// for the languages is found. Needs no open file.
PGK_EXTERN int PGKC_sprecognize(const PGK_PAGEINFO* page, const PGK_RECT* rect, int32_t langFlags,
                                int32_t langExtra, int32_t wait);
// The languages of the flags (as for PGKC_exmodeset) that have no recognition data: how many
// (0 when every one has), and at `text` (at most `size` bytes with the closing NUL) a line for
// the user naming them, the data folder and the packages that bring the data.
PGK_EXTERN int PGKC_missinglanguages(int32_t langFlags, int32_t langExtra, char* text, uint32_t size);
// Orientation of the text on a page: *direction is how far the page is turned clockwise
// from upright (0, 90, 180 or 270; turning it back by 360 - direction makes it upright) and
// *angle the same in radians. PGK_WARN_NO_ORIENTATION with 0 when the page has too little text.
PGK_EXTERN int PGKD_spdetect(const PGK_PAGEINFO* image, int32_t* direction, double* angle);

// A function table of the calls above, for code that may not link this library (the image
// library takes one from the data source).
typedef struct PGK_FUNCTIONS {
    uint32_t ulSize;  // sizeof(PGK_FUNCTIONS)
    int (*changepath)(const char*);
    int (*exmodeset)(int32_t, int32_t, int32_t);
    int (*exopen)(const char*, int32_t, int32_t);
    int (*submodeset)(int32_t, const void*);
    int (*spmake)(const PGK_PAGEINFO*, const PGK_RECT*);
    int (*getFileSize)(uint32_t*);
    int (*exclose)(int32_t);
    int (*spdetect)(const PGK_PAGEINFO*, int32_t*, double*);
    // Present when ulSize reaches past it.
    int (*sprecognize)(const PGK_PAGEINFO*, const PGK_RECT*, int32_t, int32_t, int32_t);
    int (*missinglanguages)(int32_t, int32_t, char*, uint32_t);
} PGK_FUNCTIONS;

// The table of this library's calls.
PGK_EXTERN const PGK_FUNCTIONS* PGK_functionTable(void);
