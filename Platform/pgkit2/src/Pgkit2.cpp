// The exported calls: argument checks, the per-thread mode chosen by PGKC_exmodeset, the one
// output file of the process and each thread's detection session. No exception leaves here.
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "PdfWriter.h"
#include "RecognitionPool.h"
#include "Recognizer.h"
#include "pgkit2/pgkit2.h"

namespace {

using namespace pgk;

// Longest side checkPage accepts, in pixels. At 3 bytes a pixel the longest row therefore needs
// 30600 bytes.
constexpr int32_t kMaxSide = 10200;
constexpr int kDefaultQuality = 75;

// What PGKC_exmodeset leaves for the next PGKC_exopen on the same thread. A successful open clears
// it, so another open needs the mode set again; a failed open keeps it for a retry.
struct PendingMode {
    bool set = false;
    int32_t mode = 0;
    std::string languages;  // output with a text layer; empty for English by default
};
thread_local PendingMode tPending;
// A detection session is no more than this flag; PGKD_spdetect needs it set on the calling thread.
thread_local bool tDetectOpen = false;

// The calls that use the writer hold the lock to their end, so a thread asking for the file size
// waits while another writes a page.
struct Output {
    std::mutex lock;
    PdfWriter writer;
};
Output& output() {
    static Output o;
    return o;
}

// Whether lSync covers the bytes one row of pixels needs. A bilevel row rounds up to full bytes:
// width 10 needs (10 + 7) / 8 = 2. Refusing unknown kinds here lets toGrey treat whatever is
// neither colour nor grey as bilevel.
bool rowBytesFit(const PGK_PAGEINFO& p) {
    int64_t need = 0;
    switch (p.lKind) {
    case PGK_KIND_COLOR: need = int64_t{p.lWidth} * 3; break;
    case PGK_KIND_GRAY: need = p.lWidth; break;
    case PGK_KIND_BILEVEL: need = (int64_t{p.lWidth} + 7) / 8; break;
    default: return false;
    }
    return p.lSync >= need;
}

// That pImage really holds lHeight rows of lSync bytes cannot be tested here and stays the
// caller's duty.
int checkPage(const PGK_PAGEINFO* p) {
    if (!p || !p->pImage) return PGK_ERR_PARAM;
    if (p->lWidth < 1 || p->lWidth > kMaxSide || p->lHeight < 1 || p->lHeight > kMaxSide)
        return PGK_ERR_IMAGE;
    if (p->lXResolution <= 0 || p->lYResolution <= 0) return PGK_ERR_IMAGE;
    if (!rowBytesFit(*p)) return PGK_ERR_IMAGE;
    return PGK_OK;
}

// right and bottom lie just outside the area, so {0, 0, lWidth, lHeight} is the whole page. Empty
// and reversed rectangles are refused, which keeps width and height positive for toGrey.
bool rectFits(const PGK_PAGEINFO& p, const PGK_RECT& r) {
    return r.left >= 0 && r.top >= 0 && r.right <= p.lWidth && r.bottom <= p.lHeight && r.left < r.right &&
           r.top < r.bottom;
}

// Runs the body of an exported call and turns an exception into a code. Locks taken in the body
// are released as the exception unwinds. The bodies write int{...} because all returns of a lambda
// must deduce the same type.
template <class F>
int guarded(F&& f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return PGK_ERR_MEMORY;
    } catch (...) {
        return PGK_ERR_PARAM;
    }
}

}  // namespace

extern "C" {

int PGKC_changepath(const char* path) {
    return guarded([&] {
        // A refused path leaves the folder set before in use.
        if (!path || !*path || !isDataFolder(path)) return int{PGK_ERR_PARAM};
        setDataFolder(path);
        return int{PGK_OK};
    });
}

int PGKC_exmodeset(int32_t mode, int32_t langFlags, int32_t langExtra) {
    return guarded([&] {
        // Cleared before the checks: a failed call also drops a mode set earlier, and PGKC_exopen
        // then returns PGK_ERR_STATE.
        tPending = PendingMode{};
        if (mode == PGK_MODE_DETECT) {
            if (langFlags == 0) return int{PGK_ERR_PARAM};
        } else if (mode == PGK_MODE_PLAIN || mode == PGK_MODE_COMPRESS) {
            if (langFlags != 0) {
                const std::string folder = dataFolder();
                // languagesFor gives an empty string as soon as one language lacks its data, so
                // the caller learns of it before opening a file.
                tPending.languages = folder.empty() ? std::string() : languagesFor(langFlags, langExtra, folder);
                if (tPending.languages.empty()) return int{PGK_ERR_LOAD_MODULE};
            }
        } else {
            return int{PGK_ERR_PARAM};
        }
        tPending.set = true;
        tPending.mode = mode;
        return int{PGK_OK};
    });
}

int PGKC_exopen(const char* path, int32_t openMode, int32_t reserved) {
    return guarded([&] {
        if (reserved != 0) return int{PGK_ERR_PARAM};
        if (!tPending.set) return int{PGK_ERR_STATE};
        if (openMode == PGK_OPEN_DETECT) {
            if (path || tPending.mode != PGK_MODE_DETECT) return int{PGK_ERR_PARAM};
            if (tDetectOpen) return int{PGK_ERR_STATE};
            // Any data folder will do at this point; detectOrientation looks for the orientation
            // data itself.
            if (dataFolder().empty()) return int{PGK_ERR_LOAD_MODULE};
            tDetectOpen = true;
            tPending = PendingMode{};
            return int{PGK_OK};
        }
        if (openMode != PGK_OPEN_PDF && openMode != PGK_OPEN_PDF_TEXT && openMode != PGK_OPEN_PDF_TEXT_ALT)
            return int{PGK_ERR_PARAM};
        if (!path || !*path || tPending.mode == PGK_MODE_DETECT) return int{PGK_ERR_PARAM};
        Output& o = output();
        std::lock_guard<std::mutex> lock(o.lock);
        // The document may have been opened by another thread; it still blocks this one.
        if (o.writer.isOpen()) return int{PGK_ERR_STATE};
        std::string folder, languages;
        // The low bit of openMode asks for the text layer.
        if (openMode & 1) {
            folder = dataFolder();
            // With no languages in the pending mode, languagesFor(0, 0, folder) yields "eng".
            // prepare loads an engine before the file is created, so unusable data leaves no file
            // behind, and the engine then waits for the first worker.
            languages = tPending.languages.empty() && !folder.empty() ? languagesFor(0, 0, folder) : tPending.languages;
            if (folder.empty() || languages.empty() || !RecognitionPool::shared().prepare(folder, languages))
                return int{PGK_ERR_LOAD_MODULE};
        }
        const int rc = o.writer.open(path, tPending.mode == PGK_MODE_COMPRESS, kDefaultQuality);
        if (rc != PGK_OK) return rc;
        // Without a text layer both strings are empty here, which turns recognition off for the
        // document.
        o.writer.setTextLayer(folder, languages);
        tPending = PendingMode{};
        return int{PGK_OK};
    });
}

int PGKC_submodeset(int32_t selector, const void* record) {
    return guarded([&] {
        if (!record) return int{PGK_ERR_PARAM};
        Output& o = output();
        std::lock_guard<std::mutex> lock(o.lock);
        if (!o.writer.isOpen()) return int{PGK_ERR_STATE};
        if (selector == PGK_SUB_PAGEMODE) {
            const auto* r = static_cast<const PGK_PAGEMODE*>(record);
            if (r->usVersion != 1 || r->usSize != sizeof(PGK_PAGEMODE) || r->ulMode != PGK_PAGEMODE_IMAGE_SIZE)
                return int{PGK_ERR_PARAM};
            // The record is checked against the one mode supported; there is no setting to change.
            return int{PGK_OK};
        }
        if (selector == PGK_SUB_COMPRESSION) {
            const auto* r = static_cast<const PGK_COMPRESSION*>(record);
            if (r->usVersion != 1 || r->usSize != sizeof(PGK_COMPRESSION) || r->lQuality < 1 || r->lQuality > 100)
                return int{PGK_ERR_PARAM};
            o.writer.setQuality(r->lQuality);
            return int{PGK_OK};
        }
        return int{PGK_ERR_PARAM};
    });
}

int PGKC_spmake(const PGK_PAGEINFO* page, const PGK_RECT* rect) {
    return guarded([&] {
        if (int rc = checkPage(page); rc != PGK_OK) return rc;
        // Must outlive the addPage call below, as rect points to it when the caller passes null.
        const PGK_RECT whole{0, 0, page->lWidth, page->lHeight};
        if (!rect) rect = &whole;
        if (!rectFits(*page, *rect)) return int{PGK_ERR_PARAM};
        Output& o = output();
        std::lock_guard<std::mutex> lock(o.lock);
        if (!o.writer.isOpen()) return int{PGK_ERR_STATE};
        return o.writer.addPage(*page, *rect);
    });
}

int PGKC_getFileSize(uint32_t* size) {
    return guarded([&] {
        if (!size) return int{PGK_ERR_PARAM};
        Output& o = output();
        std::lock_guard<std::mutex> lock(o.lock);
        if (!o.writer.isOpen()) return int{PGK_ERR_STATE};
        const uint64_t n = o.writer.size();
        // Beyond 4294967295 bytes the size does not fit the caller's 32 bits, and *size stays as
        // it was.
        if (n > UINT32_MAX) return int{PGK_WARN_SIZE_UNKNOWN};
        *size = static_cast<uint32_t>(n);
        return int{PGK_OK};
    });
}

int PGKC_exclose(int32_t flags) {
    return guarded([&] {
        if (flags != 0) return int{PGK_ERR_PARAM};
        // The detection session goes first: a thread that has one while a document is open needs a
        // second call to close the document.
        if (tDetectOpen) {
            tDetectOpen = false;
            return int{PGK_OK};
        }
        Output& o = output();
        std::lock_guard<std::mutex> lock(o.lock);
        if (!o.writer.isOpen()) return int{PGK_ERR_STATE};
        const int rc = o.writer.close();
        // Done whether or not close() succeeded, so neither the languages nor the idle engines
        // outlast the document. Engines a worker is using at this moment are not in the idle list
        // and stay.
        o.writer.setTextLayer(std::string(), std::string());
        RecognitionPool::shared().releaseIdleEngines();
        return rc;
    });
}

int PGKC_sprecognize(const PGK_PAGEINFO* page, const PGK_RECT* rect, int32_t langFlags, int32_t langExtra,
                     int32_t wait) {
    return guarded([&] {
        if (int rc = checkPage(page); rc != PGK_OK) return rc;
        const PGK_RECT whole{0, 0, page->lWidth, page->lHeight};
        if (!rect) rect = &whole;
        if (!rectFits(*page, *rect) || (wait != 0 && wait != 1)) return int{PGK_ERR_PARAM};
        const std::string folder = dataFolder();
        const std::string languages = folder.empty() ? std::string() : languagesFor(langFlags, langExtra, folder);
        if (languages.empty()) return int{PGK_ERR_LOAD_MODULE};
        // The pixels are copied, so the caller may reuse its buffer after the call even without
        // waiting. The pool later finds the page by comparing these pixels, sizes, resolutions,
        // folder and languages; another area or language set counts as a new page.
        GreyPage grey = toGrey(*page, *rect);
        RecognitionPool& pool = RecognitionPool::shared();
        if (wait) {
            // start gets a copy because wait needs the same page again to find its job. PGK_OK
            // below means the page was handed over, not that words were found.
            pool.start(grey, folder, languages);
            pool.wait(grey, folder, languages);
        } else {
            pool.start(std::move(grey), folder, languages);
        }
        return int{PGK_OK};
    });
}

int PGKD_spdetect(const PGK_PAGEINFO* image, int32_t* direction, double* angle) {
    return guarded([&] {
        if (!direction || !angle) return int{PGK_ERR_PARAM};
        if (int rc = checkPage(image); rc != PGK_OK) return rc;
        if (!tDetectOpen) return int{PGK_ERR_STATE};
        const PGK_RECT all{0, 0, image->lWidth, image->lHeight};
        int32_t degrees = 0;
        const int rc = detectOrientation(dataFolder(), toGrey(*image, all), degrees);
        // A negative code leaves both outputs untouched. Otherwise they are written, and degrees
        // is 0 unless an orientation was found; 90 degrees gives an angle of about 1.5708.
        if (rc < 0) return rc;
        *direction = degrees;
        *angle = degrees * M_PI / 180.0;
        return rc;
    });
}

int PGKC_missinglanguages(int32_t langFlags, int32_t langExtra, char* text, uint32_t size) {
    return guarded([&] {
        // Size 0 with a null text is allowed and asks for the count alone.
        if (size > 0 && !text) return int{PGK_ERR_PARAM};
        int count = 0;
        const std::string note = missingLanguagesText(langFlags, langExtra, dataFolder(), count);
        if (size > 0) {
            // Cuts the note to leave room for the terminator, which copy does not add: size 16
            // takes at most 15 bytes.
            const std::size_t n = std::min<std::size_t>(note.size(), size - 1);
            note.copy(text, n);
            text[n] = '\0';
        }
        return count;
    });
}

const PGK_FUNCTIONS* PGK_functionTable(void) {
    // Filled by position, so the order must follow the members of PGK_FUNCTIONS.
    static const PGK_FUNCTIONS table{sizeof(PGK_FUNCTIONS), PGKC_changepath, PGKC_exmodeset,
                                     PGKC_exopen, PGKC_submodeset, PGKC_spmake, PGKC_getFileSize,
                                     PGKC_exclose, PGKD_spdetect, PGKC_sprecognize, PGKC_missinglanguages};
    return &table;
}

}  // extern "C"
