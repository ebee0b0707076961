// The settings window controller: the scan area. The area capabilities hold the area in the
// scanner's frame; the preview shows it turned by the data orientation as its crop
// rectangle, and the width and height fields show its size in the window's unit. The area
// is written only when it is decided (before a scan, after a paper or custom-area change);
// dragging and typing change only the crop rectangle and the texts.
#include <QAbstractButton>
#include <QLineEdit>

#include <cmath>

#include "CCapPool.h"
#include "CapValueFunctions.h"
#include "Foundation/MainThread.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ZQAreaGeometry.h"
#include "ui/ZQBasicPanel.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQPaperList.h"
#include "ui/ZQPaperRecords.h"
#include "ui/ZQPreviewFrameView.h"
#include "ui/ZQUIClasses.h"

namespace {

constexpr int kTagAreaWidth = +ZQTag::AreaWidth;
constexpr int kTagAreaHeight = +ZQTag::AreaHeight;
constexpr int kTagAreaWidthUnit = +ZQTag::AreaWidthUnit;
constexpr int kTagAreaHeightUnit = +ZQTag::AreaHeightUnit;
constexpr int kTagCustomArea = +ZQTag::CustomArea;
constexpr int kTagUnit = +ZQTag::Unit;
constexpr int kTagMargin = +ZQTag::MarginText;

// The number a size field showed last, in the field's unit (the cell's represented object).
const char* const kShownValueProperty = "representedObject";

// Limits typing to the characters and length of the unit. A null widget or one of another class is
// left as it is.
void SetFieldFilter(QWidget* field, int unit) {
    auto* edit = dynamic_cast<ComKestoElectronicsT20FTextField*>(field);
    if (edit == nullptr) return;
    edit->setValidCharsInString(ZQAreaAllowedCharacters(unit));
    edit->setValidLength(ZQAreaMaxLength(unit));
}

}  // namespace

const ZQBasicPanel::FrameState& ZQBasicPanel::areaFrame() const {
    // Reading the preview frame only refreshes the panel's copy of it.
    return const_cast<ZQBasicPanel*>(this)->frameState();
}

// Refreshes the panel's copy from the preview frame and returns a reference to that one copy, so a
// reference taken earlier also sees later changes. Without a preview frame the copy keeps the
// values the setters below gave it, and the area code works on those alone.
ZQBasicPanel::FrameState& ZQBasicPanel::frameState() {
    if (const ComKestoElectronicsT20ZQPreviewFrameView* view = mPreview.previewFrame()) {
        frame.baseWidth = view->baseSize().width();
        frame.baseHeight = view->baseSize().height();
        frame.baseResolution = view->baseResolution();
        frame.minCropWidth = view->minCropSize().width();
        frame.minCropHeight = view->minCropSize().height();
        frame.cropRect = view->cropRect();
        frame.mouseTracker = view->isMouseTrackerEnabled();
        frame.infoMessage = view->informationMessage();
    }
    return frame;
}

void ZQBasicPanel::setAreaFramePage(double width, double height, double minimumCrop,
                                                            const QString& message) {
    // A resolution of 1200 says that the base size is a page in 1/1200 inch. decideScanArea tests
    // for exactly this value before it takes the whole page as the area.
    frame.baseResolution = kZQUnitsPerInch;
    frame.baseWidth = width;
    frame.baseHeight = height;
    frame.minCropWidth = minimumCrop;
    frame.minCropHeight = minimumCrop;
    frame.infoMessage = message;
    // The copy and the view get the same values, because the next frameState call overwrites the
    // copy with whatever the view holds.
    if (ComKestoElectronicsT20ZQPreviewFrameView* view = mPreview.previewFrame()) {
        view->setBaseResolution(static_cast<float>(kZQUnitsPerInch));
        view->setBaseSize(QSizeF(width, height));
        view->setMinCropSize(QSizeF(minimumCrop, minimumCrop));
        view->setInformationMessage(message);
    }
}

void ZQBasicPanel::setAreaMouseTracker(bool on) {
    frame.mouseTracker = on;
    if (ComKestoElectronicsT20ZQPreviewFrameView* view = mPreview.previewFrame()) {
        view->setMouseTrackerEnabled(on);
        view->update();
    }
}

void ZQBasicPanel::setAreaCropRect(const QRectF& crop) {
    if (ComKestoElectronicsT20ZQPreviewFrameView* view = mPreview.previewFrame()) {
        view->setCropRect(crop);
        // Read back because the view may have adjusted the rectangle it was given.
        frame.cropRect = view->cropRect();
        return;
    }
    double width = crop.width();
    double height = crop.height();
    // Without a view the limits are applied here, and the page edge takes precedence over the
    // minimum. On a page 10200 wide with a minimum of 256, x 10000 and width 1000 give 200, while
    // x 0 and width 100 give 256.
    if (crop.x() + width > frame.baseWidth) width = frame.baseWidth - crop.x();
    else width = std::max(width, frame.minCropWidth);
    if (crop.y() + height > frame.baseHeight) height = frame.baseHeight - crop.y();
    else height = std::max(height, frame.minCropHeight);
    const QRectF limited(crop.x(), crop.y(), width, height);
    // Reported before it is kept, so observers can tell a new rectangle from the old one.
    QVariant object(limited);
    // The rectangle is passed by the address of a local, so observers must copy what they need
    // during the call.
    kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kZQBasicCropChangedNotification), &object);
    frame.cropRect = limited;
}

QWidget* ZQBasicPanel::areaItem(int tag) const {
    // The size fields live in the preview's strip, which is out of the window while no
    // custom area may be drawn; they are kept current there so they show right when it
    // slides in.
    if (areaFields != nullptr) return ViewWithTag(areaFields, tag);
    return ViewWithTag(mainWindow(), tag);
}

// The unit control in the preferences palette wins over the stored capability, so the texts follow
// what the user sees selected there. The capability serves when the palette has no such control.
int ZQBasicPanel::areaUnit() {
    if (QWidget* palette = basicPreferencePalette(); ViewWithTag(palette, kTagUnit) != nullptr)
        return GetItemIntValue(palette, kTagUnit);
    return GetCapSIntValue(settings(), CCAP_KDIM_UNIT);
}

// The custom area setting alone is not enough: deskew, page size detection, direction recognition
// and large size folding must all be 0 too. One of them switched on forbids drawing an area even
// while the setting stays 1.
bool ZQBasicPanel::customAreaAllowed() {
    CCapPool* pool = settings();
    return GetCapSIntValue(pool, CCAP_KDIM_CUSTOM_SCANAREA) != 0 && GetCapSIntValue(pool, CCAP_KDI_DESKEW) == 0 &&
           GetCapSIntValue(pool, CCAP_KDI_DETECTPAGESIZE) == 0 && GetCapSIntValue(pool, CCAP_KDI_RECOGNIZE_DIRECTION) == 0 &&
           GetCapSIntValue(pool, CCAP_KDI_FOLDLARGESIZE) == 0;
}

void ZQBasicPanel::initAreaSelectionUI() {
    observeCrop();
    // The page must be set up before the stored area is read: syncScanArea checks that area
    // against the page's base size, and resetScanArea also sets the crop to the whole page, which
    // would wipe a crop restored earlier.
    resetScanArea();
    syncScanArea();
    updateScanAreaSettingControls();
    emit areaControlsInitialised();
    decideScanArea(false);
    syncAreaSelectionUI();
}

void ZQBasicPanel::takeScanAreaControls(bool forPrescan) {
    // Before a real scan, numbers still being typed are taken into the crop first, so that
    // decideScanArea writes them. A prescan skips the fields and goes by the paper.
    if (!forPrescan) refrectScanAreaControls();
    decideScanArea(forPrescan);
}

void ZQBasicPanel::resetScanArea() {
    CCapPool* pool = settings();
    const int32_t paper = GetCapSIntValue(pool, CCAP_KDIM_PAPERSIZE);
    // A paper the lists do not know (a built-in ID without an entry) gets the whole
    // scanner rather than an empty page, which would leave nothing to scan.
    float width = GetCapFloatValue(pool, ICAP_PHYSICALWIDTH);
    float height = GetCapFloatValue(pool, ICAP_PHYSICALHEIGHT);
    if (paper < 0) {
        if (paper != kZQPaperTagMaxSize) {
            ZQNameRecord record{};
            GetCapStrValueBounded(pool, CCAP_KDIM_CUSTOMPAGESIZENAME, record.data(), record.size());
            const QString name = ZQPaperNameFromRecord(record.data(), record.size());
            if (!name.isEmpty()) ZQPaperSizeByName(customPapers(), name, false, &width, &height);
        }
    } else {
        ZQPaperSizeByID(originalPapers(), paper, false, &width, &height);
    }
    // Papers are listed upright but the preview shows the page turned, so 10200 by 13200 becomes
    // 13200 by 10200 at orientation 2 or 4.
    if (ZQAreaTurnsQuarter(GetCapSIntValue(pool, CCAP_KDI_DATAORIENTATION))) std::swap(width, height);

    setAreaFramePage(width, height, ZQAreaMinCropSize(static_cast<int>(GetCapFloatValue(pool, ICAP_XRESOLUTION))),
                     ZQBasicLocalized(isSimpleMode() ? QStringLiteral("Simple EmptyPreview Info")
                                                     : QStringLiteral("Advance EmptyPreview Info")));
    // The crop comes after the page, since it is limited by the page's size; set first, it would
    // be cut to the previous paper.
    setAreaCropRect(QRectF(0, 0, width, height));
}

void ZQBasicPanel::syncScanArea() {
    CCapPool* pool = settings();
    const FrameState& frame = frameState();
    const int orientation = GetCapSIntValue(pool, CCAP_KDI_DATAORIENTATION);
    ZQAreaRect area{static_cast<double>(GetCapSIntValue(pool, CCAP_KDIM_SCANAREA_X)),
                    static_cast<double>(GetCapSIntValue(pool, CCAP_KDIM_SCANAREA_Y)),
                    static_cast<double>(GetCapSIntValue(pool, CCAP_KDIM_SCANAREA_WIDTH)),
                    static_cast<double>(GetCapSIntValue(pool, CCAP_KDIM_SCANAREA_HEIGHT))};
    QRectF scanner(0, 0, frame.baseWidth, frame.baseHeight);
    // The base size belongs to the turned page, while the stored area lies in the scanner's frame,
    // so the page is turned back before the two are compared.
    if (ZQAreaTurnsQuarter(orientation)) scanner = scanner.transposed();
    const QRectF stored(area.x, area.y, area.width, area.height);
    // The intersection equals the stored area only if that area lies wholly on the page. An area
    // 10800 wide left from a larger paper meets a page of 10200 in only 10200, so the whole page
    // replaces it.
    if (scanner.intersected(stored) != stored) area = {0, 0, scanner.width(), scanner.height()};
    const ZQAreaRect crop = ZQAreaCropFromArea(orientation, area, frame.baseWidth, frame.baseHeight);
    setAreaCropRect(QRectF(crop.x, crop.y, crop.width, crop.height));
}

// Turns the crop into the scanner's frame and writes it to the four area capabilities. With
// fromPaper set, the paper change handler takes over and the crop is not used here.
void ZQBasicPanel::decideScanArea(bool fromPaper) {
    if (fromPaper) {
        changePaperSizeControls(nullptr);
        return;
    }
    const FrameState& frame = frameState();
    // A scanned image on show with selection by mouse off offers no area to decide, so the stored
    // one stays.
    if (mPreview.hasScanImage() && !frame.mouseTracker) return;
    QRectF crop = frame.cropRect;
    // Outside a setup sequence, with selection by mouse off, the whole page is scanned whatever
    // the crop says. The resolution test keeps this to a base size given in 1/1200 inch; at
    // another resolution its numbers would not be area units.
    if (!mHost.isSetupSequence() && !frame.mouseTracker && frame.baseResolution == kZQUnitsPerInch)
        crop = QRectF(0, 0, frame.baseWidth, frame.baseHeight);
    ZQAreaRect area;
    const int orientation = GetCapSIntValue(settings(), CCAP_KDI_DATAORIENTATION);
    // An orientation outside 1 to 4 ends here, before a capability is written, so the four values
    // stay consistent with each other.
    if (!ZQAreaFromCrop(orientation, {crop.x(), crop.y(), crop.width(), crop.height()}, frame.baseWidth, frame.baseHeight,
                        &area))
        return;
    CCapPool* pool = settings();
    SetCapFloatValue(pool, CCAP_KDIM_SCANAREA_X, static_cast<float>(area.x));
    SetCapFloatValue(pool, CCAP_KDIM_SCANAREA_Y, static_cast<float>(area.y));
    SetCapFloatValue(pool, CCAP_KDIM_SCANAREA_WIDTH, static_cast<float>(area.width));
    SetCapFloatValue(pool, CCAP_KDIM_SCANAREA_HEIGHT, static_cast<float>(area.height));
}

// Brings fields, unit labels, margin text and the custom area box in line with the settings,
// without writing a capability. Call it after the area has been decided, as it may show the stored
// size. Simple mode only turns off selection by mouse.
void ZQBasicPanel::syncAreaSelectionUI() {
    const FrameState& frame = frameState();
    if (isSimpleMode()) {
        setAreaMouseTracker(false);
        return;
    }
    CCapPool* pool = settings();
    const bool preview = mPreview.hasScanImage();
    double width = frame.cropRect.width();
    double height = frame.cropRect.height();
    const bool allowed = customAreaAllowed();
    setAreaMouseTracker(allowed && !preview);
    if (!allowed) {
        if (preview && frame.baseResolution > 0) {
            // The base size of a scanned image counts in its own resolution: 1700 at 200 dpi
            // becomes 1700 * 1200 / 200 = 10200 units.
            width = frame.baseWidth * kZQUnitsPerInch / frame.baseResolution;
            height = frame.baseHeight * kZQUnitsPerInch / frame.baseResolution;
        } else {
            width = GetCapSIntValue(pool, CCAP_KDIM_SCANAREA_WIDTH);
            height = GetCapSIntValue(pool, CCAP_KDIM_SCANAREA_HEIGHT);
            // The stored size is in the scanner's frame; the fields show width and height as the
            // user sees the page.
            if (ZQAreaTurnsQuarter(GetCapSIntValue(pool, CCAP_KDI_DATAORIENTATION))) std::swap(width, height);
        }
    }
    const int unit = areaUnit();
    for (int tag : {kTagAreaWidth, kTagAreaHeight}) SetFieldFilter(areaItem(tag), unit);
    for (int tag : {kTagAreaWidthUnit, kTagAreaHeightUnit})
        if (QWidget* label = areaItem(tag)) SetItemString(label, tag, ZQAreaUnitLabel(unit));
    drawScanSize(static_cast<float>(width), static_cast<float>(height));
    drawMarginSize();
    // This repeats the tests of customAreaAllowed except for the custom area setting itself. Were
    // that included, a box once switched off could not be switched on again.
    const bool boxEnabled = !preview && GetCapSIntValue(pool, CCAP_KDI_DESKEW) == 0 &&
                            GetCapSIntValue(pool, CCAP_KDI_DETECTPAGESIZE) == 0 &&
                            GetCapSIntValue(pool, CCAP_KDI_RECOGNIZE_DIRECTION) == 0 &&
                            GetCapSIntValue(pool, CCAP_KDI_FOLDLARGESIZE) == 0;
    SetItemEnabled(currentView(), kTagCustomArea, boxEnabled);
    syncStaticText(currentView());
}

void ZQBasicPanel::drawScanSize(float width, float height) {
    const int unit = areaUnit();
    const double dpi = GetCapFloatValue(settings(), ICAP_XRESOLUTION);
    const std::pair<int, float> sizes[] = {{kTagAreaWidth, width}, {kTagAreaHeight, height}};
    for (const auto& [tag, value] : sizes) {
        QWidget* field = areaItem(tag);
        if (field == nullptr) continue;
        const QString text = ZQAreaSizeText(unit, value, dpi);
        SetItemString(field, tag, text);
        // Keeps the number as the text shows it, not the exact length. A width of 10000 units
        // shows as 8.33 inches; when the field's action runs unedited, changeScanSize finds 8.33
        // unchanged and leaves the crop at 10000 instead of moving it to 9996.
        field->setProperty(kShownValueProperty, text.toFloat());
    }
}

void ZQBasicPanel::drawMarginSize() {
    const QString text = ZQAreaMarginText(areaUnit(), GetCapSIntValue(settings(), CCAP_KDI_MARGINLENGTH),
                                          GetCapFloatValue(settings(), ICAP_XRESOLUTION));
    SetItemString(basicPreferencePalette(), kTagMargin, text);
    // The margin is set in whole millimetres, its field says so; in millimetres the text
    // would only repeat the field.
    SetItemHidden(basicPreferencePalette(), kTagMargin, areaUnit() == kZQUnitMillimetre);
}

// Redraws both size fields for each reported rectangle. The user's change is announced only for
// the crop notification, and only if the rectangle really differs from the one still held, so
// setting the same crop again does not mark the settings as changed.
void ZQBasicPanel::handlePreviewFrameCropChange(const QString& name, const QRectF& crop) {
    drawScanSize(static_cast<float>(crop.width()), static_cast<float>(crop.height()));
    // The frame reports before it keeps the rectangle, so its own still is the old one.
    if (name == QLatin1String(kZQBasicCropChangedNotification) && crop != frameState().cropRect) emit userChanged();
}

// Takes a typed width or height into the crop if its number differs from the one last shown, else
// only tidies the text. The crop limits may alter the value.
void ZQBasicPanel::changeScanSize(QWidget* sender) {
    if (sender == nullptr) return;
    const int tag = sender->property("tag").toInt();
    if (tag != kTagAreaWidth && tag != kTagAreaHeight) return;
    const int unit = areaUnit();
    QRectF crop = frameState().cropRect;
    const QString text = GetItemString(sender, tag);
    const double number = ZQAreaParseNumber(text);
    const QVariant shown = sender->property(kShownValueProperty);
    // With no number shown yet, -1 stands for the previous one, so that even a typed 0 counts as
    // new.
    const double previous = shown.isValid() ? shown.toDouble() : -1.0;
    // Compared in single precision because the property holds a float; in double, 8.33 read from
    // the text would differ from the stored 8.33.
    if (static_cast<float>(number) != static_cast<float>(previous)) {
        // Stored before the crop is set: a redraw set off by the new crop stores the number it
        // really shows, and that must be the last value to stay.
        sender->setProperty(kShownValueProperty, static_cast<float>(number));
        const double value = ZQAreaFromUnit(unit, number, GetCapFloatValue(settings(), ICAP_XRESOLUTION));
        if (tag == kTagAreaWidth) crop.setWidth(value);
        else crop.setHeight(value);
        setAreaCropRect(crop);
        return;
    }
    // The same number may be written differently, so "8.5" becomes "8.50" again.
    if (unit == kZQUnitInch || unit == kZQUnitMillimetre)
        SetItemString(sender, tag, QString::asprintf("%.02f", number));
    else if (unit == kZQUnitPixels)
        SetItemString(sender, tag, QString::number(static_cast<int>(number)));
}

// Shows the stored setting in the box; changeScanAreaSettingControls goes the other way.
void ZQBasicPanel::updateScanAreaSettingControls() {
    SetItemIntValue(currentView(), kTagCustomArea, GetCapSIntValue(settings(), CCAP_KDIM_CUSTOM_SCANAREA));
}

void ZQBasicPanel::changeScanAreaSettingControls(QWidget* sender) {
    (void)sender;
    if (isSimpleMode()) return;
    CCapPool* pool = settings();
    // A negative reading of the box counts as off.
    const int box = std::max(0, GetItemIntValue(currentView(), kTagCustomArea));
    const bool blocked = GetCapSIntValue(pool, CCAP_KDI_DESKEW) != 0 || GetCapSIntValue(pool, CCAP_KDI_DETECTPAGESIZE) != 0 ||
                         GetCapSIntValue(pool, CCAP_KDI_RECOGNIZE_DIRECTION) != 0 ||
                         GetCapSIntValue(pool, CCAP_KDI_FOLDLARGESIZE) != 0;
    const int effective = blocked ? 0 : box;
    if (effective != GetCapSIntValue(pool, CCAP_KDIM_CUSTOM_SCANAREA)) {
        // The box's own state is kept, so the user's wish returns once deskew and the
        // detections are off again.
        SetCapSIntValue(pool, CCAP_KDIM_CUSTOM_SCANAREA, box);
        // The switch starts over from the whole page of the current paper, and decideScanArea then
        // writes the result. Reversed, the capabilities would be decided from the old crop.
        resetScanArea();
        decideScanArea(false);
        // Losing the custom area also outdates a preview made by a positioning prescan.
        if (effective == 0 && mPreview.isPositioningPrescan()) emit previewOutdated();
    }
    // Runs even if the setting did not change, because deskew or a detection may have, and the box
    // and mouse selection depend on them.
    syncAreaSelectionUI();
    emit areaChanged();
    emit userChanged();
}

void ZQBasicPanel::refrectScanAreaControls() {
    // Both fields are read before either is taken: taking the width redraws both fields from
    // the new rectangle, which would lose a height typed in the same second.
    struct Typed {
        ComKestoElectronicsT20FTextField* field;
        QString text;
    };
    QList<Typed> typed;
    for (int tag : {kTagAreaWidth, kTagAreaHeight}) {
        auto* field = dynamic_cast<ComKestoElectronicsT20FTextField*>(areaItem(tag));
        // A strip that is out of the window offers nothing to take.
        if (field == nullptr || field->isHidden() || mainWindow() == nullptr || field->window() != mainWindow()) continue;
        // The delayed action is dropped because performAction below does its work now; otherwise
        // it would run a second time later. The name holds the field's address and must match the
        // one used when the action was scheduled.
        kd::Delayed::cancelPreviousPerformRequests(this, QStringLiteral("textAction:%1").arg(reinterpret_cast<quintptr>(field)));
        typed.append(Typed{field, field->text()});
    }
    for (const Typed& t : typed) {
        // Suppose 4 and 6 are typed over 8.50 and 11.00. Taking the width redraws the height as
        // 11.00, so the 6 is put back before its own action runs and then counts as a change.
        if (t.field->text() != t.text) t.field->setText(t.text);
        t.field->performAction();
    }
}
