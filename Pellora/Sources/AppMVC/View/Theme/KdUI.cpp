// Theme loading, colours, part selection and the three-slice control drawing.
#include "KdUI.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "Foundation/Bundle.h"
#include "Foundation/BundleImage.h"
#include "Foundation/NotificationCenter.h"
#include "KdFlip.h"
#include "KdUIState.h"

namespace {

// Marks a state that has no picture. partsWithFlag skips the slot when it meets this value, so
// nothing is drawn there.
constexpr int kNoPart = -1;
constexpr int kMenuArrowPart = 0;

// One row of the control-kind table: six parts in the order normal, normal with focus,
// selected, selected with focus, item colour, item colour with focus.
using ControlParts = std::array<int, 6>;

// The item entries 138 to 143 are the same numbers in the grey and black rows, so those two
// families differ in their first four entries and look alike when kKdDrawItem is set.
constexpr ControlParts kGreyLeft{114, 115, 116, 117, 138, 139};
constexpr ControlParts kGreyMid{118, 119, 120, 121, 140, 141};
constexpr ControlParts kGreyRight{122, 123, 124, 125, 142, 143};
constexpr ControlParts kBlackLeft{126, 127, 128, 129, 138, 139};
constexpr ControlParts kBlackMid{130, 131, 132, 133, 140, 141};
constexpr ControlParts kBlackRight{134, 135, 136, 137, 142, 143};
// Pictures exist here for the two selected states alone. An unselected or item draw of kind 2
// finds kNoPart in its one slot, and partsWithFlag returns an empty map.
constexpr ControlParts kLeftColumnMid{kNoPart, kNoPart, 1, 2, kNoPart, kNoPart};
// The item entries repeat the selected ones, so kKdDrawItem gives a push button its selected look.
constexpr ControlParts kPushLeft{102, 103, 108, 109, 108, 109};
constexpr ControlParts kPushMid{104, 105, 110, 111, 110, 111};
constexpr ControlParts kPushRight{106, 107, 112, 113, 112, 113};
constexpr ControlParts kRoundGrey{144, 145, 146, 147, 152, 153};
constexpr ControlParts kRoundBlack{148, 149, 150, 151, 152, 153};
constexpr ControlParts kScanButton{166, 168, 167, 167, 166, 168};
constexpr ControlParts kRadio{171, 172, 169, 170, 169, 170};
constexpr ControlParts kAddButton{173, 174, 175, 175, 173, 174};
constexpr ControlParts kGreyInputLeft{154, 155, 154, 155, 154, 155};
constexpr ControlParts kGreyInputMid{156, 157, 156, 157, 156, 157};
constexpr ControlParts kGreyInputRight{158, 159, 158, 159, 158, 159};
constexpr ControlParts kBlackInputLeft{160, 161, 160, 161, 160, 161};
constexpr ControlParts kBlackInputMid{162, 163, 162, 163, 162, 163};
constexpr ControlParts kBlackInputRight{164, 165, 164, 165, 164, 165};
constexpr ControlParts kTopLeftArrow{23, 24, 25, 25, 25, 25};
constexpr ControlParts kTopRightArrow{28, 29, 30, 30, 30, 30};
// In this row and the toolbar rows below it, selected with focus reuses the part of normal with
// focus, and the item entries repeat the selected pair.
constexpr ControlParts kZoomIn{40, 41, 42, 41, 42, 41};
constexpr ControlParts kFitScreen{43, 44, 45, 44, 45, 44};
constexpr ControlParts kZoomOut{46, 47, 48, 47, 48, 47};
constexpr ControlParts kRotateLeft{49, 50, 51, 50, 51, 50};
constexpr ControlParts kRotateRight{52, 53, 54, 53, 54, 53};
constexpr ControlParts kRotate180{55, 56, 57, 56, 57, 56};
constexpr ControlParts kCancel{58, 59, 60, 59, 60, 59};
constexpr ControlParts kContinueScan{61, 62, 63, 62, 63, 62};
constexpr ControlParts kSaveTo{64, 65, 66, 65, 66, 65};

// Points at the state rows of one control kind, indexed 0 left, 1 middle, 2 right. A null slot
// means the kind has no such piece, and the drawing code adapts: a right slot alone is placed
// against the frame's right edge.
struct PartsDesc {
    const ControlParts* slot[3];
};

// partsDesc: one row per control kind (left end, middle, right end).
const PartsDesc kPartsDesc[kKdControlKindCount] = {
    {{&kGreyLeft, &kGreyMid, &kGreyRight}},                 // 0 grey control
    {{&kBlackLeft, &kBlackMid, &kBlackRight}},              // 1 black control
    {{nullptr, &kLeftColumnMid, nullptr}},                  // 2 left-column selection
    {{&kPushLeft, &kPushMid, &kPushRight}},                 // 3 grey push button
    {{&kRoundGrey, nullptr, nullptr}},                      // 4 round grey button
    {{&kRoundBlack, nullptr, nullptr}},                     // 5 round black button
    {{&kGreyLeft, &kGreyMid, nullptr}},                     // 6
    {{nullptr, &kGreyMid, &kGreyRight}},                    // 7
    {{&kBlackLeft, &kBlackMid, nullptr}},                   // 8
    {{nullptr, &kBlackMid, &kBlackRight}},                  // 9
    {{&kScanButton, nullptr, nullptr}},                     // 10 scan button
    {{&kRadio, nullptr, nullptr}},                          // 11 radio button
    {{&kAddButton, nullptr, nullptr}},                      // 12 add button
    {{&kGreyInputLeft, &kGreyInputMid, &kGreyInputRight}},  // 13 grey text input
    {{&kBlackInputLeft, &kBlackInputMid, &kBlackInputRight}},  // 14 black text input
    {{&kBlackInputLeft, &kBlackInputMid, nullptr}},         // 15
    {{nullptr, nullptr, nullptr}},                          // 16 static text
    {{nullptr, nullptr, nullptr}},                          // 17
    {{nullptr, nullptr, nullptr}},                          // 18
    {{&kTopLeftArrow, nullptr, nullptr}},                   // 19 top bar left arrow
    {{nullptr, nullptr, &kTopRightArrow}},                  // 20 top bar right arrow
    {{&kZoomIn, nullptr, nullptr}},                         // 21 toolbar buttons ...
    {{&kFitScreen, nullptr, nullptr}},
    {{&kZoomOut, nullptr, nullptr}},
    {{&kRotateLeft, nullptr, nullptr}},
    {{&kRotateRight, nullptr, nullptr}},
    {{&kRotate180, nullptr, nullptr}},
    {{&kCancel, nullptr, nullptr}},
    {{&kContinueScan, nullptr, nullptr}},
    {{&kSaveTo, nullptr, nullptr}},                         // 29
};

// Base for one-based icon indices: iconImageAtIndex adds the index to it, so index 1 is part 177
// and index 25 is part 201.
constexpr int kFirstIconPart = 176;
constexpr int kIconCount = 25;

// Stays null until KdUIState::state() is first called. The helpers below dereference it without a
// check, so they may run only after state() has been called, as both load functions do.
KdUIState::State* gState = nullptr;

// Prefers the installed lookup and falls back to the default one, so replacing the lookup
// redirects the theme loads that follow.
QImage lookUp(const QString& name) {
    auto& s = *gState;
    if (s.lookup) return s.lookup(name);
    return KdUI::defaultImageLookup(name);
}

// Replaces one entry of the parts table; a number outside the table is ignored. A null image is
// stored as well, so a failed lookup clears the old picture instead of leaving one from the
// previous theme.
void storePart(int part, const QImage& image) {
    if (part < 0 || part >= KdUI::kPartCount) return;
    auto& slot = gState->parts[size_t(part)];
    slot.image = image;
    slot.representations.clear();
    // Keeps the list empty exactly when the image is null, so the two fields agree.
    if (!image.isNull()) slot.representations.append(image);
}

// Background theme 1 selects the variant with the suffix, for example "arrow" becomes
// "arrow_white". Any other theme number uses the plain name.
QString themedName(const QString& name, int backgroundTheme) {
    return backgroundTheme == 1 ? name + QStringLiteral("_white") : name;
}

void postColorsChanged() {
    kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kNSSystemColorsDidChangeNotification),
                                                 QCoreApplication::instance());
}

// Image coordinates are y-up in points; QImage pixels are y-down.
QRect pixelRectOf(const QImage& image, const QRectF& yUpPoints) {
    // Works in points first, then scales to pixels. A 20 by 40 pixel image at ratio 2 is 20 points
    // high; the y-up rectangle (0, 0, 10, 5) gets top 20 - 0 - 5 = 15 and becomes pixels (0, 30,
    // 20, 10), the bottom ten rows.
    const qreal dpr = image.devicePixelRatio();
    const qreal h = image.height() / dpr;
    QRectF r(yUpPoints.x(), h - yUpPoints.y() - yUpPoints.height(), yUpPoints.width(), yUpPoints.height());
    // Rounds outward, so a rectangle that cuts through a pixel includes that whole pixel.
    return QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr).toAlignedRect();
}

// Alpha of the pixel in column `col`, row `row` (counted from the top), 0 outside the image.
qreal alphaAt(const QImage& image, int col, int row) {
    if (image.isNull() || col < 0 || row < 0 || col >= image.width() || row >= image.height()) return 0;
    return qAlpha(image.pixel(col, row)) / 255.0;
}

// The lowest opacity that counts as a hit: an 8-bit alpha of 51 gives 0.2 and hits, 50 does not.
constexpr qreal kHitAlpha = 0.2;

// Tests a point against the image's own shape, with its lower left corner at (left, bottom) in
// y-up points. Transparent corners therefore do not react to the mouse.
bool hitImage(const QImage& image, const QPointF& point, qreal left, qreal bottom) {
    if (image.isNull()) return false;
    const qreal dpr = image.devicePixelRatio();
    const qreal dx = point.x() - left;
    const qreal dy = point.y() - bottom;  // up from the image's bottom edge
    if (dx < 0 || dy < 0) return false;
    const int col = int(std::floor(dx * dpr));
    // Turns the height above the bottom edge into a row counted from the top. With 20 rows at
    // ratio 1, dy 0 gives row 19 and dy 19.5 gives row 0; dy 20 gives row -1, which alphaAt
    // reports as transparent.
    const int row = image.height() - 1 - int(std::floor(dy * dpr));
    return alphaAt(image, col, row) >= kHitAlpha;
}

}  // namespace

// ---- State ---------------------------------------------------------------------------------

KdUIState::State& KdUIState::state() {
    // Creates the shared state on first use and fills it with the default theme. The pointer must
    // be set before the loads below, because they call state() themselves and would otherwise
    // recurse without end.
    if (!gState) {
        gState = new State;
        gState->loaded = true;
        // The class's own load: dark background, blue items.
        KdUI::setBackgroundTheme(0, false);
        // Must follow the background load, since the item names take their suffix from the stored
        // background theme. Passing false in both calls keeps this first access from posting a
        // notification.
        KdUI::setItemTheme(1, false);
    }
    return *gState;
}

// ---- Theme -----------------------------------------------------------------------------------

void KdUI::setBackgroundTheme(int theme, bool refresh) {
    // Makes sure the default load has already happened, so it cannot run later and overwrite the
    // theme chosen here.
    KdUIState::state();
    // Reloads the background parts alone. Item pictures keep the variant of the earlier background
    // until setItemTheme runs again.
    loadBackgroundTheme(theme, themeBackgroundParts(), kBackgroundPartCount);
    if (refresh) postColorsChanged();
}

void KdUI::setItemTheme(int theme, bool refresh) {
    KdUIState::state();
    loadItemTheme(theme, themeItemParts(), kItemPartCount);
    if (refresh) postColorsChanged();
}

// Splits the combined type into its background and item themes. The background goes first because
// loadItemTheme reads it to choose between plain and "_white" names. Both calls ask for a refresh,
// so two notifications are posted.
void KdUI::applyThemeType(int themeType) {
    setBackgroundTheme(kdBackgroundThemeOfType(themeType), true);
    setItemTheme(kdItemThemeOfType(themeType), true);
}

// Loads count rows of the table into the parts, then sets the text colours to match. The table
// must hold at least count rows.
void KdUI::loadBackgroundTheme(int theme, const KdThemePartRow* table, int count) {
    auto& s = KdUIState::state();
    for (int i = 0; i < count; ++i)
        storePart(table[i].part, lookUp(themedName(QString::fromLatin1(table[i].name), theme)));
    // Theme 1 gets dark text; every other number gets the light text meant for a dark background,
    // matching the rule in themedName.
    if (theme == 1) {
        s.controlTitleColor = QColor(Qt::black);
        s.staticTextColor = QColor::fromRgbF(100 / 255.0f, 100 / 255.0f, 100 / 255.0f, 1.0f);
        s.thirdTextColor = QColor::fromRgbF(30 / 255.0f, 30 / 255.0f, 30 / 255.0f, 1.0f);
    } else {
        s.controlTitleColor = QColor(Qt::white);
        s.staticTextColor = QColor::fromRgbF(160 / 255.0f, 160 / 255.0f, 160 / 255.0f, 1.0f);
        s.thirdTextColor = QColor::fromRgbF(230 / 255.0f, 230 / 255.0f, 230 / 255.0f, 1.0f);
    }
    // Later calls depend on this value: loadItemTheme and imageNamed use it for the suffix, and
    // textShaowWithAlpha for the shadow colour.
    s.backgroundTheme = theme;
}

void KdUI::loadItemTheme(int theme, const KdThemePartRow* table, int count) {
    auto& s = KdUIState::state();
    for (int i = 0; i < count; ++i) {
        // Theme 0 uses the plain column and any other number the blue one. A row without a blue
        // name falls back to its plain name, so parts that look the same in both themes need one
        // name.
        const char* name = theme == 0 ? table[i].name : table[i].blueName;
        if (!name) name = table[i].name;
        storePart(table[i].part, lookUp(themedName(QString::fromLatin1(name), s.backgroundTheme)));
    }
    // Called after the loop, when the parts of this table have already been replaced.
    KdUIState::setupHUDRects();
}

int KdUI::backgroundTheme() { return KdUIState::state().backgroundTheme; }

// Pictures already in the table are not reloaded. Calling state() here also triggers the default
// load if nothing did so before, and that load still uses the default lookup; set a theme
// afterwards to fetch pictures through the new one.
void KdUI::setImageLookup(ImageLookup lookup) { KdUIState::state().lookup = std::move(lookup); }

QImage KdUI::defaultImageLookup(const QString& name) {
    return kd::imageNamed(kd::Bundle::main(), name, QStringLiteral("Theme"));
}

// ---- Colours ---------------------------------------------------------------------------------

QColor KdUI::controlTitleColor() { return KdUIState::state().controlTitleColor; }

// Any kind other than the title and third colour gets the ordinary static text colour, so an
// unknown kind is not an error.
QColor KdUI::staticTextColor(unsigned kind) {
    auto& s = KdUIState::state();
    if (kind == kKdKindStaticTextTitleColor) return s.controlTitleColor;
    if (kind == kKdKindStaticTextThirdColor) return s.thirdTextColor;
    return s.staticTextColor;
}

KdTextShadow KdUI::textShaowWithCalibratedWhite(float white, float alpha) {
    KdTextShadow shadow;
    shadow.color = QColor::fromRgbF(white, white, white, alpha);
    shadow.offset = QPointF(0, -1);
    shadow.blurRadius = 1.0;
    return shadow;
}

// Chooses a white shadow on background theme 1 and a black one otherwise, the opposite of the
// control title colour.
KdTextShadow KdUI::textShaowWithAlpha(float alpha) {
    return textShaowWithCalibratedWhite(backgroundTheme() == 1 ? 1.0f : 0.0f, alpha);
}

// ---- Parts -----------------------------------------------------------------------------------

QImage KdUI::partImage(int part) {
    // Numbers outside the table, kNoPart among them, give a null image, so callers need to test
    // only isNull().
    if (part < 0 || part >= kPartCount) return {};
    return KdUIState::state().parts[size_t(part)].image;
}

// Gives the size in points, not pixels: 44 by 44 pixels at ratio 2 is 22 by 22. A null image
// counts as 0 by 0, which lets the layout code subtract a missing slice's width without a special
// case.
QSizeF KdUI::imageSize(const QImage& image) {
    if (image.isNull()) return QSizeF(0, 0);
    return image.deviceIndependentSize();
}

// Maps the flags to the pictures to draw, keyed 0 left, 1 middle, 2 right. Missing pieces are left
// out of the map, so value() on such a key yields a null image.
QMap<int, QImage> KdUI::partsWithFlag(KdDrawFlags flags) {
    QMap<int, QImage> result;
    const int kind = kdKindOfFlags(flags);
    // Guards the table access below; a kind beyond the table draws nothing.
    if (kind >= kKdControlKindCount) return result;
    const int f = (flags & kKdDrawFocus) ? 1 : 0;
    for (int s = 0; s < 3; ++s) {
        const ControlParts* row = kPartsDesc[kind].slot[s];
        if (!row) continue;
        // Focus adds one to the index and selection adds two. Kind 0 with both flags reads index 3
        // of its rows, giving parts 117, 121 and 125.
        int part = (flags & kKdDrawSelected) ? (*row)[size_t(f + 2)] : (*row)[size_t(f)];
        // The item flag overrides selection: kind 0 with item and focus reads index 5, giving 139,
        // 141 and 143 whether or not it is selected.
        if (flags & kKdDrawItem) part = (*row)[size_t(f + 4)];
        if (part == kNoPart) continue;
        QImage image = partImage(part);
        if (!image.isNull()) result.insert(s, image);
    }
    return result;
}

// Copies a crop, given in y-up points, into a new image with the opacity baked in. An empty crop
// means the whole picture.
QImage KdUI::partsImageWithImage(const QImage& image, const QRectF& cropFrame, float fraction) {
    if (image.isNull()) return {};
    const QRectF crop = cropFrame.isEmpty() ? QRectF(QPointF(0, 0), imageSize(image)) : cropFrame;
    const QRect px = pixelRectOf(image, crop);
    QImage out(px.size(), QImage::Format_ARGB32_Premultiplied);
    // Keeps the source's ratio, so the copy has the same size in points and its pixels map one to
    // one.
    out.setDevicePixelRatio(image.devicePixelRatio());
    // A new QImage holds uninitialised memory, and the source is blended over it, so it has to be
    // cleared first.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setOpacity(fraction);
    p.drawImage(QPoint(0, 0), image, px);
    p.end();
    return out;
}

QBrush KdUI::partsPatternWithImage(const QImage& image, const QRectF& cropFrame, float fraction) {
    QImage tile = partsImageWithImage(image, cropFrame, fraction);
    if (tile.isNull()) return QBrush();
    QBrush brush(tile);
    const qreal dpr = tile.devicePixelRatio();
    // Brush textures are laid out in pixels, hence the division by the ratio; the negative y keeps
    // the tile upright in a y-up painter. At ratio 2 the scale is (0.5, -0.5). Unlike
    // fillWithPattern, this does not look at the painter.
    brush.setTransform(QTransform::fromScale(1 / dpr, -1 / dpr));
    return brush;
}

QImage KdUI::iconImageAtIndex(int index) {
    if (index < 1 || index > kIconCount) return {};
    return partImage(kFirstIconPart + index);
}

// Measures the picture of the kind's first slot in its normal state. Kinds not listed report 0 by
// 0, so a caller must be ready for an empty size.
QSizeF KdUI::controlImageSizeWithKind(int kindInFlags) {
    switch (kindInFlags) {
    case kKdKindBlackControl: return imageSize(partImage(126));
    case kKdKindRoundGreyButton: return imageSize(partImage(144));
    case kKdKindRoundBlackButton: return imageSize(partImage(148));
    case kKdKindRadioButton: return imageSize(partImage(171));
    default: return QSizeF(0, 0);
    }
}

QImage KdUI::topPageOrbitImage() { return partImage(211); }
QImage KdUI::topUsbImage() { return partImage(212); }
QImage KdUI::successImage() { return partImage(73); }
QImage KdUI::errorImage() { return partImage(72); }
QImage KdUI::hudWindowTitleImage() { return partImage(87); }
QImage KdUI::imageWithAlertStyle(int style) { return partImage(style == 1 ? 71 : 72); }

// Goes through the lookup on each call and does not touch the parts table, so a themed name
// follows the background theme current at that moment.
QImage KdUI::imageNamed(const QString& name, bool themed) {
    auto& s = KdUIState::state();
    const QString final = themed ? themedName(name, s.backgroundTheme) : name;
    return s.lookup ? s.lookup(final) : defaultImageLookup(final);
}

QImage KdUI::prefsPluginIcon(bool small) {
    return imageNamed(small ? QStringLiteral("general_16") : QStringLiteral("general_32"));
}

// ---- Image drawing ---------------------------------------------------------------------------

void KdUI::drawImage(QPainter& painter, const QImage& image, const QRectF& dest, const QRectF& source,
                     qreal opacity, bool imageFlipped) {
    // Returns before save(), so save and restore stay balanced on the early exits.
    if (image.isNull() || dest.width() <= 0 || dest.height() <= 0) return;
    const QRectF src = source.isEmpty() ? QRectF(QPointF(0, 0), imageSize(image)) : source;
    const QRect px = pixelRectOf(image, src);
    if (px.isEmpty()) return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Multiplies into the painter's opacity, so a caller that is already fading its drawing keeps
    // that effect: 0.5 outside and 0.5 here give 0.25.
    painter.setOpacity(painter.opacity() * opacity);
    if (imageFlipped) {
        painter.drawImage(dest, image, px);
    } else {
        // In a y-up painter the picture would come out upside down. Moving the origin to the top
        // edge of dest and mirroring y puts image row 0 at the top. With imageFlipped set, no such
        // correction is applied.
        painter.translate(dest.x(), dest.y() + dest.height());
        painter.scale(1, -1);
        painter.drawImage(QRectF(0, 0, dest.width(), dest.height()), image, px);
    }
    painter.restore();
}

void KdUI::drawImageAt(QPainter& painter, const QImage& image, const QPointF& origin, qreal opacity,
                       bool imageFlipped) {
    drawImage(painter, image, QRectF(origin, imageSize(image)), {}, opacity, imageFlipped);
}

void KdUI::fillWithPattern(QPainter& painter, const QRectF& rect, const QImage& image) {
    if (image.isNull() || rect.width() <= 0 || rect.height() <= 0) return;
    QBrush brush(image);
    const qreal dpr = image.devicePixelRatio();
    // Patterns stand upright on screen whatever the painter's orientation.
    const bool yUp = painter.deviceTransform().m22() < 0;
    brush.setTransform(QTransform::fromScale(1 / dpr, (yUp ? -1 : 1) / dpr));
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect, brush);
    painter.restore();
}

// ---- Controls --------------------------------------------------------------------------------

void KdUI::drawControlWithFrame(QPainter& painter, const QRectF& frame, KdDrawFlags flags) {
    painter.save();
    const auto parts = partsWithFlag(flags);
    const QImage L = parts.value(0), M = parts.value(1), R = parts.value(2);
    const qreal fraction = (flags & kKdDrawDisabled) ? kDisabledFraction : 1.0;
    // Has to come before the slices, as it changes the coordinates they are drawn in; the restore
    // at the end undoes it.
    if (flags & kKdDrawFlipped) KdFlip::flipOverFrame(painter, frame);
    drawThreeSlices(painter, frame, L, M, R, fraction, fraction);
    if (flags & kKdDrawMenuArrow) {
        const QImage arrow = partImage(kMenuArrowPart);
        const QSizeF as = imageSize(arrow);
        const qreal w = frame.width(), h = frame.height();
        // Leaves six points between the arrow and the right end of the width: with a width of 100
        // and an arrow 8 wide, x is 86.
        drawImageAt(painter, arrow, QPointF(w - (as.width() + 6), int((h - as.height()) * 0.5)), fraction);
    }
    painter.restore();
}

namespace {

// A rectangle of the painter's coordinates whose edges lie on whole device pixels: the
// slices of one control then meet without a gap or an overlap at any pixel ratio.
QRectF snappedToDevice(const QPainter& painter, const QRectF& rect) {
    const QTransform device = painter.deviceTransform();
    // A rotated or sheared frame has no edges along the pixel grid, and one that cannot be
    // inverted has no way back, so the rectangle is returned unchanged.
    if (device.isRotating() || !device.isInvertible()) return rect;
    const QRectF d = device.mapRect(rect);
    // Rounds edges rather than sizes, so two rectangles sharing an edge still share it afterwards.
    // At scale 1.5 an edge at 17 maps to 25.5 and rounds to 26 for both neighbours.
    const QRectF whole(QPointF(std::round(d.left()), std::round(d.top())),
                       QPointF(std::round(d.right()), std::round(d.bottom())));
    return device.inverted().mapRect(whole);
}

// The middle column of a middle slice: stretched across any width it shows the slice exactly,
// with no tile edges to show as seams.
QImage middleColumn(const QImage& middle) {
    if (middle.isNull()) return {};
    QImage column = middle.copy(middle.width() / 2, 0, 1, middle.height());
    // The ratio decides the height in points: 44 rows at ratio 2 must still measure 22.
    column.setDevicePixelRatio(middle.devicePixelRatio());
    return column;
}

}  // namespace

void KdUI::drawThreeSlices(QPainter& painter, const QRectF& frame, const QImage& L, const QImage& M,
                           const QImage& R, qreal endFraction, qreal middleFraction) {
    const qreal x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    const QSizeF ls = imageSize(L), rs = imageSize(R);
    // Each end centred on its own; with an end the middle takes the ends' height and place,
    // so its borders continue theirs. A middle alone fills the frame.
    painter.save();
    // Pictures at another pixel ratio than the screen's are resampled, not decimated.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The cast drops the fraction, so the offset stays a whole number of points: a height of 25
    // with a 22 point picture gives 1.5, cut to 1.
    const QRectF left = snappedToDevice(painter, QRectF(x, y + int((h - ls.height()) * 0.5), ls.width(), ls.height()));
    const QRectF right =
        snappedToDevice(painter, QRectF(x + w - rs.width(), y + int((h - rs.height()) * 0.5), rs.width(), rs.height()));
    if (!L.isNull()) drawImage(painter, L, left, {}, endFraction);
    if (!R.isNull()) drawImage(painter, R, right, {}, endFraction);
    if (M.isNull()) {
        painter.restore();
        return;
    }
    if (L.isNull() && R.isNull()) {
        // A middle alone is a pattern over the whole frame from the caller's pattern phase.
        fillWithPattern(painter, frame, middleFraction < 1.0 ? partsImageWithImage(M, {}, float(middleFraction)) : M);
        painter.restore();
        return;
    }
    const QRectF band = !L.isNull() ? left : right;
    // Starts at the snapped edge of the left end or, without one, at the snapped edge of the
    // frame, so that the middle meets its neighbour on the same device pixel.
    const qreal from = L.isNull() ? snappedToDevice(painter, QRectF(x, y, 1, 1)).x() : left.right();
    const qreal to = R.isNull() ? snappedToDevice(painter, QRectF(x + w, y, 1, 1)).x() : right.left();
    // Skips the middle when the ends already touch or overlap. At scale 1, a frame from 0 to 100
    // with ends 10 and 12 wide leaves 10 to 88.
    if (to > from) drawImage(painter, middleColumn(M), QRectF(from, band.y(), to - from, band.height()), {}, middleFraction);
    painter.restore();
}

// Tests both ends by their opacity and the span between them as a plain rectangle of full frame
// height. The point must be in the same y-up coordinates as the frame, since kKdDrawFlipped is not
// considered here.
bool KdUI::hitTest(const QPointF& point, const QRectF& frame, KdDrawFlags flags) {
    const auto parts = partsWithFlag(flags);
    const QImage L = parts.value(0), M = parts.value(1), R = parts.value(2);
    const qreal x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    const QSizeF ls = imageSize(L), rs = imageSize(R);
    bool hit = hitImage(L, point, x, y + int((h - ls.height()) * 0.5));
    if (!hit) hit = hitImage(R, point, x + w - rs.width(), y + int((h - rs.height()) * 0.5));
    if (!hit && !M.isNull())
        hit = QRectF(x + ls.width(), y, w - ls.width() - rs.width(), h).contains(point);
    return hit;
}

void KdUI::drawComboBoxWithFrame(QPainter& painter, const QRectF& frame, int buttonWidth, KdDrawFlags flags) {
    painter.save();
    const KdDrawFlags kind = KdDrawFlags(kdKindOfFlags(flags));
    const KdDrawFlags rest = flags & ~kKdDrawKindMask;
    const auto body = partsWithFlag(rest | (((kind | 13) << 8) & kKdDrawKindMask));
    const auto button = partsWithFlag(rest | (((kind | 7) << 8) & kKdDrawKindMask));
    const QImage L = body.value(0), M = body.value(1), R = button.value(2);
    const qreal buttonFraction = (flags & kKdDrawDisabled) ? qreal(kDisabledFraction) : 1.0;
    if (flags & kKdDrawFlipped) KdFlip::flipOverFrame(painter, frame);
    const QSizeF rs = imageSize(R);
    // A width of -1 takes the whole right end. Zero or another negative width leaves buttonImage
    // null, and the body then runs to the frame's right edge.
    const qreal b = buttonWidth == -1 ? rs.width() : qreal(buttonWidth);
    // The button is the rightmost b points of the right end.
    QImage buttonImage;
    if (!R.isNull() && b > 0)
        buttonImage = partsImageWithImage(R, QRectF(rs.width() - std::min(b, rs.width()), 0, std::min(b, rs.width()), rs.height()), 1.0f);
    drawThreeSlices(painter, frame, L, {}, {}, 1.0, 1.0);
    drawThreeSlices(painter, frame, {}, {}, buttonImage, buttonFraction, buttonFraction);
    // The body's middle between the left end and the button, at the left end's height.
    if (!M.isNull()) {
        const QSizeF ls = imageSize(L);
        const QSizeF bs = imageSize(buttonImage);
        const qreal mh = L.isNull() ? frame.height() : ls.height();
        // With no ends passed, drawThreeSlices tiles the middle over this rectangle, so the frame
        // itself must already exclude both ends and be centred: height 26 with a 22 point left end
        // moves it by 2.
        drawThreeSlices(painter, QRectF(frame.x() + ls.width(), frame.y() + int((frame.height() - mh) * 0.5),
                                        frame.width() - ls.width() - bs.width(), mh),
                        {}, M, {}, 1.0, buttonFraction);
    }
    if (flags & kKdDrawMenuArrow) {
        const QImage arrow = partImage(kMenuArrowPart);
        const QSizeF as = imageSize(arrow);
        const qreal w = frame.width(), h = frame.height();
        drawImageAt(painter, arrow, QPointF(w - (as.width() + 6), int((h - as.height()) * 0.5)),
                    (flags & kKdDrawDisabled) ? kDisabledFraction : 1.0);
    }
    painter.restore();
}
