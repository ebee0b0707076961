// KdUI: the application's theme engine. Class-level state only: one cache of theme images
// (parts 0-212), the background theme (dark or light), the item theme (red or blue, present
// only as the images loaded into the item parts) and three text colours.
//
// Every themed control, window and view asks KdUI for its images and colours, or lets KdUI draw
// it from a frame and a draw flags word.
//
// Coordinates. Frames are in the coordinates of the view being drawn, y-up (origin at the
// bottom left) as in an unflipped view; see KdFlip.h. A method taking flags flips the painter
// over the frame's height itself when kKdDrawFlipped is set, which is how a widget painting in
// Qt's y-down coordinates uses it. Methods without flags expect y-up coordinates (call
// KdFlip::beginUnflipped first), except the scroller knob and the selected table row, which are
// drawn for flipped views and expect Qt's coordinates.
//
// Pattern fills (middle pieces) tile from the painter's brush origin, the pattern phase; the
// caller sets it, normally to the control's origin, so the pattern lines up with the control.
//
// Images are looked up by name (theme images, "_white" suffix under the light background): by
// default as the drawing <name>.svg in the Theme folder of the main bundle's resources, at the
// drawing's own size (kd::imageNamed). A name found nowhere leaves its part empty; an empty part
// draws nothing and measures as zero size. Nothing here throws or fails.
//
// Main thread only.
#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <functional>

#include "KdTextStyle.h"

class QPainter;

// ---- Draw flags ----------------------------------------------------------------------------
using KdDrawFlags = std::uint32_t;

inline constexpr KdDrawFlags kKdDrawItem = 0x1;         // item-colour variant (on, selected in a matrix)
inline constexpr KdDrawFlags kKdDrawSelected = 0x2;     // selected or pressed variant
inline constexpr KdDrawFlags kKdDrawDisabled = 0x4;     // images at opacity 0.3
inline constexpr KdDrawFlags kKdDrawFocus = 0x8;        // key-focus variant
inline constexpr KdDrawFlags kKdDrawKindMask = 0xFF00;  // control kind 0-29 in bits 8-15
inline constexpr KdDrawFlags kKdDrawMenuArrow = 0x1000000;  // small open-menu arrow at the right
inline constexpr KdDrawFlags kKdDrawFlipped = 0x80000000u;  // the view is flipped (y-down)

// Control kinds as they go into the flags word (kind << 8).
enum KdControlKind : KdDrawFlags {
    kKdKindGreyControl = 0x0000,
    kKdKindBlackControl = 0x0100,
    kKdKindLeftColumnSelection = 0x0200,
    kKdKindGreyPushButton = 0x0300,
    kKdKindRoundGreyButton = 0x0400,
    kKdKindRoundBlackButton = 0x0500,
    kKdKindGreyControlLeftMid = 0x0600,
    kKdKindGreyControlMidRight = 0x0700,
    kKdKindBlackControlLeftMid = 0x0800,
    kKdKindBlackControlMidRight = 0x0900,
    kKdKindScanButton = 0x0A00,
    kKdKindRadioButton = 0x0B00,
    kKdKindAddButton = 0x0C00,
    kKdKindGreyTextInput = 0x0D00,
    kKdKindBlackTextInput = 0x0E00,
    kKdKindBlackTextInputLeftMid = 0x0F00,
    kKdKindStaticText = 0x1000,
    kKdKindStaticTextTitleColor = 0x1100,
    kKdKindStaticTextThirdColor = 0x1200,
    kKdKindTopBarLeftArrow = 0x1300,
    kKdKindTopBarRightArrow = 0x1400,
    kKdKindToolbarZoomIn = 0x1500,
    kKdKindToolbarFitScreen = 0x1600,
    kKdKindToolbarZoomOut = 0x1700,
    kKdKindToolbarRotateLeft = 0x1800,
    kKdKindToolbarRotateRight = 0x1900,
    kKdKindToolbarRotate180 = 0x1A00,
    kKdKindToolbarCancel = 0x1B00,
    kKdKindToolbarContinueScan = 0x1C00,
    kKdKindToolbarSaveTo = 0x1D00,
};
inline constexpr int kKdControlKindCount = 30;
inline constexpr int kdKindOfFlags(KdDrawFlags flags) { return int((flags & kKdDrawKindMask) >> 8); }

// ---- Theme types as the preferences store them ------------------------------------------
// Bit 0 red items, bit 1 blue items, bit 2 dark background, bit 3 light background.
inline constexpr int kKdThemeRedDark = 5;    // "Theme_Red_Dark"
inline constexpr int kKdThemeBlueDark = 6;   // "Theme_Blue_Dark", the default
inline constexpr int kKdThemeRedLight = 9;   // "Theme_Red_Light"
inline constexpr int kKdThemeBlueLight = 10; // "Theme_Blue_Light"
inline constexpr int kdBackgroundThemeOfType(int themeType) { return (themeType & 4) ? 0 : 1; }
inline constexpr int kdItemThemeOfType(int themeType) { return (themeType & 1) ? 0 : 1; }

// Posted (object: the application instance) when a theme is set with refresh.
inline constexpr const char* kNSSystemColorsDidChangeNotification = "NSSystemColorsDidChangeNotification";

// One row of the part tables: part number and image names (the blue name only in item rows).
struct KdThemePartRow {
    int part;
    const char* name;       // background rows: the image; item rows: the red image
    const char* blueName;   // item rows: the blue image; background rows: null
};

// Background modes of drawRectForView.
enum KdViewMode : int {
    kKdViewModeTop = 0,
    kKdViewModeList = 1,
    kKdViewModeShadow = 2,
    kKdViewModeSettingBand = 4,
    kKdViewModeArrow = 8,
    kKdViewModePreview = 16,
    kKdViewModePreviewToolbar = 32,
};

class KdUI {
public:
    static constexpr int kPartCount = 213;
    static constexpr int kBackgroundPartCount = 186;
    static constexpr int kItemPartCount = 27;
    static constexpr float kDisabledFraction = 0.3f;

    // ---- Theme ---------------------------------------------------------------------------
    // Loads a background theme (0 dark, 1 light) or an item theme (0 red, 1 blue); with
    // refresh, posts kNSSystemColorsDidChangeNotification once. Setting both loads the
    // background first, since the item images take the background's "_white" suffix.
    static void setBackgroundTheme(int theme, bool refresh);
    static void setItemTheme(int theme, bool refresh);
    // Both themes of a stored theme type (5, 6, 9, 10), background first, with refresh.
    static void applyThemeType(int themeType);
    static void loadBackgroundTheme(int theme, const KdThemePartRow* table, int count);
    static void loadItemTheme(int theme, const KdThemePartRow* table, int count);
    static int backgroundTheme();
    static const KdThemePartRow* themeBackgroundParts();  // kBackgroundPartCount rows
    static const KdThemePartRow* themeItemParts();        // kItemPartCount rows

    // Where images come from. The lookup gets the final name (suffix applied) and answers a
    // null image when it has none. An empty function restores the default lookup. Takes effect
    // at the next theme load.
    using ImageLookup = std::function<QImage(const QString& name)>;
    static void setImageLookup(ImageLookup lookup);
    static QImage defaultImageLookup(const QString& name);
    // An image by name through the current lookup, for the views that ask by name rather than
    // by part; `themed` appends "_white" under the light background, as the parts do.
    static QImage imageNamed(const QString& name, bool themed = false);

    // ---- Colours and text shadows -----------------------------------------------------------
    static QColor controlTitleColor();
    // 4352 the control-title colour, 4608 the third colour, anything else the static colour.
    static QColor staticTextColor(unsigned kind);
    static KdTextShadow textShaowWithCalibratedWhite(float white, float alpha);
    // White under the light background theme, black under the dark one.
    static KdTextShadow textShaowWithAlpha(float alpha);

    // ---- Parts -------------------------------------------------------------------------------
    // The cached image of a part (null when empty or out of range).
    static QImage partImage(int part);
    // Size in points of an image (zero for a null image).
    static QSizeF imageSize(const QImage& image);
    // Up to three entries: 0 left, 1 middle, 2 right.
    static QMap<int, QImage> partsWithFlag(KdDrawFlags flags);
    // A new image of the crop's size (the whole image when the crop is empty) holding the crop
    // at opacity `fraction`. Crops are in y-up image coordinates (origin at the bottom left).
    static QImage partsImageWithImage(const QImage& image, const QRectF& cropFrame, float fraction);
    // The same image as a pattern brush, upright in y-up coordinates.
    static QBrush partsPatternWithImage(const QImage& image, const QRectF& cropFrame, float fraction);
    static QImage iconImageAtIndex(int index);  // parts 177-201 for 1-25, else null
    static QSizeF controlImageSizeWithKind(int kindInFlags);
    static QImage topPageOrbitImage();
    static QImage topUsbImage();
    static QImage successImage();
    static QImage errorImage();
    static QImage hudWindowTitleImage();
    static QImage imageWithAlertStyle(int style);
    static QImage prefsPluginIcon(bool small);

    // ---- Drawing of controls ---------------------------------------------------------------
    // The ends at their own size, each centred on the frame's height; the middle stretched
    // between them at the ends' height (a middle alone fills the frame). Every slice edge lies
    // on a whole device pixel, so the slices meet without seams at any pixel ratio.
    static void drawControlWithFrame(QPainter& painter, const QRectF& frame, KdDrawFlags flags);
    static void drawThreeSlices(QPainter& painter, const QRectF& frame, const QImage& left, const QImage& middle,
                                const QImage& right, qreal endFraction, qreal middleFraction);
    // Transparent corners of round or irregular buttons do not count as hits. The point and
    // frame are in the same coordinates (y-up).
    static bool hitTest(const QPointF& point, const QRectF& frame, KdDrawFlags flags);
    // Combo box body and button; callers pass 22 as button width, -1 takes the image's width.
    static void drawComboBoxWithFrame(QPainter& painter, const QRectF& frame, int buttonWidth,
                                      KdDrawFlags flags);

    // ---- Views and special controls ---------------------------------------------------------
    static void drawRectForView(QPainter& painter, const QRectF& frame, int mode);
    static QSizeF viewSizeForDraw(int mode);
    // HUD and alert background with an optional title centred in a 56-point band. `attrs`
    // null draws the title with default attributes.
    static void drawHUDContentView(QPainter& painter, const QRectF& rect, const QString& title,
                                   const KdTextAttributes* attrs);
    static QRectF imageRectForDirtyRect(const QRectF& dirty, const QRectF& slice);
    static QRectF hudViewSliceRect(int index);  // the nine source slices of part 86
    static QImage partsHUDMidImage(const QSizeF& size);
    // The 12-frame progress spinner over the HUD centre (empty when part 74 is missing);
    // frames last spinnerFrameDuration() seconds each.
    static QList<QImage> spinnerImage();
    static constexpr double spinnerFrameDuration() { return 0.1; }
    static void drawOpenMenuWithFrame(QPainter& painter, const QRectF& frame);
    static void drawComboBoxItemWithFrame(QPainter& painter, const QRectF& frame, KdDrawFlags flags);
    static void drawTableCellWithFrame(QPainter& painter, const QRectF& frame, KdDrawFlags flags);
    static void drawScrollerBackgroundWithFrame(QPainter& painter, const QRectF& frame, int fillType);
    static void drawScrollerWithFrame(QPainter& painter, const QRectF& frame, bool isHoriz,
                                      KdDrawFlags flags);
    // highlightedType -1 none, 0 up pressed, 1 down pressed.
    static void drawStepperWithFrame(QPainter& painter, const QRectF& frame, int highlightedType,
                                     KdDrawFlags flags);
    static QSizeF stepperBtnSizeForBounds();
    // `param`: tick-mark rectangles followed by the knob rectangle.
    static void drawSliderWithFrame(QPainter& painter, const QRectF& frame, const QList<QRectF>& param,
                                    KdDrawFlags flags);
    static QSizeF sliderKnobImageSize();
    static void drawToolbarButtonWithFrame(QPainter& painter, const QRectF& frame, KdDrawFlags flags);
    static void drawThumbnailButtonWithFrame(QPainter& painter, const QRectF& frame, KdDrawFlags flags);
    static void drawPreviewTopbarWithFrame(QPainter& painter, const QRectF& frame,
                                           const QRectF& selectorFrame, KdDrawFlags flags);
    // 2 the selector arrow, 1 the bar, 0 elsewhere.
    static int hitTest(const QPointF& point, const QRectF& previewTopbarFrame, const QRectF& selectorFrame);
    static void drawPreviewPageIconWithFrame(QPainter& painter, const QRectF& frame, KdDrawFlags flags,
                                             bool isDrawDelBtn);

    // ---- Image drawing used by the methods above, for other themed views ------------------
    // Draws `source` (y-up image coordinates; empty: whole image) of `image` into `dest`.
    // `imageFlipped` marks the image flipped, for y-down coordinates: the image's top row then
    // goes to dest's smaller y, otherwise to its larger y.
    static void drawImage(QPainter& painter, const QImage& image, const QRectF& dest,
                          const QRectF& source = {}, qreal opacity = 1.0, bool imageFlipped = false);
    static void drawImageAt(QPainter& painter, const QImage& image, const QPointF& origin,
                            qreal opacity = 1.0, bool imageFlipped = false);
    // Fills `rect` with a pattern of the image from the painter's brush origin.
    static void fillWithPattern(QPainter& painter, const QRectF& rect, const QImage& image);

    KdUI() = delete;
};
