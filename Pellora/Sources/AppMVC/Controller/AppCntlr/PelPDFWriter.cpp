// PelPDFWriter: the controller as the PDF writer's host. The rules live in PelPdf.cpp.
#include "PelPDFWriter.h"

#include <QImage>

#include "PelPdf.h"
#include "AppMainCntlr.h"
#include "PelError.h"
#include "PelFuncSettingMdl.h"

namespace {

// Answers PelPdf's questions about the current job from the controller and passes its results
// back. It holds only a reference, so each writer call can build a fresh host on the stack: what
// must last from page to page, the open flag and the byte total, lives in the controller.
class ControllerPdfHost : public PelPdfWriterHost {
public:
    explicit ControllerPdfHost(AppMainCntlr& c) : m(c) {}

    PelPdfSettings pdfSettings() const override {
        PelPdfSettings s;
        const std::shared_ptr<PelFuncSettingMdl> func = m.curFuncMdlApp();
        // Without a current function the defaults of PelPdfSettings go out unchanged.
        if (!func) return s;
        const int slot = PelFuncSettingMdl::fIndexByFType(m.curFuncTypeApp());
        s.multiType = func->ff_MultiType_PDF(slot);
        s.multiPageNum = func->multiPageNum_PDF(slot);
        s.compType = func->ff_CompType(slot);
        s.compRate = func->compRate_PDF(slot);
        s.isAddOCR = func->isAddOCR(slot);
        s.ocrLangType = func->ff_OCRLangType(slot);
        return s;
    }
    bool isExecuteScnState() const override { return m.isExecuteScnState(); }
    bool isMailSizeCheckDue() const override {
        return m.isShowMsgLimitOverFromPrefs() && m.curFuncTypeApp() == PelFuncSettingMdl::FuncMail &&
               !m.isCheckedMailSize();
    }
    // The old size is cleared before [page index, bytes] is handed over. The answer is read only
    // after that, so it reflects a cancel made while the size was being reported.
    bool reportMailSize(int index, uint64_t bytes) override {
        m.resetWritedFileSize();
        m.setWritedFileSizeForPfm(QVariantList{index, QVariant::fromValue<qulonglong>(bytes)});
        return m.isCancelMailAttached();
    }
    bool isOpenPDF() const override { return m.isOpenPDF(); }
    void setIsOpenPDF(bool open) override { m.setIsOpenPDF(open); }
    uint64_t writedFilesSizePDF() const override { return m.writedFilesSizePDF(); }
    void addWritedFilesSizePDF(uint64_t bytes) override {
        m.setWritedFilesSizePDF(m.writedFilesSizePDF() + bytes);
    }
    // Anything other than Recognising shows as Writing.
    void pageActivity(int index, Activity activity) override {
        m.setPageActivity(index, activity == Activity::Recognising ? AppMainCntlr::PageActivity::Recognising
                                                                   : AppMainCntlr::PageActivity::Writing);
    }

private:
    AppMainCntlr& m;
};

}  // namespace

namespace {
// The bitmap holds width x height pixels of its depth: pgkit2 reads no more than that.
bool fitsBitmap(const QImage& imgRep, int imgBpp, int imgW, int imgH) {
    // The row check counts bits and includes QImage's padding: a 1-bit page 2480 wide needs 2480
    // bits and has 312 * 8 = 2496. The product is taken in 64 bits so that a large width cannot
    // overflow it.
    return !imgRep.isNull() && imgW > 0 && imgH > 0 && imgW <= imgRep.width() && imgH <= imgRep.height() &&
           imgBpp > 0 && static_cast<int64_t>(imgW) * imgBpp <= static_cast<int64_t>(imgRep.bytesPerLine()) * 8;
}

// The page points into imgRep's pixels without copying them, so the bitmap must stay alive and
// unchanged while the page is read. bytesPerRow is the padded row distance, not the width in
// bytes.
PelPdfPage pdfPage(const QImage& imgRep, int imgBpp, int imgW, int imgH, float imgXRes, float imgYRes) {
    PelPdfPage page;
    page.bits = imgRep.constBits();
    page.bytesPerRow = static_cast<int32_t>(imgRep.bytesPerLine());
    page.bpp = imgBpp;
    page.width = imgW;
    page.height = imgH;
    page.xRes = imgXRes;
    page.yRes = imgYRes;
    return page;
}
}  // namespace

void PelPDFWriter::recognizePDFTextAhead(const QImage& imgRep, int imgBpp, int imgW, int imgH, float imgXRes,
                                         float imgYRes) {
    // Silent here, because writeToPDF throws for the same bitmap when the page is written.
    if (!fitsBitmap(imgRep, imgBpp, imgW, imgH)) return;
    ControllerPdfHost host(mCntlr);
    PelPdf::recognizeAhead(host, *PGK_functionTable(), pdfPage(imgRep, imgBpp, imgW, imgH, imgXRes, imgYRes));
}

bool PelPDFWriter::writeToPDF(QImage& imgRep, int imgBpp, int imgW, int imgH, float imgXRes, float imgYRes,
                              const QString& path, int index, bool isLastIndex) {
    if (!fitsBitmap(imgRep, imgBpp, imgW, imgH)) throw PelError(QStringLiteral("Err_FileWriteFailed"));
    ControllerPdfHost host(mCntlr);
    return PelPdf::writePage(host, *PGK_functionTable(), pdfPage(imgRep, imgBpp, imgW, imgH, imgXRes, imgYRes), path,
                             index, isLastIndex);
}

int PelPDFWriter::closePDF() {
    ControllerPdfHost host(mCntlr);
    return PelPdf::closePDF(host, *PGK_functionTable());
}

// Pending files are completed before any of the returns below, so this happens for printing and
// for other formats too.
void PelPDFWriter::checkClosePDF() {
    // A multi-page TIFF still growing is complete at the same moments as an open PDF.
    mCntlr.commitPendingOutputFiles();
    const int funcType = mCntlr.curFuncTypeApp();
    if (funcType == PelFuncSettingMdl::FuncPrint) return;
    const std::shared_ptr<PelFuncSettingMdl> func = mCntlr.curFuncMdlApp();
    if (!func) return;
    if (func->fileFormatType(PelFuncSettingMdl::fIndexByFType(funcType)) == PelFuncSettingMdl::FormatPDF)
        closePDF();
}

// Zeroes the total only; a file that is open stays open.
void PelPDFWriter::resetWritedFilesSizePDF() { mCntlr.setWritedFilesSizePDF(0); }
