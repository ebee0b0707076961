// The file-option panels: filling from the job's slot, page splitting and its delayed
// normalisation, the text layer, the compression panel in its two roles, and what OK and
// Cancel write.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QRadioButton>
#include <QSlider>

#include "KdHUDWindow.h"
#include "KdScroller.h"
#include "KdWindow.h"
#include "PrefsFixture.h"

namespace {

using Cntlr = PelFileOptionSettingCntlr;

// Exercises three panels run by one shared controller: PDF options, TIFF options and compression.
// A test fills slot 0 of the job's model, opens a panel for a format, works its controls and
// checks what closing with 1 (OK) or 0 (Cancel) leaves in the model. The page-splitting group is a
// single view that moves into whichever of the PDF and TIFF panels opens. The compression panel
// serves JPEG directly, but over the PDF panel it edits a temporary rate that the PDF panel's OK
// later stores. A typed page count is corrected after a delay, so tests either wait for it or act
// before it.
class FileOptionPanels : public PrefsTest {
protected:
    Cntlr* c() { return Cntlr::sharedFileOptionSettingCntlr(); }
    // Searches inside the PDF panel only. The result is null when the tag is not there, which the
    // tests use to tell which panel holds the splitting group.
    QWidget* pdf(int tag) { return Cntlr::item(c()->opPDFPanel(), tag); }
    QWidget* tiff(int tag) { return Cntlr::item(c()->opTIFFPanel(), tag); }
    QWidget* comp(int tag) { return Cntlr::item(c()->opCompPanel(), tag); }
    // Starts from the group's own view, so it finds the controls whichever panel holds them at the
    // moment.
    QWidget* group(int tag) { return PelPrefsSupport::item(c()->multiFileView(), tag); }
    QLineEdit* count() { return qobject_cast<QLineEdit*>(group(2103)); }
    KdStepper* stepper() { return dynamic_cast<KdStepper*>(group(2104)); }
    bool split() { return qobject_cast<QRadioButton*>(group(2102))->isChecked(); }
    bool oneFile() { return qobject_cast<QRadioButton*>(group(2101))->isChecked(); }
    QSlider* slider() { return qobject_cast<QSlider*>(comp(2001)); }
    QComboBox* popUp(int tag) { return qobject_cast<QComboBox*>(pdf(tag)); }
    PelRadioMatrix* ocr() { return dynamic_cast<PelRadioMatrix*>(pdf(1904)); }
    // Leaves the delayed correction pending: right after this call the field still shows the raw
    // text.
    void typeCount(const QString& text) {
        count()->setText(text);
        c()->controlTextDidChange(count());
    }
};

// Splitting, the text layer and the language are set to values other than those a print job shows
// as defaults, so a panel that ignored the slot would fail.
TEST_F(FileOptionPanels, PDFPanelShowsTheSlotsValues) {
    auto m = funcMdl();
    m->setFF_MultiType_PDF(1, 0);
    m->setMultiPageNum_PDF(25, 0);
    m->setFF_CompType(1, 0);
    m->setCompRate_PDF(2, 0);
    m->setIsAddOCR(false, 0);
    m->setFF_OCRLangType(5, 0);
    c()->runModalFileOptionPnl(Cntlr::kFormatPDF);
    EXPECT_TRUE(c()->opPDFPanel()->isVisible());
    EXPECT_EQ(c()->opPDFPanel()->windowTitle(), QStringLiteral("Title_PDFWin"));
    EXPECT_TRUE(split());
    EXPECT_FALSE(oneFile());
    EXPECT_EQ(count()->text(), QStringLiteral("25"));
    EXPECT_EQ(stepper()->value(), 25);
    EXPECT_EQ(popUp(1901)->currentIndex(), 1);
    EXPECT_EQ(c()->tmpCompRatePDF(), 2);
    // The slider belongs to the compression panel, yet it already holds the rate when the PDF
    // panel opens.
    EXPECT_EQ(slider()->value(), 2);
    EXPECT_EQ(ocr()->selectedColumn(), 1);
    // The language row is shown even with the text layer off; label and pop-up are just disabled.
    EXPECT_EQ(popUp(1906)->currentIndex(), 5);
    EXPECT_FALSE(pdf(1905)->isEnabled());
    EXPECT_FALSE(pdf(1906)->isEnabled());
    EXPECT_EQ(qobject_cast<QLabel*>(group(2100))->text(), QStringLiteral("Multi_PDF"));
    EXPECT_TRUE(pdf(2101) != nullptr) << "the page-splitting group sits in the PDF panel";
    EXPECT_EQ(tiff(2101), nullptr);
}

// Runs the same edits twice, closing with Cancel first and OK second. Each round begins by writing
// the old values again, so every expected value is either the old or the new one: 1 or 12 pages,
// language 2 or 7, rate 3 or 4.
TEST_F(FileOptionPanels, PDFOkWritesEveryValueAndCancelNone) {
    for (int senderTag : {0, 1}) {
        auto m = funcMdl();
        m->setFF_MultiType_PDF(0, 0);
        m->setMultiPageNum_PDF(1, 0);
        m->setFF_CompType(0, 0);
        m->setCompRate_PDF(3, 0);
        m->setIsAddOCR(true, 0);
        m->setFF_OCRLangType(2, 0);
        c()->runModalFileOptionPnl(Cntlr::kFormatPDF);
        typeCount(QStringLiteral("12"));
        popUp(1901)->setCurrentIndex(1);
        ocr()->selectCellAtColumn(1);
        c()->changeAddOCR();
        popUp(1906)->setCurrentIndex(7);
        c()->runModalCompPnl();
        slider()->setValue(4);
        // The compression panel is confirmed in both rounds. In the Cancel round this shows that
        // its OK changes the temporary rate and not the job.
        c()->closeCompPnl(1);
        c()->closePDFPnl(senderTag);
        EXPECT_FALSE(c()->opPDFPanel()->isVisible());
        const bool ok = senderTag == 1;
        EXPECT_EQ(m->ff_MultiType_PDF(0), ok ? 1 : 0) << senderTag;
        EXPECT_EQ(m->multiPageNum_PDF(0), ok ? 12 : 1) << senderTag;
        EXPECT_EQ(m->ff_CompType(0), ok ? 1 : 0) << senderTag;
        EXPECT_EQ(m->isAddOCR(0), !ok) << senderTag;
        EXPECT_EQ(m->ff_OCRLangType(0), ok ? 7 : 2) << "the language row is written back while the layer is off";
        EXPECT_EQ(m->compRate_PDF(0), ok ? 4 : 3) << "the rate reaches the job only with the PDF panel's OK";
    }
}

// The first key press switches to splitting at once, while the text stays as typed for a moment.
// Correcting it immediately would turn a 0 or an emptied field into 1 under the user's hands.
TEST_F(FileOptionPanels, TypingSelectsSplittingAndNormalisesHalfASecondLater) {
    c()->runModalFileOptionPnl(Cntlr::kFormatPDF);
    ASSERT_TRUE(oneFile());
    typeCount(QStringLiteral("0"));
    EXPECT_TRUE(split()) << "splitting is selected at the first keystroke";
    EXPECT_FALSE(oneFile());
    EXPECT_EQ(count()->text(), QStringLiteral("0"));
    EXPECT_TRUE(c()->isMultiValuePending());
    // The correction is a delayed call and needs a running event loop; without this the count
    // would stay pending.
    kd::MainThread::runEventLoopUntil([&] { return !c()->isMultiValuePending(); }, 3.0, 0.01);
    EXPECT_EQ(count()->text(), QStringLiteral("1"));
    EXPECT_EQ(stepper()->value(), 1);
    // Four characters match the largest count, 9999.
    EXPECT_EQ(dynamic_cast<KD_FTextField*>(count())->inputFilter().validLength(), 4);
}

TEST_F(FileOptionPanels, CountIsClampedToOneThrough9999) {
    const struct { const char* typed; const char* shown; } rows[] = {
        {"0", "1"}, {"", "1"}, {"1", "1"}, {"0042", "42"}, {"9999", "9999"}};
    c()->runModalFileOptionPnl(Cntlr::kFormatTIFF);
    for (const auto& r : rows) {
        count()->setText(QString::fromLatin1(r.typed));
        // Calls the correction directly with the field's tag, so no waiting is needed. An empty
        // text counts as 0 and becomes 1, and 0042 is rewritten as 42; the stepper has to follow
        // the corrected text.
        c()->changeMultiValue(2103);
        EXPECT_EQ(count()->text(), QString::fromLatin1(r.shown)) << r.typed;
        EXPECT_EQ(stepper()->value(), count()->text().toInt()) << r.typed;
        EXPECT_TRUE(split()) << r.typed;
    }
}

// OK comes before the delayed correction, with 0 still in the field. The model raises it to 1 when
// it is stored, and closing must also drop the pending call, or it would run against a closed
// panel.
TEST_F(FileOptionPanels, OkRightAfterTypingStoresTheCountClampedByTheModel) {
    c()->runModalFileOptionPnl(Cntlr::kFormatPDF);
    typeCount(QStringLiteral("0"));
    c()->closePDFPnl(1);
    EXPECT_EQ(funcMdl()->multiPageNum_PDF(0), 1);
    EXPECT_EQ(funcMdl()->ff_MultiType_PDF(0), 1);
    EXPECT_FALSE(c()->isMultiValuePending());
}

TEST_F(FileOptionPanels, StepperSelectsSplittingAndRadioButtonsStayExclusive) {
    c()->runModalFileOptionPnl(Cntlr::kFormatTIFF);
    // One step up from the default count of 1 gives 2, and like typing it selects splitting.
    stepper()->stepInUpDirection(true);
    EXPECT_TRUE(split());
    EXPECT_EQ(count()->text(), QStringLiteral("2"));
    c()->changeMultiRdBtn(2101);
    EXPECT_TRUE(oneFile());
    EXPECT_FALSE(split());
    // Row 0 is one file and row 1 is splitting, the same numbers the model keeps as its multi
    // type. A null view gives row 0.
    EXPECT_EQ(Cntlr::selectedRow(c()->opTIFFPanel()->hudContentView()), 0);
    c()->changeMultiRdBtn(2102);
    EXPECT_EQ(Cntlr::selectedRow(c()->opTIFFPanel()->hudContentView()), 1);
    EXPECT_EQ(Cntlr::selectedRow(nullptr), 0);
    // Rows outside 0..1 are clamped.
    Cntlr::selectCellAtRow(-3, c()->opTIFFPanel()->hudContentView());
    EXPECT_TRUE(oneFile());
    Cntlr::selectCellAtRow(8, c()->opTIFFPanel()->hudContentView());
    EXPECT_TRUE(split());
}

TEST_F(FileOptionPanels, TurningTheTextLayerOnAndOffEnablesTheLanguage) {
    c()->runModalFileOptionPnl(Cntlr::kFormatPDF);
    // Column 0 is on. The order off, on, off tests both directions of the change.
    for (int column : {1, 0, 1}) {
        ocr()->selectCellAtColumn(column);
        c()->changeAddOCR();
        EXPECT_EQ(pdf(1905)->isEnabled(), column == 0) << column;
        EXPECT_EQ(pdf(1906)->isEnabled(), column == 0) << column;
    }
}

// The PDF and JPEG rates share one slider. Opening the PDF panel first puts 1 into it, so showing
// 4 afterwards proves that the JPEG opening loads its own value.
TEST_F(FileOptionPanels, JPEGPanelShowsTheJPEGQualityNotThePDFRate) {
    funcMdl()->setCompRate_PDF(1, 0);
    funcMdl()->setCompRate_JPEG(4, 0);
    c()->runModalFileOptionPnl(Cntlr::kFormatPDF);
    c()->closePDFPnl(0);
    c()->runModalFileOptionPnl(Cntlr::kFormatJPEG);
    EXPECT_TRUE(c()->opCompPanel()->isVisible());
    EXPECT_EQ(c()->opCompPanel()->windowTitle(), QStringLiteral("Title_JPEGWin"));
    EXPECT_EQ(slider()->value(), 4);
    slider()->setValue(2);
    // With no PDF panel behind it, OK writes straight to the job, and only to the JPEG rate.
    c()->closeCompPnl(1);
    EXPECT_EQ(funcMdl()->compRate_JPEG(0), 2);
    EXPECT_EQ(funcMdl()->compRate_PDF(0), 1);
    EXPECT_FALSE(c()->opCompPanel()->isVisible());
}

// Follows the rate through three places: slider, temporary rate and job. Cancel discards the
// slider's 1 and reopening shows 3 again; OK moves 1 into the temporary rate; cancelling the PDF
// panel leaves the job at 3.
TEST_F(FileOptionPanels, CompressionPanelOverPDFKeepsItsRateUntilThePDFOk) {
    funcMdl()->setCompRate_PDF(3, 0);
    c()->runModalFileOptionPnl(Cntlr::kFormatPDF);
    c()->runModalCompPnl();
    EXPECT_EQ(c()->opCompPanel()->windowTitle(), QStringLiteral("Title_CompWin"));
    EXPECT_EQ(slider()->value(), 3);
    slider()->setValue(1);
    c()->closeCompPnl(0);
    EXPECT_EQ(c()->tmpCompRatePDF(), 3) << "Cancel keeps the rate being edited";
    c()->runModalCompPnl();
    EXPECT_EQ(slider()->value(), 3);
    slider()->setValue(1);
    c()->closeCompPnl(1);
    EXPECT_EQ(c()->tmpCompRatePDF(), 1);
    EXPECT_EQ(funcMdl()->compRate_PDF(0), 3) << "nothing reaches the job before the PDF panel's OK";
    c()->closePDFPnl(0);
    EXPECT_EQ(funcMdl()->compRate_PDF(0), 3);
}

// The PDF panel comes first and fills the shared group with 30 pages and splitting. The TIFF panel
// must take the group over and replace both values with its own, 7 pages in one file.
TEST_F(FileOptionPanels, TIFFAfterPDFMovesTheGroupWithTheTIFFValues) {
    auto m = funcMdl();
    m->setFF_MultiType_PDF(1, 0);
    m->setMultiPageNum_PDF(30, 0);
    m->setFF_MultiType_TIFF(0, 0);
    m->setMultiPageNum_TIFF(7, 0);
    c()->runModalFileOptionPnl(Cntlr::kFormatPDF);
    c()->closePDFPnl(0);
    c()->runModalFileOptionPnl(Cntlr::kFormatTIFF);
    EXPECT_EQ(c()->opTIFFPanel()->windowTitle(), QStringLiteral("Title_TIFFWin"));
    EXPECT_NE(tiff(2101), nullptr);
    EXPECT_EQ(pdf(2101), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(group(2100))->text(), QStringLiteral("Multi_TIFF"));
    EXPECT_TRUE(oneFile());
    EXPECT_EQ(count()->text(), QStringLiteral("7"));
    typeCount(QStringLiteral("15"));
    c()->closeTIFFPnl(1);
    // The multi type was 0; typing 15 switched it to splitting, so OK stores 1 along with the
    // count.
    EXPECT_EQ(m->ff_MultiType_TIFF(0), 1);
    EXPECT_EQ(m->multiPageNum_TIFF(0), 15);
    EXPECT_EQ(m->multiPageNum_PDF(0), 30);
}

TEST_F(FileOptionPanels, PanelsShieldAPlainMainWindowUntilTheLastOneCloses) {
    QMainWindow main;
    main.resize(800, 600);
    main.show();
    // The override holds a pointer to a local window and has to be cleared before the test
    // returns. The checks below are therefore EXPECTs, which carry on after a failure, where an
    // ASSERT would leave early.
    PelPrefsSupport::setMainWindowOverride(&main);
    c()->runModalFileOptionPnl(Cntlr::kFormatPDF);
    EXPECT_NE(KdWindow::shieldWindow(&main), nullptr);
    c()->runModalCompPnl();
    // Shields nest: each panel covers the window it runs over, and closing it removes that one
    // shield and no other.
    EXPECT_NE(KdWindow::shieldWindow(c()->opPDFPanel()), nullptr) << "the rate panel runs over the PDF panel";
    c()->closeCompPnl(0);
    EXPECT_EQ(KdWindow::shieldWindow(c()->opPDFPanel()), nullptr);
    EXPECT_NE(KdWindow::shieldWindow(&main), nullptr) << "the PDF panel still runs over the main window";
    c()->closePDFPnl(0);
    EXPECT_EQ(KdWindow::shieldWindow(&main), nullptr);
    c()->runModalFileOptionPnl(Cntlr::kFormatTIFF);
    EXPECT_NE(KdWindow::shieldWindow(&main), nullptr);
    c()->closeTIFFPnl(1);
    EXPECT_EQ(KdWindow::shieldWindow(&main), nullptr);
    PelPrefsSupport::setMainWindowOverride(nullptr);
}

// For a print job the panel falls back to one file, a count of 1 and the text layer on. The edits
// before OK differ from these defaults, so a slot that took them would show.
TEST_F(FileOptionPanels, PrintJobShowsDefaultsAndStoresNothing) {
    job(2)->setJList_FunctionType(PelFuncSettingMdl::FuncPrint);
    c()->runModalFileOptionPnl(Cntlr::kFormatPDF);
    EXPECT_TRUE(oneFile());
    EXPECT_EQ(count()->text(), QStringLiteral("1"));
    EXPECT_EQ(ocr()->selectedColumn(), 0);
    typeCount(QStringLiteral("5"));
    ocr()->selectCellAtColumn(1);
    c()->closePDFPnl(1);
    EXPECT_FALSE(c()->opPDFPanel()->isVisible());
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(funcMdl()->multiPageNum_PDF(slot), 1) << slot;
        EXPECT_TRUE(funcMdl()->isAddOCR(slot)) << slot;
    }
}

}  // namespace
