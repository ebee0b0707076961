/*
 * Builds and runs the panels that set how the current job's files are written: page splitting,
 * compression and OCR for PDF, page splitting for TIFF, and a slider panel for the compression
 * rate. Opening a panel copies the job's settings for the current function slot into the controls,
 * and closing it with anything but Cancel copies them back to the model. The page-splitting
 * controls exist once, as a widget group that is moved into the PDF or TIFF panel before that
 * panel is filled and laid out. The slider panel can also open on top of the PDF panel; its value
 * then waits in mTmpCompRate_PDF until the PDF panel itself is confirmed.
 */
#include "PelFileOptionSettingCntlr.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

#include "AppMainCntlr.h"
#include "KD_Func.h"
#include "KdHUDWindow.h"
#include "KdScroller.h"
#include "KdTextCells.h"
#include "KdTextField.h"
#include "PelFuncSettingMdl.h"
#include "PelPrefsSupport.h"
#include "FileOptionPanelTags.h"
#include "PelRadioMatrix.h"
#include "PelSettingPopUps.h"
#include "PelUtilsMethod.h"

using namespace PelPrefsSupport;

namespace {

// The panel's int-keyed helpers take these forms of its tag table's names.
constexpr int kCancel = kd::tagValue(FileOptionPanelTag::Cancel);
constexpr int kOK = kd::tagValue(FileOptionPanelTag::OK);
constexpr int kPDFCaptionComp = kd::tagValue(FileOptionPanelTag::PDFCaptionComp);
constexpr int kCompType = kd::tagValue(FileOptionPanelTag::CompType);
constexpr int kCompRateButton = kd::tagValue(FileOptionPanelTag::CompRateButton);
constexpr int kPDFCaptionOCR = kd::tagValue(FileOptionPanelTag::PDFCaptionOCR);
constexpr int kAddOCR = kd::tagValue(FileOptionPanelTag::AddOCR);
constexpr int kLangCaption = kd::tagValue(FileOptionPanelTag::LangCaption);
constexpr int kLang = kd::tagValue(FileOptionPanelTag::Lang);
constexpr int kCompCaption = kd::tagValue(FileOptionPanelTag::CompCaption);
constexpr int kCompSlider = kd::tagValue(FileOptionPanelTag::CompSlider);
constexpr int kCompLow = kd::tagValue(FileOptionPanelTag::CompLow);
constexpr int kCompHigh = kd::tagValue(FileOptionPanelTag::CompHigh);
constexpr int kMultiCaption = kd::tagValue(FileOptionPanelTag::MultiCaption);
constexpr int kMultiOne = kd::tagValue(FileOptionPanelTag::MultiOne);
constexpr int kMultiSplit = kd::tagValue(FileOptionPanelTag::MultiSplit);
constexpr int kMultiText = kd::tagValue(FileOptionPanelTag::MultiText);
constexpr int kMultiStepper = kd::tagValue(FileOptionPanelTag::MultiStepper);
constexpr int kMultiPages = kd::tagValue(FileOptionPanelTag::MultiPages);

// Four digits keep a typed count at or below 9999, so the toInt calls on this field cannot
// overflow.
constexpr int kMaxPageCountLength = 4;
// The compression steps the writers know.
constexpr int kMinCompStep = 1, kMaxCompStep = 4;
constexpr int kRowHeight = 26, kRowGap = 10, kLeft = 20, kButtonWidth = 90;

// The parent owns the new label. Its tag is the only handle kept on it, so later text and layout
// changes depend on the tag being set here.
KdStaticTextField* caption(QWidget* parent, int tag, const char* key)
{
    auto* l = new KdStaticTextField(parent);
    setTag(l, tag);
    l->setText(localized(key));
    return l;
}

QPushButton* button(QWidget* parent, int tag, const char* key)
{
    auto* b = new QPushButton(localized(key), parent);
    setTag(b, tag);
    return b;
}

int textWidth(QWidget* w)
{
    return fitWidth(w, 0.0);
}

}  // namespace

PelFileOptionSettingCntlr* PelFileOptionSettingCntlr::sSharedFileOptionSettingCntlr = nullptr;

// The first call builds all the panels through the constructor; later calls return the same
// object.
PelFileOptionSettingCntlr* PelFileOptionSettingCntlr::sharedFileOptionSettingCntlr()
{
    if (!sSharedFileOptionSettingCntlr)
        sSharedFileOptionSettingCntlr = new PelFileOptionSettingCntlr;
    return sSharedFileOptionSettingCntlr;
}

// Pointers obtained earlier are dangling after this. Calling it twice is harmless, as deleting
// null does nothing, and a later call to the accessor builds a new controller.
void PelFileOptionSettingCntlr::terminateFileOptionSettingCntlr()
{
    delete sSharedFileOptionSettingCntlr;
    sSharedFileOptionSettingCntlr = nullptr;
}

PelFileOptionSettingCntlr::PelFileOptionSettingCntlr()
{
    buildPanels();
    mTmpCompRate_PDF = kInitialCompRate;
}

// The timer has no parent and its callback holds this object, so it has to be deleted here.
// Deleting a panel also deletes its child widgets, including the shared group if that panel holds
// it, which is why the group is deleted by hand only when it has no parent.
PelFileOptionSettingCntlr::~PelFileOptionSettingCntlr()
{
    delete mMultiValueTimer;
    // The group lives in one of the panels, or alone when neither holds it.
    if (mMultiFileView && !mMultiFileView->parentWidget())
        delete mMultiFileView;
    delete mOpPDFPanel;
    delete mOpTIFFPanel;
    delete mOpCompPanel;
}

// ---- Building ------------------------------------------------------------------------------

KdHUDWindow* PelFileOptionSettingCntlr::newPanel()
{
    auto* panel = new KdHUDWindow;
    panel->setHUDContentView(new QWidget);
    return panel;
}

void PelFileOptionSettingCntlr::buildMultiFileView()
{
    // Created without a parent because it belongs to no panel yet; initFileOptionPnl places it in
    // the one being opened.
    auto* group = new QWidget;
    mMultiFileView = group;
    caption(group, kMultiCaption, "Multi_PDF");
    auto* one = new QRadioButton(localized("FileOption_OneFile"), group);
    auto* split = new QRadioButton(localized("FileOption_SplitEvery"), group);
    // Separate buttons whose states the controller keeps exclusive.
    one->setAutoExclusive(false);
    // Without auto-exclusion a click on a button that is already checked unchecks it. The clicked
    // handlers below then go through changeMultiRdBtn, which sets both states again, so one of the
    // two stays selected.
    split->setAutoExclusive(false);
    setTag(one, kMultiOne);
    setTag(split, kMultiSplit);
    auto* count = new KdTextField(group);
    count->setCell(std::make_unique<KdTextFieldCell>());
    setTag(count, kMultiText);
    count->setValidCharsInString(QStringLiteral("1234567890"));
    count->setValidLength(kMaxPageCountLength);
    auto* stepper = new KdStepper(group);
    setTag(stepper, kMultiStepper);
    stepper->setRange(PelFuncSettingMdl::kMinPagesPerFile, PelFuncSettingMdl::kMaxPagesPerFile);
    caption(group, kMultiPages, "FileOption_Pages");

    QObject::connect(one, &QAbstractButton::clicked, group, [this] { changeMultiRdBtn(kMultiOne); });
    QObject::connect(split, &QAbstractButton::clicked, group, [this] { changeMultiRdBtn(kMultiSplit); });
    // textEdited is sent for the user's edits but not for setText, so the count written by
    // changeMultiValue or by loading the job does not start the delay timer again.
    QObject::connect(count, &QLineEdit::textEdited, group, [this, count](const QString&) { controlTextDidChange(count); });
    stepper->setOnValueChanged([this](double) { changeMultiValue(kMultiStepper); });

    layoutMultiFileView();

    // One file until the panel shows the job's choice.
    changeMultiRdBtn(0);
}

// Sizes the group from its current texts, so it has to run again after the caption switches
// between PDF and TIFF. It does nothing if a control is missing.
void PelFileOptionSettingCntlr::layoutMultiFileView()
{
    QWidget* group = mMultiFileView;
    if (!group)
        return;
    auto* groupCaption = qobject_cast<QLabel*>(PelPrefsSupport::item(group, kMultiCaption));
    auto* one = PelPrefsSupport::item(group, kMultiOne);
    auto* split = PelPrefsSupport::item(group, kMultiSplit);
    auto* count = PelPrefsSupport::item(group, kMultiText);
    auto* stepper = PelPrefsSupport::item(group, kMultiStepper);
    auto* pages = PelPrefsSupport::item(group, kMultiPages);
    if (!groupCaption || !one || !split || !count || !stepper || !pages)
        return;
    // The caption above, one row per radio button, the page count beside the second. The
    // group gets its size before the texts are placed, since themed texts re-lay themselves
    // when their container is resized.
    const int captionWidth = std::max(200, textWidth(groupCaption) + 20);
    const int radioWidth = std::max(textWidth(one), textWidth(split)) + 30;
    const int pagesWidth = textWidth(pages) + 10;
    // The second row sets the minimum width. With a radioWidth of 150 the count field spans 165 to
    // 225, the stepper 228 to 247, and the page text starts at 252, which is 102 + 150. The row
    // ends at 52 + 26 = 78, inside the height of 80.
    group->resize(std::max(captionWidth, 102 + radioWidth + pagesWidth), 80);
    groupCaption->setGeometry(0, 0, captionWidth, 20);
    one->setGeometry(10, 26, radioWidth, 22);
    split->setGeometry(10, 54, radioWidth, 22);
    count->setGeometry(15 + radioWidth, 52, 60, kRowHeight);
    stepper->setGeometry(78 + radioWidth, 52, 19, kRowHeight);
    pages->setGeometry(102 + radioWidth, 52, pagesWidth, kRowHeight);
}

// The group comes first and selects its default while no panel exists, so visibleMultiTarget falls
// back to the group itself. The OK and Cancel loop needs all three panels, so it follows them.
void PelFileOptionSettingCntlr::buildPanels()
{
    buildMultiFileView();

    mOpPDFPanel = newPanel();
    QWidget* pdf = mOpPDFPanel->hudContentView();
    // An empty place holder that receives the shared group when the PDF panel opens; layoutPanel
    // gives it the group's size.
    mPDFDummyMultiView = new QWidget(pdf);
    caption(pdf, kPDFCaptionComp, "FileOption_Compress");
    auto* compType = new PelCompressPopUp(pdf);
    setTag(compType, kCompType);
    compType->awakeFromNib();
    auto* rate = button(pdf, kCompRateButton, "FileOption_CompRate");
    caption(pdf, kPDFCaptionOCR, "FileOption_OCR");
    auto* ocr = new PelRadioMatrix(localized("FileOption_On"), localized("FileOption_Off"), pdf);
    setTag(ocr, kAddOCR);
    auto* langCaption = caption(pdf, kLangCaption, "FileOption_OCRLang");
    auto* lang = new PelOCRLangPopUp(pdf);
    setTag(lang, kLang);
    lang->awakeFromNib();
    langCaption->setRelatedObject(lang);
    QObject::connect(rate, &QPushButton::clicked, pdf, [this] { runModalCompPnl(); });
    ocr->setOnChange([this](int) { changeAddOCR(); });

    mOpTIFFPanel = newPanel();
    QWidget* tiff = mOpTIFFPanel->hudContentView();
    mTIFFDummyMultiView = new QWidget(tiff);

    mOpCompPanel = newPanel();
    QWidget* comp = mOpCompPanel->hudContentView();
    caption(comp, kCompCaption, "FileOption_Quality");
    auto* slider = new KdSlider(comp);
    setTag(slider, kCompSlider);
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(kMinCompStep, kMaxCompStep);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    // One mark for each step: 4 - 1 + 1 = 4.
    slider->setNumberOfTickMarks(kMaxCompStep - kMinCompStep + 1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    caption(comp, kCompLow, "FileOption_Low");
    caption(comp, kCompHigh, "FileOption_High");

    struct Closer {
        KdHUDWindow* panel;
        void (PelFileOptionSettingCntlr::*close)(int);
    };
    // Each panel gets its own Cancel and OK, both leading to that panel's close method with the
    // button's tag, by which the method tells them apart.
    for (const Closer& c : {Closer{mOpPDFPanel, &PelFileOptionSettingCntlr::closePDFPnl},
                            Closer{mOpTIFFPanel, &PelFileOptionSettingCntlr::closeTIFFPnl},
                            Closer{mOpCompPanel, &PelFileOptionSettingCntlr::closeCompPnl}}) {
        QWidget* content = c.panel->hudContentView();
        auto* cancel = button(content, kCancel, "Cancel");
        auto* ok = button(content, kOK, "OK");
        ok->setDefault(true);
        // Copied to a local so that the lambdas hold the member pointer by value; c refers to a
        // temporary list that is gone when a button is clicked.
        const auto close = c.close;
        QObject::connect(cancel, &QPushButton::clicked, content, [this, close] { (this->*close)(kCancel); });
        QObject::connect(ok, &QPushButton::clicked, content, [this, close] { (this->*close)(kOK); });
    }

    // Single-shot, and started again by each edit of the count, so it fires once after typing
    // pauses.
    mMultiValueTimer = new QTimer;
    mMultiValueTimer->setSingleShot(true);
    mMultiValueTimer->setInterval(kMultiValueDelayMs);
    QObject::connect(mMultiValueTimer, &QTimer::timeout, [this] { changeMultiValue(kMultiText); });
}

// ---- Access --------------------------------------------------------------------------------

QWidget* PelFileOptionSettingCntlr::item(KdHUDWindow* panel, int tag)
{
    return panel ? PelPrefsSupport::item(panel->hudContentView(), tag) : nullptr;
}

bool PelFileOptionSettingCntlr::isPDFPanelVisible() const
{
    return mOpPDFPanel && mOpPDFPanel->isVisible();
}

// Gives the subtree in which the page-splitting controls are looked up. The bare group is the
// answer while neither panel is shown, as during building.
QWidget* PelFileOptionSettingCntlr::visibleMultiTarget() const
{
    if (isPDFPanelVisible())
        return mOpPDFPanel->hudContentView();
    if (mOpTIFFPanel && mOpTIFFPanel->isVisible())
        return mOpTIFFPanel->hudContentView();
    return mMultiFileView;
}

// Turns the current function type into the index the model's per-function settings are read and
// written with; -1 when there is no main controller.
int PelFileOptionSettingCntlr::fIndex() const
{
    AppMainCntlr* cntlr = appCntlr();
    return cntlr ? PelFuncSettingMdl::fIndexByFType(cntlr->curFuncTypeApp()) : -1;
}

bool PelFileOptionSettingCntlr::isMultiValuePending() const
{
    return mMultiValueTimer && mMultiValueTimer->isActive();
}

// ---- Opening -------------------------------------------------------------------------------

void PelFileOptionSettingCntlr::runModalFileOptionPnl(int format)
{
    // This order matters: the group must be inside the panel before changeKeyViewPdfTiffPnl looks
    // up its controls there, and its caption must be set before the layout measures it.
    initFileOptionPnl(format);
    initFileOptionCntlr(format);
    // Any format other than PDF or TIFF leads to the slider panel.
    KdHUDWindow* panel = format == kFormatPDF ? mOpPDFPanel : format == kFormatTIFF ? mOpTIFFPanel : mOpCompPanel;
    auto adjust = [this, format] {
        if (format == kFormatPDF)
            adjustLayoutInPDF();
        else if (format == kFormatTIFF)
            adjustLayoutInTIFF();
        else
            adjustLayoutInComp(format);
    };
    adjust();
    changeKeyViewPdfTiffPnl(format);
    if (!panel || !appCntlr())
        return;
    beginPanel(panel, mainWindow());
    // A hidden panel's themed texts re-lay themselves when it is first shown.
    adjust();
}

// Opens the slider panel from the PDF panel's rate button. The JPEG format is passed just to reach
// the slider branch of initFileOptionCntlr, which loads the pending PDF rate because the PDF panel
// is visible.
void PelFileOptionSettingCntlr::runModalCompPnl()
{
    initFileOptionCntlr(kFormatJPEG);
    adjustLayoutInComp(0);
    if (!mOpCompPanel)
        return;
    // The PDF panel is the parent here instead of the main window. It has to remain visible, since
    // closeCompPnl decides by that where the slider value goes.
    beginPanel(mOpCompPanel, mOpPDFPanel);
    adjustLayoutInComp(0);
}

void PelFileOptionSettingCntlr::initFileOptionPnl(int format)
{
    if ((format != kFormatPDF && format != kFormatTIFF) || !mMultiFileView)
        return;
    QWidget* place = format == kFormatPDF ? mPDFDummyMultiView : mTIFFDummyMultiView;
    // The group may still sit in the other panel from an earlier opening, so it is taken out of
    // both place holders before it goes into the one needed.
    PelUtilsMethod::removeViewInParentView(mPDFDummyMultiView, mMultiFileView);
    PelUtilsMethod::removeViewInParentView(mTIFFDummyMultiView, mMultiFileView);
    PelUtilsMethod::addViewInParentView(place, mMultiFileView);
    mMultiFileView->move(0, 0);
    // Qt hides a widget that gets a new parent, so the group must be shown again after the move.
    mMultiFileView->show();
    if (auto* c = qobject_cast<QLabel*>(PelPrefsSupport::item(mMultiFileView, kMultiCaption)))
        c->setText(localized(format == kFormatPDF ? "Multi_PDF" : "Multi_TIFF"));
}

// Loads the job's settings for one format into the controls. With no current model the controls
// keep what they had.
void PelFileOptionSettingCntlr::initFileOptionCntlr(int format)
{
    AppMainCntlr* cntlr = appCntlr();
    const auto model = cntlr ? cntlr->curFuncMdlApp() : nullptr;
    if (!model)
        return;
    const int slot = fIndex();
    // Writes the count to the field and the stepper together so they start out equal. It searches
    // the group directly, because the panel being opened is not visible yet.
    auto setCount = [&](int value) {
        if (auto* text = qobject_cast<QLineEdit*>(PelPrefsSupport::item(mMultiFileView, kMultiText)))
            text->setText(QString::number(value));
        if (auto* stepper = dynamic_cast<KdStepper*>(PelPrefsSupport::item(mMultiFileView, kMultiStepper)))
            stepper->setValue(value);
    };
    auto* slider = qobject_cast<QSlider*>(item(mOpCompPanel, kCompSlider));
    if (format == kFormatPDF) {
        selectCellAtRow(model->ff_MultiType_PDF(slot), mMultiFileView);
        setCount(model->multiPageNum_PDF(slot));
        if (auto* p = qobject_cast<QComboBox*>(item(mOpPDFPanel, kCompType)))
            p->setCurrentIndex(std::clamp(model->ff_CompType(slot), 0, p->count() - 1));
        // The stored rate becomes the working copy, so a rate left over from a cancelled PDF panel
        // is replaced at the next opening.
        mTmpCompRate_PDF = model->compRate_PDF(slot);
        if (slider)
            slider->setValue(mTmpCompRate_PDF);
        // Column 0 of the matrix is On and column 1 is Off, matching the order of its constructor
        // texts.
        if (auto* m = dynamic_cast<PelRadioMatrix*>(item(mOpPDFPanel, kAddOCR)))
            m->selectCellAtColumn(model->isAddOCR(slot) ? 0 : 1);
        if (auto* p = qobject_cast<QComboBox*>(item(mOpPDFPanel, kLang)))
            p->setCurrentIndex(std::clamp(model->ff_OCRLangType(slot), 0, p->count() - 1));
        updateOCRCntlr(model->isAddOCR(slot));
    } else if (format == kFormatTIFF) {
        selectCellAtRow(model->ff_MultiType_TIFF(slot), mMultiFileView);
        setCount(model->multiPageNum_TIFF(slot));
    } else if (slider) {
        // Over the PDF panel the slider starts from the rate still pending there, otherwise from
        // the job's JPEG rate.
        slider->setValue(isPDFPanelVisible() ? mTmpCompRate_PDF : model->compRate_JPEG(slot));
    }
}

// Sets the Tab order: page splitting first, then the PDF-only controls, and Cancel and OK last.
// Controls not found in the panel are left out of the chain.
void PelFileOptionSettingCntlr::changeKeyViewPdfTiffPnl(int format)
{
    if (format != kFormatPDF && format != kFormatTIFF)
        return;
    KdHUDWindow* panel = format == kFormatPDF ? mOpPDFPanel : mOpTIFFPanel;
    QList<int> tags{kMultiOne, kMultiSplit, kMultiText, kMultiStepper};
    if (format == kFormatPDF)
        tags << kCompType << kCompRateButton << kAddOCR << kLang;
    tags << kCancel << kOK;
    QList<QWidget*> views;
    for (int tag : tags)
        if (QWidget* w = item(panel, tag))
            views << w;
    KD_Func::setNextKeyViewsAtWindow(panel, views);
}

// ---- Page splitting ------------------------------------------------------------------------

void PelFileOptionSettingCntlr::selectCellAtRow(int row, QWidget* view)
{
    // Row 0 is one file and row 1 is splitting; values outside are pulled in, so 5 selects
    // splitting and -1 selects one file.
    row = std::clamp(row, 0, 1);
    auto* one = qobject_cast<QAbstractButton*>(PelPrefsSupport::item(view, kMultiOne));
    auto* split = qobject_cast<QAbstractButton*>(PelPrefsSupport::item(view, kMultiSplit));
    if (!one || !split)
        return;
    one->setChecked(row == 0);
    split->setChecked(row == 1);
}

// Returns 1 only when splitting alone is checked. Both checked, neither checked or a missing
// button all count as row 0, one file.
int PelFileOptionSettingCntlr::selectedRow(QWidget* view)
{
    auto* one = qobject_cast<QAbstractButton*>(PelPrefsSupport::item(view, kMultiOne));
    auto* split = qobject_cast<QAbstractButton*>(PelPrefsSupport::item(view, kMultiSplit));
    return one && split && !one->isChecked() && split->isChecked() ? 1 : 0;
}

void PelFileOptionSettingCntlr::changeMultiRdBtn(int senderTag)
{
    selectCellAtRow(senderTag == kMultiSplit ? 1 : 0, visibleMultiTarget());
}

void PelFileOptionSettingCntlr::selectChangeRdBtn()
{
    changeMultiRdBtn(kMultiSplit);
}

// Typing a count implies splitting, so that button is selected at once, while the number itself is
// left alone until the timer fires.
void PelFileOptionSettingCntlr::controlTextDidChange(QWidget* field)
{
    if (tagOf(field) != kMultiText)
        return;
    selectChangeRdBtn();
    // Normalised half a second after the last keystroke, so a count can be typed through
    // values the clamp would change.
    mMultiValueTimer->start();
}

// Brings the field and the stepper to the same clamped count, taking the value from whichever one
// senderTag names, then selects splitting.
void PelFileOptionSettingCntlr::changeMultiValue(int senderTag)
{
    QWidget* view = visibleMultiTarget();
    auto* text = qobject_cast<QLineEdit*>(PelPrefsSupport::item(view, kMultiText));
    auto* stepper = dynamic_cast<KdStepper*>(PelPrefsSupport::item(view, kMultiStepper));
    if (senderTag == kMultiText || senderTag == kMultiStepper) {
        int value = 0;
        if (senderTag == kMultiText)
            value = text ? text->text().toInt() : 0;
        else
            value = stepper ? int(stepper->value()) : 0;
        // An empty or missing field gives 0 and goes through the clamp like a typed 0.
        value = std::clamp(value, int(PelFuncSettingMdl::kMinPagesPerFile), int(PelFuncSettingMdl::kMaxPagesPerFile));
        if (stepper)
            stepper->setValue(value);
        // The text is rewritten only when it differs, since setText would move the cursor to the
        // end. A typed 007 differs from 7 and is replaced if 7 is within the limits.
        if (text && text->text() != QString::number(value))
            text->setText(QString::number(value));
    }
    selectChangeRdBtn();
}

// ---- Text layer ----------------------------------------------------------------------------

void PelFileOptionSettingCntlr::changeAddOCR()
{
    auto* m = dynamic_cast<PelRadioMatrix*>(item(mOpPDFPanel, kAddOCR));
    updateOCRCntlr(m && m->selectedColumn() == 0);
}

// The language caption and menu can be used only while OCR is on. The sync afterwards covers the
// panel's static texts, so it has to follow the change of state.
void PelFileOptionSettingCntlr::updateOCRCntlr(bool on)
{
    setEnabledIfDiffers(item(mOpPDFPanel, kLangCaption), on);
    setEnabledIfDiffers(item(mOpPDFPanel, kLang), on);
    if (mOpPDFPanel)
        KdStaticTextField::syncStaticTextInView(mOpPDFPanel->hudContentView());
}

// ---- Closing -------------------------------------------------------------------------------

void PelFileOptionSettingCntlr::closePDFPnl(int senderTag)
{
    // Any tag except Cancel stores the settings; the panel is closed in either case, even when
    // there is no model.
    AppMainCntlr* cntlr = appCntlr();
    const auto model = cntlr ? cntlr->curFuncMdlApp() : nullptr;
    if (senderTag != kCancel && model && mOpPDFPanel) {
        const int slot = fIndex();
        QWidget* content = mOpPDFPanel->hudContentView();
        // The shared group is inside this panel while it is open, so its buttons are found from
        // the panel's content view.
        model->setFF_MultiType_PDF(selectedRow(content), slot);
        if (auto* text = qobject_cast<QLineEdit*>(item(mOpPDFPanel, kMultiText)))
            model->setMultiPageNum_PDF(text->text().toInt(), slot);
        // A combo box reports -1 when nothing is selected; that is stored as the first entry.
        if (auto* p = qobject_cast<QComboBox*>(item(mOpPDFPanel, kCompType)))
            model->setFF_CompType(std::max(0, p->currentIndex()), slot);
        auto* ocr = dynamic_cast<PelRadioMatrix*>(item(mOpPDFPanel, kAddOCR));
        model->setIsAddOCR(ocr && ocr->selectedColumn() == 0, slot);
        if (auto* p = qobject_cast<QComboBox*>(item(mOpPDFPanel, kLang)))
            model->setFF_OCRLangType(std::max(0, p->currentIndex()), slot);
        // A rate confirmed in the slider panel reaches the model only here, so cancelling the PDF
        // panel drops it too.
        model->setCompRate_PDF(mTmpCompRate_PDF, slot);
    }
    // A count typed just before OK has been read; its normalisation has nothing left to do.
    mMultiValueTimer->stop();
    endPanel(mOpPDFPanel);
}

void PelFileOptionSettingCntlr::closeTIFFPnl(int senderTag)
{
    AppMainCntlr* cntlr = appCntlr();
    const auto model = cntlr ? cntlr->curFuncMdlApp() : nullptr;
    if (senderTag != kCancel && model && mOpTIFFPanel) {
        const int slot = fIndex();
        model->setFF_MultiType_TIFF(selectedRow(mOpTIFFPanel->hudContentView()), slot);
        if (auto* text = qobject_cast<QLineEdit*>(item(mOpTIFFPanel, kMultiText)))
            model->setMultiPageNum_TIFF(text->text().toInt(), slot);
    }
    // Stopped on Cancel as well. A late timeout would act on the shared group, and could switch
    // the choice to splitting in a PDF panel opened in the meantime.
    mMultiValueTimer->stop();
    endPanel(mOpTIFFPanel);
}

void PelFileOptionSettingCntlr::closeCompPnl(int senderTag)
{
    AppMainCntlr* cntlr = appCntlr();
    const auto model = cntlr ? cntlr->curFuncMdlApp() : nullptr;
    if (senderTag != kCancel && model) {
        if (auto* slider = qobject_cast<QSlider*>(item(mOpCompPanel, kCompSlider))) {
            // Opened over the PDF panel, the slider changes just the pending rate, and the PDF
            // panel's own OK or Cancel decides its fate. Opened by itself, it stores the JPEG rate
            // directly.
            if (isPDFPanelVisible())
                mTmpCompRate_PDF = slider->value();
            else
                model->setCompRate_JPEG(slider->value(), fIndex());
        }
    }
    endPanel(mOpCompPanel);
}

// ---- Layout --------------------------------------------------------------------------------

void PelFileOptionSettingCntlr::layoutPanel(KdHUDWindow* panel, const QList<QList<int>>& rows,
                                            const QList<int>& captions)
{
    if (!panel)
        return;
    QWidget* content = panel->hudContentView();
    const int textHeight = content->fontMetrics().height();
    // The widest of the listed captions sets one common width, so the controls after them line up
    // in a column.
    int captionWidth = 0;
    for (int tag : captions)
        captionWidth = std::max(captionWidth, fitWidth(item(panel, tag), 0.4));
    int y = KdHUDGeometry::kTitleBand + 4, widest = 0;
    // Places each row from left to right with 5 pixels between items. Tags that find no control
    // are skipped and take no space.
    for (const QList<int>& row : rows) {
        int x = kLeft;
        int height = kRowHeight;
        for (int i = 0; i < row.size(); ++i) {
            QWidget* w = item(panel, row[i]);
            // Negative entries are not tags: -1 stands for the PDF place holder, any other
            // negative value for the TIFF one.
            if (row[i] < 0) {  // a place holder that keeps the size of its content
                w = -row[i] == 1 ? mPDFDummyMultiView.data() : mTIFFDummyMultiView.data();
                if (w && mMultiFileView) {
                    w->setGeometry(x, y, mMultiFileView->width(), mMultiFileView->height());
                    // The row grows to fit the group: a group 80 high moves the next row down by
                    // 80 + 10 instead of 26 + 10.
                    height = std::max(height, w->height());
                    x += w->width() + 5;
                }
                continue;
            }
            if (!w)
                continue;
            int width = 0;
            if (i == 0 && captions.contains(row[i]))
                width = captionWidth;
            else if (auto* m = dynamic_cast<PelRadioMatrix*>(w)) {
                // Both cells take the width of the wider button text plus its mark and some
                // padding, so the matrix is exactly two equal cells wide.
                int cell = 0;
                for (int c = 0; c < 2; ++c)
                    if (QAbstractButton* b = m->cellAtColumn(c))
                        cell = std::max(cell, textWidth(b) + m->markWidth() + textHeight);
                m->setCellSize(QSize(cell, kRowHeight));
                width = 2 * cell;
            } else if (qobject_cast<QComboBox*>(w))
                width = 170;
            else if (qobject_cast<QAbstractButton*>(w))
                width = textWidth(w) + 2 * textHeight;
            else if (qobject_cast<QSlider*>(w))
                width = 200;
            else
                width = textWidth(w) + textHeight;
            w->setGeometry(x, y, width, kRowHeight);
            x += width + 5;
        }
        // x already includes the gap after the last item, so 5 is taken off again.
        widest = std::max(widest, x - 5);
        y += height + kRowGap;
    }
    const int titleWidth = int(panel->titleRectWidth()) - 40;
    // Leaves a margin of 20 on both sides and keeps room for the title. If the rows end at 420,
    // the content is 400 + 40 = 440 wide, but a title width of 500 makes it 500.
    const int contentWidth = std::max(widest - kLeft, titleWidth) + 40;
    if (QWidget* ok = item(panel, kOK))
        ok->setGeometry(contentWidth - 20 - kButtonWidth, y + 4, kButtonWidth, 28);
    // Cancel stands 10 to the left of OK. In a content 440 wide, Cancel spans 230 to 320 and OK
    // 330 to 420.
    if (QWidget* cancel = item(panel, kCancel))
        cancel->setGeometry(contentWidth - 30 - 2 * kButtonWidth, y + 4, kButtonWidth, 28);
    const QSize size(contentWidth, y + 44);
    // This also ends the recursion below: the second pass computes the same size, finds it already
    // set and returns after placing the rows.
    if (panel->hudContentViewSize() == size)
        return;
    // The window first, since the content is placed from the window's bottom edge; then the
    // rows once more, as themed static texts lay themselves out when their container resizes.
    panel->resize(size.width() + 57, size.height() + 57);
    panel->setHUDContentViewSize(size);
    layoutPanel(panel, rows, captions);
}

void PelFileOptionSettingCntlr::adjustLayoutInPDF()
{
    if (!mOpPDFPanel)
        return;
    mOpPDFPanel->setWindowTitle(localized("Title_PDFWin"));
    // The group must have its final size first, because layoutPanel copies that size to the place
    // holder.
    layoutMultiFileView();
    layoutPanel(mOpPDFPanel,
                {{-1}, {kPDFCaptionComp, kCompType, kCompRateButton}, {kPDFCaptionOCR, kAddOCR},
                 {kLangCaption, kLang}},
                {kPDFCaptionComp, kPDFCaptionOCR, kLangCaption});
}

void PelFileOptionSettingCntlr::adjustLayoutInTIFF()
{
    if (!mOpTIFFPanel)
        return;
    mOpTIFFPanel->setWindowTitle(localized("Title_TIFFWin"));
    layoutMultiFileView();
    // The group is the only row, and with no captions there is no common column to compute.
    layoutPanel(mOpTIFFPanel, {{-2}}, {});
}

// Kind 0 labels the panel for the PDF compression rate, as runModalCompPnl asks; any other value
// gives the JPEG title and the quality caption. The texts are set before the layout because its
// widths depend on them.
void PelFileOptionSettingCntlr::adjustLayoutInComp(int kind)
{
    if (!mOpCompPanel)
        return;
    mOpCompPanel->setWindowTitle(localized(kind == 0 ? "Title_CompWin" : "Title_JPEGWin"));
    if (auto* c = qobject_cast<QLabel*>(item(mOpCompPanel, kCompCaption)))
        c->setText(localized(kind == 0 ? "FileOption_CompRate" : "FileOption_Quality"));
    layoutPanel(mOpCompPanel, {{kCompCaption, kCompLow, kCompSlider, kCompHigh}}, {kCompCaption});
}
