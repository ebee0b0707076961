/*
 * Writes page bitmaps through pgkit2's function table, as one PDF or as a run of files with a
 * fixed number of pages. writePage works out from the page index and the settings whether a page
 * starts or ends a file, then sets the modes, opens, writes, measures and closes in that order.
 * The open flag and the byte total of closed files live in the host, so nothing is kept here
 * between calls. Pages must come in index order, because only the page that starts a file opens
 * it.
 */
#include "PelPdf.h"

#include <QByteArray>
#include <QVariantMap>

#include <cmath>
#include <cstddef>
#include <iterator>

#include "PelError.h"
#include "kd/PartFiles.h"

namespace PelPdf {

namespace {

// Rows of the output options' language menu.
constexpr LangCodes kLangCodes[] = {
    {3, 0},    // "OCRLang_JE"
    {1, 0},    // "OCRLang_Jap"
    {2, 0},    // "OCRLang_Eng"
    {64, 0},   // "OCRLang_Spa"
    {8, 0},    // "OCRLang_Fre"
    {32, 0},   // "OCRLang_Deu"
    {16, 0},   // "OCRLang_Ity"
    {128, 0},  // "OCRLang_Ned"
    {4, 0},    // "OCRLang_zhCn"
    {4, 256},  // "OCRLang_zhTW"
    {256, 0},  // "OCRLang_Pt"
    {8192, 5}, // "OCRLang_Tr"
};
// Used for rows outside the menu; the same codes as row 2.
constexpr LangCodes kOtherLanguage{2, 0};

constexpr int32_t kModePlain = 0;
constexpr int32_t kModeCompress = 2;
// Also negative, so writePage must test for it before its general mode < 0 check, or the failure
// would be reported as Err_PDFInitFault.
constexpr int32_t kResultLoadModule = -1004;

[[noreturn]] void raise(const char* key) { throw PelError(QString::fromLatin1(key)); }

}  // namespace

int32_t qualityForLevel(int32_t level) {
    switch (level) {
    case 1: return 100;
    case 2: return 75;
    case 3: return 50;
    case 4: return 25;
    default: return 1;
    }
}

// The range check guards the table lookup: row -1 or 12 gives {2, 0}. Rows 8 and 9 share flags 4
// and differ only in the extra word (0 and 256), so both values must be passed on together.
LangCodes langCodes(bool isAddOCR, int32_t ocrLangType) {
    if (!isAddOCR) return {0, 0};
    if (ocrLangType < 0 || ocrLangType >= static_cast<int32_t>(std::size(kLangCodes))) return kOtherLanguage;
    return kLangCodes[ocrLangType];
}

int32_t imageKind(int32_t bpp) {
    if (bpp > 23) return PGK_KIND_COLOR;
    if (bpp >= 8) return PGK_KIND_GRAY;
    return PGK_KIND_BILEVEL;
}

// With multiPageNum 3, indexes 0, 3 and 6 start a file. Needs a multiPageNum of 1 or more, as does
// isCloseAfter.
bool isNewFile(const PelPdfSettings& s, int index) {
    if (s.multiType == 0) return index == 0;
    return std::fmod(static_cast<float>(index), static_cast<float>(s.multiPageNum)) == 0.0f;
}

// Finds the first index of the page's group and compares with the group's last. With multiPageNum
// 3 and index 4, trunc(4 / 3) is 1, the group starts at 3 and page 5 closes it. The last page
// closes its file even when the group is not full.
bool isCloseAfter(const PelPdfSettings& s, int index, bool isLastIndex) {
    if (s.multiType == 0 || isLastIndex) return isLastIndex;
    const float n = static_cast<float>(s.multiPageNum);
    const int groupStart = static_cast<int>(n * std::trunc(static_cast<float>(index) / n));
    return index == groupStart + s.multiPageNum - 1;
}

// Points at the page's bits without copying them, so the bitmap must outlive every use of the
// descriptor. Resolutions lose their fraction: 299.9 becomes 299.
PGK_PAGEINFO pageDescriptor(const PelPdfPage& page) {
    PGK_PAGEINFO d{};
    d.pImage = page.bits;
    d.lSync = page.bytesPerRow;
    d.lWidth = page.width;
    d.lHeight = page.height;
    d.lXResolution = static_cast<int32_t>(page.xRes);
    d.lYResolution = static_cast<int32_t>(page.yRes);
    d.lKind = imageKind(page.bpp);
    return d;
}

PGK_RECT placement(const PelPdfPage& page) { return PGK_RECT{0, 0, page.width, page.height}; }

// The size test comes first because a shorter table ends before this entry, and reading the
// pointer would then go past its end.
bool hasMissingLanguages(const PGK_FUNCTIONS& pgk) {
    return pgk.ulSize >= offsetof(PGK_FUNCTIONS, missinglanguages) + sizeof(pgk.missinglanguages) &&
           pgk.missinglanguages;
}

// The text layer's languages have no recognition data: the failure names them and what to
// install, so the user can act; no file is started with a wrong text layer.
[[noreturn]] void raiseLoadModule(const PGK_FUNCTIONS& pgk, const LangCodes& lang) {
    QVariantMap info;
    // With flags 0 there is no language to ask about. Without a note the same key is thrown, only
    // with no detail.
    if (lang.flags != 0 && hasMissingLanguages(pgk)) {
        char note[512] = {};
        if (pgk.missinglanguages(lang.flags, lang.extra, note, sizeof note) > 0)
            info.insert(QString::fromLatin1(PelError::kDetailKey), QString::fromUtf8(note));
    }
    throw PelError(QStringLiteral("Err_LoadModuleFailed"), info);
}

bool hasRecognizeAhead(const PGK_FUNCTIONS& pgk) {
    return pgk.ulSize >= offsetof(PGK_FUNCTIONS, sprecognize) + sizeof(pgk.sprecognize) && pgk.sprecognize;
}

// Builds descriptor, rectangle and codes just as writePage does; the two sprecognize calls differ
// only in the last argument.
void recognizeAhead(PelPdfWriterHost& host, const PGK_FUNCTIONS& pgk, const PelPdfPage& page) {
    const PelPdfSettings s = host.pdfSettings();
    if (!s.isAddOCR || !hasRecognizeAhead(pgk)) return;
    const LangCodes lang = langCodes(s.isAddOCR, s.ocrLangType);
    const PGK_PAGEINFO descriptor = pageDescriptor(page);
    const PGK_RECT rect = placement(page);
    // A refusal is not this page's failure: writing it recognises it again and reports.
    pgk.sprecognize(&descriptor, &rect, lang.flags, lang.extra, 0);
}

// The flag is cleared only on result 0, so after a refused close a later call tries again.
int closePDF(PelPdfWriterHost& host, const PGK_FUNCTIONS& pgk) {
    if (!host.isOpenPDF()) return 0;
    const int rc = pgk.exclose(0);
    if (rc == 0) host.setIsOpenPDF(false);
    return rc;
}

bool writePage(PelPdfWriterHost& host, const PGK_FUNCTIONS& pgk, const PelPdfPage& page,
               const QString& path, int index, bool isLastIndex) {
    const PelPdfSettings s = host.pdfSettings();
    // The page writer of a job scan never knows which page is the last one.
    if (host.isExecuteScnState()) isLastIndex = false;
    const bool newFile = isNewFile(s, index);
    // With multiPageNum 1 a page both opens and closes its file. During a scan into a single file
    // this is false for every page, so the document stays open until closePDF is called
    // separately.
    const bool closeAfter = isCloseAfter(s, index, isLastIndex);
    const int32_t quality = qualityForLevel(s.compRate);
    const LangCodes lang = langCodes(s.isAddOCR, s.ocrLangType);
    const PGK_PAGEINFO descriptor = pageDescriptor(page);
    const PGK_RECT rect = placement(page);

    if (newFile) {
        const int mode = pgk.exmodeset(s.compType != 0 ? kModeCompress : kModePlain, lang.flags, lang.extra);
        if (mode == kResultLoadModule) raiseLoadModule(pgk, lang);
        if (mode < 0) raise("Err_PDFInitFault");
        // Kept in a local because exopen gets a pointer into it. "out/a.pdf" clears folder "out";
        // "a.pdf" and "/a.pdf" (slash at -1 and 0) skip the clearing.
        const QByteArray utf8 = path.toUtf8();
        // The document's part file goes beside it: what killed runs left there goes first.
        if (const qsizetype slash = utf8.lastIndexOf('/'); slash > 0)
            kd::clearStalePartFilesOnce(utf8.left(slash).toStdString());
        const int opened = pgk.exopen(path.isEmpty() ? nullptr : utf8.constData(), s.isAddOCR ? 1 : 0, 0);
        // Set before the sub modes, so that closePDF can still close the document after one of
        // them is refused.
        if (opened == 0) host.setIsOpenPDF(true);
        if (opened < 0) raise("Err_FileCreateFailed");
        const PGK_PAGEMODE pageMode{1, 16, PGK_PAGEMODE_IMAGE_SIZE, 0, 0};
        const PGK_COMPRESSION compression{1, 8, quality};
        if (pgk.submodeset(PGK_SUB_PAGEMODE, &pageMode) != 0 ||
            pgk.submodeset(PGK_SUB_COMPRESSION, &compression) != 0)
            raise("Err_PDFInitFault");
    }

    // The words of the text layer first (found ahead when the page was handed on early),
    // so that the host can tell recognising from writing.
    if (s.isAddOCR && hasRecognizeAhead(pgk)) {
        host.pageActivity(index, PelPdfWriterHost::Activity::Recognising);
        pgk.sprecognize(&descriptor, &rect, lang.flags, lang.extra, 1);
    }
    host.pageActivity(index, PelPdfWriterHost::Activity::Writing);
    if (pgk.spmake(&descriptor, &rect) < 0) {
        // The close result is dropped, so that the write failure is what gets reported.
        closePDF(host, pgk);
        raise("Err_FileWriteFailed");
    }

    uint32_t size = 0;
    const int sizeResult = pgk.getFileSize(&size);
    if (sizeResult < 0) raise("Err_FileDecodeFailed");

    // The mail's size is the closed files plus the current size of this one: 3 MB closed and 1 MB
    // open report 4 MB.
    bool limitExceeded = false;
    if (sizeResult == 0 && host.isMailSizeCheckDue())
        limitExceeded = host.reportMailSize(index, host.writedFilesSizePDF() + size);
    if (limitExceeded) {
        if (closeAfter) closePDF(host, pgk);
        throw PelError(QString::fromLatin1(PelError::kMailSizeOver));
    }
    if (!closeAfter) return true;

    // Added only when the file ends; adding it for each page would count the earlier pages again.
    host.addWritedFilesSizePDF(size);
    if (closePDF(host, pgk) < 0) raise("Err_PDFNotOpen");
    return true;
}

}  // namespace PelPdf
