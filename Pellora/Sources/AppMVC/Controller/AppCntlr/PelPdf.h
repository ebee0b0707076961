// The PDF writer's rules, apart from the main controller so that they can be driven with a
// recorded pgkit2 and a fake controller: which page opens and which closes a file, the
// quality and language codes, the page descriptor, the call sequence and the message key of
// every failure. PelPDFWriter runs them with the controller as the host.
#pragma once

#include <QString>

#include <cstdint>

#include "pgkit2/pgkit2.h"

// The job's PDF options of the current function slot, read for every page.
struct PelPdfSettings {
    int32_t multiType = 0;     // 0 one file for all pages, else a new file every multiPageNum
    int32_t multiPageNum = 1;
    int32_t compType = 0;      // 0 no compression
    int32_t compRate = 1;      // 1 to 4
    bool isAddOCR = false;
    int32_t ocrLangType = 0;   // row of the language menu, 0 to 11
};

// What the writer asks of the main controller.
class PelPdfWriterHost {
public:
    virtual ~PelPdfWriterHost() = default;
    virtual PelPdfSettings pdfSettings() const = 0;
    // States 100 to 105: a scan is running or has just ended.
    virtual bool isExecuteScnState() const = 0;
    // The mail-limit warning is on, the job mails its files and the limit was not yet passed.
    virtual bool isMailSizeCheckDue() const = 0;
    // Hands the mail's byte count so far to the limit check (on the main thread, waiting);
    // true when the limit is now exceeded.
    virtual bool reportMailSize(int index, uint64_t bytes) = 0;
    virtual bool isOpenPDF() const = 0;
    virtual void setIsOpenPDF(bool open) = 0;
    virtual uint64_t writedFilesSizePDF() const = 0;
    virtual void addWritedFilesSizePDF(uint64_t bytes) = 0;
    // What the writer is doing with page `index` now (for the progress line).
    enum class Activity { Recognising, Writing };
    virtual void pageActivity(int /*index*/, Activity /*activity*/) {}
};

// One page bitmap as the page reader prepared it.
struct PelPdfPage {
    const void* bits = nullptr;
    int32_t bytesPerRow = 0;
    int32_t bpp = 0;
    int32_t width = 0;
    int32_t height = 0;
    float xRes = 0;
    float yRes = 0;
};

namespace PelPdf {

// Quality by compression level: 1 100, 2 75, 3 50, 4 25, anything else 1.
int32_t qualityForLevel(int32_t level);

struct LangCodes {
    int32_t flags;
    int32_t extra;
};
// Language flags and extra word for the text layer; both 0 without it.
LangCodes langCodes(bool isAddOCR, int32_t ocrLangType);

// 136 above 23 bits per pixel, 8 from 8 to 23, 33 below 8.
int32_t imageKind(int32_t bpp);

bool isNewFile(const PelPdfSettings& s, int index);
bool isCloseAfter(const PelPdfSettings& s, int index, bool isLastIndex);

PGK_PAGEINFO pageDescriptor(const PelPdfPage& page);
PGK_RECT placement(const PelPdfPage& page);

// Writes one page (opening the file first when the page starts one, closing it when the
// page ends one). True on success; every failure throws PelError named by its message key.
bool writePage(PelPdfWriterHost& host, const PGK_FUNCTIONS& pgk, const PelPdfPage& page,
               const QString& path, int index, bool isLastIndex);

// pgkit2 takes pages ahead for the text layer (PGKC_sprecognize in the table).
bool hasRecognizeAhead(const PGK_FUNCTIONS& pgk);
// Hands a page to pgkit2's recognition workers ahead of writing it, when the job adds a
// text layer; returns at once. Writing the same page later takes the words found.
void recognizeAhead(PelPdfWriterHost& host, const PGK_FUNCTIONS& pgk, const PelPdfPage& page);

// Closes the open file: the framework's result, 0 when nothing is open.
int closePDF(PelPdfWriterHost& host, const PGK_FUNCTIONS& pgk);

}  // namespace PelPdf
