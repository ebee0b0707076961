/*
 * Lets the user edit the rule that names scanned files and shows a sample of the resulting name.
 * The controls hold the rule while the panel is open: they are filled from the current function's
 * model, each edit corrects the text and composes the sample again, and the model is written only
 * when OK passes the check. Methods find the controls by tag instead of keeping pointers, so tags
 * must be set before anything is looked up. One shared instance owns the panel and reuses it for
 * later openings.
 */
#include "PelFileNameSettingCntlr.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

#include "AppMainCntlr.h"
#include "KD_Message.h"
#include "KdHUDWindow.h"
#include "KdTextCells.h"
#include "KdTextField.h"
#include "PelError.h"
#include "PelFuncSettingMdl.h"
#include "PelPrefsSupport.h"
#include "FileNamePanelTags.h"
#include "PelRadioMatrix.h"
#include "PelSettingPopUps.h"
#include "PelUtilsMethod.h"

using namespace PelPrefsSupport;

namespace {

// Used twice, as the field's valid length and by changePrtFileName, which cuts longer text; both
// have to agree.
constexpr int kPrefixLength = 32;

// The panel's int-keyed helpers take these forms of its tag table's names.
constexpr int kCaptionName = kd::tagValue(FileNamePanelTag::CaptionName);
constexpr int kSampleName = kd::tagValue(FileNamePanelTag::SampleName);
constexpr int kCaptionPrefix = kd::tagValue(FileNamePanelTag::CaptionPrefix);
constexpr int kPrefix = kd::tagValue(FileNamePanelTag::Prefix);
constexpr int kCaptionDate = kd::tagValue(FileNamePanelTag::CaptionDate);
constexpr int kAddDate = kd::tagValue(FileNamePanelTag::AddDate);
constexpr int kDateOrder = kd::tagValue(FileNamePanelTag::DateOrder);
constexpr int kCaptionNumber = kd::tagValue(FileNamePanelTag::CaptionNumber);
constexpr int kAddNumber = kd::tagValue(FileNamePanelTag::AddNumber);
constexpr int kDigits = kd::tagValue(FileNamePanelTag::Digits);
constexpr int kStartNumber = kd::tagValue(FileNamePanelTag::StartNumber);
constexpr int kStartCaption = kd::tagValue(FileNamePanelTag::StartCaption);
constexpr int kCancel = kd::tagValue(FileNamePanelTag::Cancel);
constexpr int kOK = kd::tagValue(FileNamePanelTag::OK);

}  // namespace

PelFileNameSettingCntlr* PelFileNameSettingCntlr::sSharedFileNameSettingCntlr = nullptr;

PelFileNameSettingCntlr* PelFileNameSettingCntlr::sharedFileNameSettingCntlr()
{
    // Built on first use. Termination resets the pointer to null, so a later request builds a new
    // instance instead of answering a deleted one.
    if (!sSharedFileNameSettingCntlr)
        sSharedFileNameSettingCntlr = new PelFileNameSettingCntlr;
    return sSharedFileNameSettingCntlr;
}

void PelFileNameSettingCntlr::terminateFileNameSettingCntlr()
{
    delete sSharedFileNameSettingCntlr;
    sSharedFileNameSettingCntlr = nullptr;
}

PelFileNameSettingCntlr::PelFileNameSettingCntlr()
{
    buildPanel();
}

PelFileNameSettingCntlr::~PelFileNameSettingCntlr()
{
    delete mFileNameSettingPanel;
}

QWidget* PelFileNameSettingCntlr::item(int tag) const
{
    // Null without a panel. The casts in the callers pass a null on, which is why they test a
    // control before using it.
    return mFileNameSettingPanel ? PelPrefsSupport::item(mFileNameSettingPanel->hudContentView(), tag) : nullptr;
}

// Creates and tags the controls first, then connects them, then sets the text limits and lays
// everything out. The layout comes last because it measures the finished controls, which it finds
// by tag.
void PelFileNameSettingCntlr::buildPanel()
{
    auto* panel = new KdHUDWindow;
    mFileNameSettingPanel = panel;
    auto* content = new QWidget;
    panel->setHUDContentView(content);

    auto caption = [&](int tag, const char* key) {
        auto* label = new KdStaticTextField(content);
        label->setText(localized(key));
        setTag(label, tag);
        return label;
    };
    caption(kCaptionName, "FileName_Sample");
    auto* sample = new KdStaticTextField(content);
    setTag(sample, kSampleName);
    caption(kCaptionPrefix, "FileName_Prefix");
    auto* prefix = new KdTextField(content);
    prefix->setCell(std::make_unique<KdTextFieldCell>());
    setTag(prefix, kPrefix);
    caption(kCaptionDate, "FileName_DateTime");
    auto* addDate = new PelRadioMatrix(localized("FileName_On"), localized("FileName_Off"), content);
    setTag(addDate, kAddDate);
    auto* dateOrder = new PelDateTimeAddPopUp(content);
    setTag(dateOrder, kDateOrder);
    caption(kCaptionNumber, "FileName_Number");
    auto* addNumber = new PelRadioMatrix(localized("FileName_On"), localized("FileName_Off"), content);
    setTag(addNumber, kAddNumber);
    auto* digits = new PelNumberAddPopUp(content);
    setTag(digits, kDigits);
    auto* start = new KdTextField(content);
    start->setCell(std::make_unique<KdTextFieldCell>());
    setTag(start, kStartNumber);
    auto* startCaption = caption(kStartCaption, "FileName_StartNumber");
    startCaption->setRelatedObject(start);
    auto* cancel = new QPushButton(localized("Cancel"), content);
    setTag(cancel, kCancel);
    auto* ok = new QPushButton(localized("OK"), content);
    setTag(ok, kOK);
    ok->setDefault(true);

    // What the layout would have wired.
    dateOrder->awakeFromNib();
    digits->awakeFromNib();
    addDate->setOnChange([this](int) { changeIsAddDateTime(); });
    addNumber->setOnChange([this](int) { changeIsAddNum(); });
    // activated is sent only for a choice made by the user, so filling the pop-ups from the model
    // does not run these handlers. With content as the context object, the connection ends when
    // content is destroyed.
    QObject::connect(dateOrder, &QComboBox::activated, content, [this](int) { changeDateTimeType(); });
    QObject::connect(digits, &QComboBox::activated, content, [this](int) { changeDigitType(); });
    // textEdited, unlike textChanged, is not sent for setText. The handlers can therefore correct
    // the text themselves without being called again.
    QObject::connect(prefix, &QLineEdit::textEdited, content, [this, prefix](const QString&) { controlTextDidChange(prefix); });
    QObject::connect(start, &QLineEdit::textEdited, content, [this, start](const QString&) { controlTextDidChange(start); });
    QObject::connect(prefix, &QLineEdit::editingFinished, content, [this, prefix] { controlTextDidEndEditing(prefix); });
    QObject::connect(start, &QLineEdit::editingFinished, content, [this, start] { controlTextDidEndEditing(start); });
    QObject::connect(cancel, &QPushButton::clicked, content, [this] { closeFileNameSttngPnl(kCancel); });
    QObject::connect(ok, &QPushButton::clicked, content, [this] { closeFileNameSttngPnl(kOK); });

    // Preparing the fields.
    start->setValidCharsInString(QStringLiteral("1234567890"));
    prefix->setValidLength(kPrefixLength);
    prefix->setInvalidCharsInString(QStringLiteral("\r\n"));
    adjustLayoutInFileName();
}

// The slot of the current function in the model's settings, or -1 without a controller. It is
// looked up on each use, so it follows a change of function.
int PelFileNameSettingCntlr::fIndex() const
{
    AppMainCntlr* cntlr = appCntlr();
    return cntlr ? PelFuncSettingMdl::fIndexByFType(cntlr->curFuncTypeApp()) : -1;
}

void PelFileNameSettingCntlr::runModalFileNameSttngPnl()
{
    if (!appCntlr() || !mFileNameSettingPanel)
        return;
    // The controls are filled before the panel is shown, so that it opens with the stored rule and
    // not with what was left from the last time.
    initFileNameCntlr();
    mFileNameSettingPanel->setWindowTitle(localized("Title_FileNameWin"));
    beginPanel(mFileNameSettingPanel, mainWindow());
    // A hidden panel's themed texts re-lay themselves when it is first shown.
    adjustLayoutInFileName();
}

// Copies the stored rule into the controls and leaves the model unchanged. In both radio matrices
// column 0 means on and column 1 off, which the reading code relies on as well.
void PelFileNameSettingCntlr::initFileNameCntlr()
{
    AppMainCntlr* cntlr = appCntlr();
    const auto model = cntlr ? cntlr->curFuncMdlApp() : nullptr;
    if (!model)
        return;
    const int slot = fIndex();
    if (auto* sample = qobject_cast<QLabel*>(item(kSampleName)))
        sample->setText(model->imgFileName(slot, true));
    if (auto* prefix = qobject_cast<QLineEdit*>(item(kPrefix)))
        prefix->setText(model->partFileName(slot));
    if (auto* m = dynamic_cast<PelRadioMatrix*>(item(kAddDate)))
        m->selectCellAtColumn(model->isAddDateTime(slot) ? 0 : 1);
    if (auto* p = qobject_cast<QComboBox*>(item(kDateOrder))) {
        // An order the pop-up does not offer (the localized form outside Japanese) shows as
        // year-month-day, the order that form writes.
        const int row = model->dateTimeType(slot);
        p->setCurrentIndex(row >= 0 && row < p->count() ? row : 0);
    }
    if (auto* m = dynamic_cast<PelRadioMatrix*>(item(kAddNumber)))
        m->selectCellAtColumn(model->isAddNumber(slot) ? 0 : 1);
    if (auto* p = qobject_cast<QComboBox*>(item(kDigits)))
        p->setCurrentIndex(std::clamp(model->digitType(slot), 0, p->count() - 1));
    if (auto* start = dynamic_cast<KD_FTextField*>(item(kStartNumber))) {
        // The digit type counts from 0, so type 2 gives a valid length of 3.
        start->setValidLength(model->digitType(slot) + 1);
        start->setText(QString::number(model->startNum(slot)));
    }
    // Has to come last, as it derives the enabled states and the sample from the controls filled
    // above.
    updateFileNameCntlr();
}

// Brings everything that depends on the controls up to date: the date order is enabled only with
// the date on, and the digit count, start number and its caption only with the number on. The
// static texts are synchronised after the enabled states have changed, and the sample is composed
// at the end.
void PelFileNameSettingCntlr::updateFileNameCntlr()
{
    const auto* addDate = dynamic_cast<PelRadioMatrix*>(item(kAddDate));
    const auto* addNumber = dynamic_cast<PelRadioMatrix*>(item(kAddNumber));
    const bool dateOn = addDate && addDate->selectedColumn() == 0;
    const bool numberOn = addNumber && addNumber->selectedColumn() == 0;
    setEnabledIfDiffers(item(kDateOrder), dateOn);
    setEnabledIfDiffers(item(kDigits), numberOn);
    setEnabledIfDiffers(item(kStartNumber), numberOn);
    setEnabledIfDiffers(item(kStartCaption), numberOn);
    if (mFileNameSettingPanel)
        KdStaticTextField::syncStaticTextInView(mFileNameSettingPanel->hudContentView());
    updateFileNameDisplay();
}

// A missing field and a trim without a result both give an empty string, so callers need only test
// isEmpty.
QString PelFileNameSettingCntlr::trimmedPrefix() const
{
    const auto* prefix = qobject_cast<QLineEdit*>(item(kPrefix));
    return prefix ? PelUtilsMethod::deleteSpaceHeadAndTail(prefix->text()).value_or(QString()) : QString();
}

QString PelFileNameSettingCntlr::sampleFileName() const
{
    // The rule in the controls, composed by the model itself so that the sample is the name
    // the stored rule will give.
    PelFuncSettingMdl scratch;
    constexpr int slot = 0;
    // Only the scratch model is written here, so trying out a rule cannot alter the stored one;
    // slot 0 is just the place used in it.
    scratch.setPartFileName(trimmedPrefix(), slot);
    const auto* addDate = dynamic_cast<PelRadioMatrix*>(item(kAddDate));
    const auto* addNumber = dynamic_cast<PelRadioMatrix*>(item(kAddNumber));
    const auto* dateOrder = qobject_cast<QComboBox*>(item(kDateOrder));
    const auto* digits = qobject_cast<QComboBox*>(item(kDigits));
    const auto* start = qobject_cast<QLineEdit*>(item(kStartNumber));
    scratch.setIsAddDateTime(addDate && addDate->selectedColumn() == 0, slot);
    // currentIndex is -1 when nothing is selected; max turns that into the first row.
    scratch.setDateTimeType(dateOrder ? std::max(0, dateOrder->currentIndex()) : 0, slot);
    scratch.setIsAddNumber(addNumber && addNumber->selectedColumn() == 0, slot);
    scratch.setDigitType(digits ? std::max(0, digits->currentIndex()) : 2, slot);
    scratch.setStartNum(start ? start->text().toInt() : 1, slot);
    AppMainCntlr* cntlr = appCntlr();
    const auto model = cntlr ? cntlr->curFuncMdlApp() : nullptr;
    // The panel has no control for the file format, so it is taken from the current function's own
    // slot, or is PDF without a model.
    scratch.setFileFormatType(model ? model->fileFormatType(fIndex()) : PelFuncSettingMdl::FormatPDF, slot);
    return scratch.imgFileName(slot, true);
}

void PelFileNameSettingCntlr::updateFileNameDisplay()
{
    if (auto* sample = qobject_cast<QLabel*>(item(kSampleName)))
        sample->setText(sampleFileName());
}

// The text is corrected first and the sample composed afterwards, so the sample never shows a
// prefix or number that is about to be changed.
void PelFileNameSettingCntlr::controlTextDidChange(QWidget* field)
{
    if (!field)
        return;
    const int tag = tagOf(field);
    if (tag == kPrefix)
        changePrtFileName();
    else if (tag == kStartNumber)
        changeDigit();
    updateFileNameCntlr();
}

// Drops leading zeros once editing ends: "007" becomes "7". This waits until then because
// changeDigit keeps the zeros during typing.
void PelFileNameSettingCntlr::controlTextDidEndEditing(QWidget* field)
{
    if (!field || tagOf(field) != kStartNumber)
        return;
    if (auto* start = qobject_cast<QLineEdit*>(field)) {
        const QString plain = QString::number(start->text().toInt());
        if (start->text() != plain)
            start->setText(plain);
        updateFileNameDisplay();
    }
}

void PelFileNameSettingCntlr::changePrtFileName()
{
    auto* prefix = qobject_cast<QLineEdit*>(item(kPrefix));
    if (prefix && prefix->text().size() > kPrefixLength)
        prefix->setText(prefix->text().left(kPrefixLength));
}

// The largest number with that many digits: 3 gives 999. The upper bound of 9 keeps the result
// within a 32-bit int, since 999999999 fits and ten nines would not.
int PelFileNameSettingCntlr::maxDigNum(int digits)
{
    digits = std::clamp(digits, 1, 9);
    return QString(digits, QLatin1Char('9')).toInt();
}

// Holds the typed start number between 1 and the largest the digit count allows. The text keeps
// its length, so that zeros in front survive while typing: "007" stays as it is, "000" becomes
// "001", and an emptied field becomes "1".
void PelFileNameSettingCntlr::changeDigit()
{
    auto* start = qobject_cast<QLineEdit*>(item(kStartNumber));
    const auto* digits = qobject_cast<QComboBox*>(item(kDigits));
    if (!start || !digits)
        return;
    const int largest = maxDigNum(digits->currentIndex() + 1);
    const int value = std::clamp(start->text().toInt(), 1, largest);
    const int width = std::max<int>(1, start->text().size());
    const QString text = QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
    // setText moves the cursor to the end, so the field is left alone when nothing needs
    // correcting.
    if (text != start->text())
        start->setText(text);
}

// Fits the start number to a newly chosen digit count: with 1500 in the field and three digits
// chosen, four digits exceed three and the number becomes 999.
void PelFileNameSettingCntlr::changeDigitType()
{
    auto* start = dynamic_cast<KD_FTextField*>(item(kStartNumber));
    const auto* digits = qobject_cast<QComboBox*>(item(kDigits));
    if (!start || !digits)
        return;
    const int n = digits->currentIndex() + 1;
    // The length is that of the number and not of the text, so zeros in front do not count as
    // digits.
    if (QString::number(start->text().toInt()).size() > n)
        start->setText(QString::number(maxDigNum(n)));
    updateFileNameCntlr();
    // Set after the replacement above, when the number no longer has more than n digits.
    start->setValidLength(n);
}

// Throws the error to show when the rule cannot be saved and returns normally otherwise. A name
// needs a prefix or the date; with neither, a number alone is refused too, with an error of its
// own.
void PelFileNameSettingCntlr::checkFNameStngSave() const
{
    const QString prefix = trimmedPrefix();
    // Tested before the date is considered, so a leading dot is refused even when the date would
    // follow it.
    if (PelUtilsMethod::isHeadCharDotInString(prefix))
        throw PelError(QStringLiteral("Err_HeadCharDotFileName"));
    const auto* addDate = dynamic_cast<PelRadioMatrix*>(item(kAddDate));
    const auto* addNumber = dynamic_cast<PelRadioMatrix*>(item(kAddNumber));
    const bool dateOn = addDate && addDate->selectedColumn() == 0;
    if (dateOn || !prefix.isEmpty()) {
        if (!prefix.isEmpty() && !PelUtilsMethod::isValidNameInString(prefix))
            throw PelError(QStringLiteral("Err_InValidFileName"));
        return;
    }
    const bool numberOn = addNumber && addNumber->selectedColumn() == 0;
    throw PelError(QString::fromLatin1(numberOn ? "Err_NonFileNameOnlyNum" : "Err_NonFileName"));
}

// Any tag but Cancel saves. The check runs before the first write to the model, so a refused rule
// leaves the stored one as it was.
void PelFileNameSettingCntlr::closeFileNameSttngPnl(int senderTag)
{
    if (senderTag != kCancel) {
        try {
            checkFNameStngSave();
        } catch (...) {
            KD_Message::showErrorPanel(std::current_exception());
            // Returning before endPanel keeps the panel open with the entries intact, so the user
            // can correct them.
            return;
        }
        AppMainCntlr* cntlr = appCntlr();
        const auto model = cntlr ? cntlr->curFuncMdlApp() : nullptr;
        if (model) {
            const int slot = fIndex();
            const auto* sample = qobject_cast<QLabel*>(item(kSampleName));
            const auto* addDate = dynamic_cast<PelRadioMatrix*>(item(kAddDate));
            const auto* addNumber = dynamic_cast<PelRadioMatrix*>(item(kAddNumber));
            const auto* dateOrder = qobject_cast<QComboBox*>(item(kDateOrder));
            const auto* digits = qobject_cast<QComboBox*>(item(kDigits));
            const QString prefix = trimmedPrefix();
            model->setImgFileName(sample ? sample->text() : QString(), slot);
            // An empty prefix is stored as no value, not as an empty string.
            model->setPartFileName(prefix.isEmpty() ? std::nullopt : std::optional<QString>(prefix), slot);
            model->setIsAddDateTime(addDate && addDate->selectedColumn() == 0, slot);
            model->setDateTimeType(dateOrder ? std::max(0, dateOrder->currentIndex()) : 0, slot);
            model->setIsAddNumber(addNumber && addNumber->selectedColumn() == 0, slot);
            model->setDigitType(digits ? std::max(0, digits->currentIndex()) : 2, slot);
            // Corrects the field once more, so that the number stored next lies between 1 and the
            // largest for the chosen digits.
            changeDigit();
            if (const auto* start = qobject_cast<QLineEdit*>(item(kStartNumber)))
                model->setStartNum(start->text().toInt(), slot);
        }
        // Comes after the writes above, so the main view is refreshed from the new rule.
        if (cntlr && cntlr->ui())
            cntlr->ui()->reflectValueMainView();
    }
    endPanel(mFileNameSettingPanel);
}

// Measures the texts, places the rows from top to bottom, then derives the content size from the
// result. If the size differs from the present one, it resizes and runs again, so it must compute
// the same size on the next pass to come to an end.
void PelFileNameSettingCntlr::adjustLayoutInFileName()
{
    if (!mFileNameSettingPanel)
        return;
    KdHUDWindow* panel = mFileNameSettingPanel;
    panel->setWindowTitle(localized("Title_FileNameWin"));
    QWidget* content = panel->hudContentView();
    const int textHeight = content->fontMetrics().height();
    auto fit = [](QWidget* w, double frac) { return fitWidth(w, frac); };
    int captionWidth = 0;
    // The captions share the width of the widest, so the controls of all four rows begin at the
    // same x.
    for (int tag : {kCaptionName, kCaptionPrefix, kCaptionDate, kCaptionNumber})
        if (QWidget* w = item(tag))
            captionWidth = std::max(captionWidth, fit(w, 0.4));
    const int rowHeight = std::max(26, textHeight + 8);
    const int left = 20, fieldX = left + captionWidth + 5;
    int y = KdHUDGeometry::kTitleBand + 4, widest = 0;
    // Places one caption and its controls from left to right, 5 apart, and moves y to the next
    // row. With a caption width of 100, fieldX is 125; a control 260 wide ends at 385, which
    // widest records without the trailing gap.
    auto row = [&](int captionTag, std::initializer_list<std::pair<int, int>> controls) {
        if (QWidget* c = item(captionTag))
            c->setGeometry(left, y, captionWidth, rowHeight);
        int x = fieldX;
        for (auto [tag, width] : controls) {
            if (QWidget* w = item(tag)) {
                w->setGeometry(x, y, width, rowHeight);
                x += width + 5;
            }
        }
        widest = std::max(widest, x - 5);
        y += rowHeight + 8;
    };
    // Gives both radio cells the width of the wider one and answers the two together. It also sets
    // the cell size, which happens before the matrix is placed because the arguments of row are
    // evaluated first.
    auto matrixWidth = [&](int tag) {
        auto* m = dynamic_cast<PelRadioMatrix*>(item(tag));
        if (!m)
            return 0;
        int cell = 0;
        for (int c = 0; c < 2; ++c)
            if (auto* b = m->cellAtColumn(c))
                cell = std::max(cell, b->fontMetrics().horizontalAdvance(b->text()) + m->markWidth() + textHeight);
        m->setCellSize(QSize(cell, rowHeight));
        return 2 * cell;
    };
    int startCaptionWidth = 0;
    if (QWidget* w = item(kStartCaption))
        startCaptionWidth = fit(w, 0.0) + textHeight;
    row(kCaptionName, {{kSampleName, 260}});
    row(kCaptionPrefix, {{kPrefix, 200}});
    row(kCaptionDate, {{kAddDate, matrixWidth(kAddDate)}, {kDateOrder, 150}});
    row(kCaptionNumber, {{kAddNumber, matrixWidth(kAddNumber)}, {kDigits, 110}, {kStartCaption, startCaptionWidth}, {kStartNumber, 70}});
    const int titleWidth = int(panel->titleRectWidth()) - 40;
    // The rows' extent or the title's, whichever is wider, plus 20 on each side: a widest of 385
    // gives 365 + 40 = 405.
    const int contentWidth = std::max(widest - left, titleWidth) + 40;
    const int buttonWidth = 90;
    // The buttons are placed from the right edge: in a content 405 wide, OK starts at 295 and
    // Cancel at 195, with 10 between them.
    if (QWidget* ok = item(kOK))
        ok->setGeometry(contentWidth - 20 - buttonWidth, y + 4, buttonWidth, 28);
    if (QWidget* cancel = item(kCancel))
        cancel->setGeometry(contentWidth - 20 - 2 * buttonWidth - 10, y + 4, buttonWidth, 28);
    const QSize size(contentWidth, y + 40);
    // Ends the repetition: once the content has the computed size, the rows placed above are
    // final.
    if (panel->hudContentViewSize() == size)
        return;
    // The window first, since the content is placed from the window's bottom edge; then the
    // rows once more, as themed static texts lay themselves out when their container resizes.
    panel->resize(size.width() + 57, size.height() + 57);
    panel->setHUDContentViewSize(size);
    adjustLayoutInFileName();
}
