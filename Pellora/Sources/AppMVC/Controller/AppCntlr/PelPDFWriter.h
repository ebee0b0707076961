// PelPDFWriter: the PDF writer. Pages go into PDF files through pgkit2, one open file at a
// time; the open flag and the closed-file total are the controller's run state (accessors in
// its scan run), reached with the current job through the controller's public front.
#pragma once

#include <QImage>
#include <QString>

class AppMainCntlr;

class PelPDFWriter {
public:
    explicit PelPDFWriter(AppMainCntlr& cntlr) : mCntlr(cntlr) {}
    PelPDFWriter(const PelPDFWriter&) = delete;
    PelPDFWriter& operator=(const PelPDFWriter&) = delete;

    // Adds one page: opens a new file at `path` when the page starts one (an empty path for a
    // continuing page), closes the file when the page ends its group or the run. The bitmap
    // is the reader's: 24-bit blue, green, red; 8-bit grey; 1-bit with 1 = black; rows
    // bytesPerLine() apart. True on success; every failure throws PelError named by its
    // message key ("NoErr_MailSizeOver" when the mail limit stops the output).
    bool writeToPDF(QImage& imgRep, int imgBpp, int imgW, int imgH, float imgXRes, float imgYRes,
                    const QString& path, int index, bool isLastIndex);
    // Hands a page, prepared as for writeToPDF, to pgkit2's text recognition ahead of writing
    // it (only when the job adds a text layer); returns at once.
    void recognizePDFTextAhead(const QImage& imgRep, int imgBpp, int imgW, int imgH, float imgXRes, float imgYRes);
    // Closes the open file: pgkit2's result, 0 when none is open.
    int closePDF();
    // Closes the open file when the current job writes PDF (not for printing); a multi-page
    // TIFF still being built is completed too (commitPendingOutputFiles).
    void checkClosePDF();
    void resetWritedFilesSizePDF();

private:
    AppMainCntlr& mCntlr;
};
