// Themed drawing of views and special controls: tiled backgrounds, the nine-slice HUD panel,
// the pop-up menu panel, scrollers, stepper, slider, toolbar and top-bar buttons, the preview
// top bar, the thumbnail page and the progress spinner.
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "KdFlip.h"
#include "KdUI.h"
#include "KdUIState.h"

namespace {

// Part numbers index the table of theme images in KdUIState::state().parts. Code here either reads
// a slot directly or asks partImage(n) for the picture.
constexpr int kHUDPart = 86;
constexpr int kHUDTitlePart = 87;
constexpr int kMenuPart = 176;
constexpr int kSpinnerPart = 74;
// The spinner's frames are consecutive parts, 74 to 85, ending just before the HUD part 86.
// Raising this count would make the spinner draw HUD pictures as frames.
constexpr int kSpinnerFrames = 12;

// The HUD body's corner and edge sizes within part 86.
constexpr qreal kHUDLeft = 48, kHUDRight = 49, kHUDTop = 44, kHUDBottom = 53, kHUDEdge = 20;
// Title band: starts 24 points below the top, 56 points high.
constexpr qreal kHUDTitleTop = 24, kHUDTitleBand = 56;

// The menu image's centre point, whose colour fills menus and list rows.
const QRectF kMenuCentreCrop(20, 20, 1, 1);

QImage part(int n) { return KdUI::partImage(n); }
QSizeF sizeOf(const QImage& image) { return KdUI::imageSize(image); }

// Tiles `image` over rows x columns starting at `origin` (columns and rows as the formulas
// compute them, so that the covered area may overshoot the view).
void tile(QPainter& p, const QImage& image, int rows, int columns, qreal x0, qreal y0, qreal opacity = 1.0) {
    const QSizeF s = sizeOf(image);
    // Rows advance by the image's own height and, y being up, each row lies above the one before.
    // Nothing is clipped here, so any overshoot is left to the caller's clip or to later drawing.
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            KdUI::drawImageAt(p, image, QPointF(x0 + j * s.width(), y0 + i * s.height()), opacity);
}

// Only the frame's size is used. The tiles start at the painter's origin, so the painter has to be
// moved to the view's corner beforehand.
void drawTiled(QPainter& p, const QRectF& frame, const QImage& image, bool alignRight) {
    if (image.isNull()) return;
    const QSizeF s = sizeOf(image);
    // The row and column counts divide by these sizes, so an image without extent has to stop
    // here.
    if (s.width() <= 0 || s.height() <= 0) return;
    const qreal w = frame.width(), h = frame.height();
    // Truncating and adding one covers the remainder: a height of 100 with tiles of 30 gives 1 + 3
    // = 4 rows, or 120 points. An exact fit of 90 also gives 4, one row more than needed.
    const int rows = 1 + int(h / s.height());
    const int columns = int(w / s.width() + 1);
    // Right alignment shifts the start so that the first tile ends at the view's right edge: an
    // image 300 wide in a view of 200 starts at -100 and loses its left part, not its right.
    tile(p, image, rows, columns, alignRight ? -(s.width() - w) : 0, 0);
}

// Builds a band from three rows of tiles: part 9 at the bottom, part 8 repeated between, part 7 at
// the top. One missing image cancels the whole band, so it never appears half drawn.
void drawSettingBand(QPainter& p, const QRectF& frame) {
    const QImage T = part(7), M = part(8), B = part(9);
    if (T.isNull() || M.isNull() || B.isNull()) return;
    const QSizeF ts = sizeOf(T), ms = sizeOf(M), bs = sizeOf(B);
    const qreal x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    // The height left for the middle rows. It is zero or negative when the frame is no taller than
    // the two outer rows together, and the middle is then left out.
    const qreal midHeight = h - ts.height() - bs.height();
    // The middle rows may run past their space: with 50 points to fill and tiles of 15, four rows
    // cover 60. The extra 10 reach into the top row's area, which is why the top row is painted
    // last.
    if (midHeight > 0 && ms.width() > 0 && ms.height() > 0)
        tile(p, M, 1 + int(midHeight / ms.height()), int(w / ms.width() + 1), 0, bs.height());
    if (bs.width() > 0) {
        p.save();
        // Keeps the bottom row out of the uppermost 16 points of the frame, which matters when the
        // frame is low: at a height of 40 the row may paint only up to 24.
        p.setClipRect(QRectF(x, y, w, h - 16), Qt::IntersectClip);
        tile(p, B, 1, int(w / bs.width() + 1), 0, 0);
        p.restore();
    }
    if (ts.width() > 0) tile(p, T, 1, int(w / ts.width() + 1), 0, h - ts.height());
}

// Draws a bar with fixed ends, parts 67 and 69, and part 68 tiled between them. All three images
// are required, otherwise nothing is painted.
void drawPreviewToolbar(QPainter& p, const QRectF& frame) {
    const QImage L = part(67), M = part(68), R = part(69);
    if (L.isNull() || M.isNull() || R.isNull()) return;
    const QSizeF ls = sizeOf(L), ms = sizeOf(M), rs = sizeOf(R);
    const qreal x = frame.x(), y = frame.y(), w = frame.width();
    QPainterPath clip;
    clip.addRect(frame);
    QPainterPath ends;
    ends.addRect(QRectF(QPointF(x, y), ls));
    ends.addRect(QRectF(QPointF(w - rs.width(), y), rs));
    // The middle tiles run across the full width, so the areas of both ends are cut from the clip.
    // Without this the tiles would show through transparent pixels of the end pictures.
    clip = clip.subtracted(ends);
    if (ms.width() > 0) {
        p.save();
        p.setClipPath(clip, Qt::IntersectClip);
        tile(p, M, 1, int(w / ms.width() + 1), 0, 0);
        // Lifts the clip again, as the ends drawn next lie exactly in the areas it excludes.
        p.restore();
    }
    KdUI::drawImageAt(p, L, QPointF(x, y));
    KdUI::drawImageAt(p, R, QPointF(w - rs.width(), y));
}

void fillPattern(QPainter& p, const QRectF& rect, const QImage& image, const QPointF& phase) {
    p.save();
    // The brush origin decides where a texture starts repeating. It is painter state, so the save
    // and restore around it keep the phase from leaking into later fills.
    p.setBrushOrigin(phase);
    KdUI::fillWithPattern(p, rect, image);
    p.restore();
}

}  // namespace

// ---- HUD slices --------------------------------------------------------------------------------

void KdUIState::setupHUDRects() {
    // Cuts the HUD image into nine source rectangles, which hudViewSliceRect hands out by index.
    // This has to run after part 86 is in the table; with a null image the slices and their valid
    // flag stay as they were.
    auto& s = state();
    const QImage hud = s.parts[kHUDPart].image;
    if (hud.isNull()) return;
    const QSizeF size = KdUI::imageSize(hud);
    const qreal W = size.width(), H = size.height();
    // Indexes run left to right, from the top row (0 to 2) through the middle (3 to 5) to the
    // bottom (6 to 8), with y up. Right and top slices are measured from the image's far edges. At
    // 117 by 117 points the slices meet exactly: 48 + 20 + 49 across and 53 + 20 + 44 upwards.
    s.hudSlices = {
        QRectF(0, H - kHUDTop, kHUDLeft, kHUDTop),
        QRectF(kHUDLeft, H - kHUDTop, kHUDEdge, kHUDTop),
        QRectF(W - kHUDRight, H - kHUDTop, kHUDRight, kHUDTop),
        QRectF(0, kHUDBottom, kHUDLeft, kHUDEdge),
        QRectF(kHUDLeft, kHUDBottom, kHUDEdge, kHUDEdge),
        QRectF(W - kHUDRight, kHUDBottom, kHUDRight, kHUDEdge),
        QRectF(0, 0, kHUDLeft, kHUDBottom),
        QRectF(kHUDLeft, 0, kHUDEdge, kHUDBottom),
        QRectF(W - kHUDRight, 0, kHUDRight, kHUDBottom),
    };
    s.hudSlicesValid = true;
}

QRectF KdUI::hudViewSliceRect(int index) {
    auto& s = KdUIState::state();
    // An index outside 0 to 8, or a call before setupHUDRects has succeeded, answers an empty
    // rectangle instead of reading unset slices.
    if (index < 0 || index >= 9 || !s.hudSlicesValid) return {};
    return s.hudSlices[size_t(index)];
}

// ---- View backgrounds --------------------------------------------------------------------------

void KdUI::drawRectForView(QPainter& painter, const QRectF& frame, int mode) {
    // The save and restore pair encloses every mode, so helpers may change the painter freely. A
    // mode not listed paints nothing, and only the shadow mode is aligned to the right.
    painter.save();
    switch (mode) {
    case kKdViewModeTop: drawTiled(painter, frame, partImage(3), false); break;
    case kKdViewModeList: drawTiled(painter, frame, partImage(5), false); break;
    case kKdViewModeShadow: drawTiled(painter, frame, partImage(6), true); break;
    case kKdViewModeSettingBand: drawSettingBand(painter, frame); break;
    case kKdViewModeArrow: drawTiled(painter, frame, partImage(10), false); break;
    case kKdViewModePreview: drawTiled(painter, frame, partImage(4), false); break;
    case kKdViewModePreviewToolbar: drawPreviewToolbar(painter, frame); break;
    default: break;
    }
    painter.restore();
}

QSizeF KdUI::viewSizeForDraw(int mode) {
    // Only the arrow has a size of its own, that of its picture. The other modes fill whatever
    // frame they are given and answer 0 by 0.
    if (mode == kKdViewModeArrow) return imageSize(partImage(10));
    return QSizeF(0, 0);
}

// ---- HUD panel ---------------------------------------------------------------------------------

QRectF KdUI::imageRectForDirtyRect(const QRectF& dirty, const QRectF& slice) {
    // Widens the visible part of a slice by a margin on both sides, then limits it to the slice.
    // If the dirty area covers the slice, the margins are 0 and the slice comes back whole.
    const QRectF I = dirty.intersected(slice);
    // The remainder of the slice's origin over the visible part's origin; an origin of 0 leaves
    // nothing over.
    auto remainder = [](qreal a, qreal b) { return b != 0 ? a - std::trunc(a / b) * b : 0.0; };
    // The visible part never starts left of the slice, so for a positive origin the margin is 0 or
    // the origin itself. A slice at x 48, 200 wide, visible from 60 for 100 points, has a margin
    // of 48 and yields x = max(48, 12) = 48 and width = min(200, 196) = 196.
    const qreal mx = remainder(slice.x(), I.x());
    const qreal my = remainder(slice.y(), I.y());
    return QRectF(std::max(slice.x(), I.x() - mx), std::max(slice.y(), I.y() - my),
                  std::min(slice.width(), 2 * mx + I.width()), std::min(slice.height(), 2 * my + I.height()));
}

void KdUI::drawHUDContentView(QPainter& painter, const QRectF& rect, const QString& title,
                              const KdTextAttributes* attrs) {
    const QImage hud = partImage(kHUDPart);
    if (hud.isNull()) return;
    painter.save();
    const qreal x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    // Corners keep their size and the rest stretches: a panel 297 wide has a middle of 200. Below
    // 97 points in either direction the middle turns negative, and the loop skips the pieces that
    // depend on it.
    const qreal midW = w - (kHUDLeft + kHUDRight), midH = h - (kHUDTop + kHUDBottom);
    struct Piece {
        int slice;
        QRectF dest;
        bool stretched;
    };
    // Each entry pairs a slice index with its place in the panel, measured from 0,0 with y up, so
    // the slice numbers must match the order set in setupHUDRects.
    const Piece pieces[] = {
        {0, QRectF(0, h - kHUDTop, kHUDLeft, kHUDTop), false},
        {2, QRectF(w - kHUDRight, h - kHUDTop, kHUDRight, kHUDTop), false},
        {6, QRectF(0, 0, kHUDLeft, kHUDBottom), false},
        {8, QRectF(w - kHUDRight, 0, kHUDRight, kHUDBottom), false},
        {1, QRectF(kHUDLeft, h - kHUDTop, midW, kHUDTop), true},
        {7, QRectF(kHUDLeft, 0, midW, kHUDBottom), true},
        {3, QRectF(0, kHUDBottom, kHUDLeft, midH), true},
        {5, QRectF(w - kHUDRight, kHUDBottom, kHUDRight, midH), true},
        {4, QRectF(kHUDLeft, kHUDBottom, midW, midH), true},
    };
    for (const Piece& piece : pieces) {
        if (piece.dest.width() <= 0 || piece.dest.height() <= 0 || !piece.dest.intersects(rect)) continue;
        // rect serves both as the panel and as the dirty area. With its origin at 0,0 every
        // stretched piece lies inside it and keeps its full size.
        const QRectF dest = piece.stretched ? imageRectForDirtyRect(rect, piece.dest) : piece.dest;
        drawImage(painter, hud, dest, hudViewSliceRect(piece.slice));
    }
    if (!title.isEmpty()) {
        const QImage band = partImage(kHUDTitlePart);
        const QSizeF bs = imageSize(band);
        painter.save();
        // For a panel at 0,0 the title band may paint only from 28 points off the left edge to 29
        // off the right, and from 24 above the bottom to 33 below the top, which keeps it off the
        // panel's border.
        painter.setClipRect(QRectF(x + 28, y + 24, w - 57, h - 57), Qt::IntersectClip);
        drawImageAt(painter, band, QPointF(int((w - bs.width()) * 0.5), h - (bs.height() + kHUDTitleTop)));
        painter.restore();
        const KdTextAttributes a = attrs ? *attrs : KdTextAttributes{};
        const QSizeF ts = KdTextStyle::sizeOfString(title, a);
        // Centres the text in the 56-point title band. Text 16 high gets int(40 * 0.5) = 20 below
        // the band's top, so it starts at h - 60 and ends at h - 44, around the band's middle at h
        // - 52.
        const QPointF at(int((w - ts.width()) * 0.5),
                         h - (kHUDTitleTop + ts.height() + int((kHUDTitleBand - ts.height()) * 0.5)));
        // The point above already holds the centred position, so the text itself is set to left
        // alignment. This is done on a copy, and the caller's attributes stay unchanged.
        KdTextAttributes leftAligned = a;
        leftAligned.alignment = Qt::AlignLeft;
        KdTextStyle::drawStringAtPoint(painter, title, at, leftAligned, true);
    }
    painter.restore();
}

// Renders the HUD's centre slice, stretched to the given size in points, at one pixel per point
// with fractions rounded up. An empty size answers a null image; a theme without the HUD part
// answers a transparent one.
QImage KdUI::partsHUDMidImage(const QSizeF& size) {
    if (size.width() <= 0 || size.height() <= 0) return {};
    QImage out(QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const QImage hud = partImage(kHUDPart);
    if (!hud.isNull()) {
        QPainter p(&out);
        KdFlip::beginUnflipped(p, out.height());
        drawImage(p, hud, QRectF(QPointF(0, 0), size), hudViewSliceRect(4));
    }
    return out;
}

QList<QImage> KdUI::spinnerImage() {
    auto& s = KdUIState::state();
    auto& slot = s.parts[kSpinnerPart];
    if (slot.image.isNull()) return {};
    // More than one representation means the frames were composed by an earlier call and can be
    // returned as they are. The first call pays for the drawing.
    if (slot.representations.size() <= 1) {
        const QImage first = slot.image;
        const QSizeF size = imageSize(first);
        // The HUD's centre is baked in beneath every frame. It comes from slice 4, so
        // setupHUDRects has to have run before the first composition.
        const QImage background = partsHUDMidImage(size);
        QList<QImage> frames;
        for (int i = 0; i < kSpinnerFrames; ++i) {
            QImage frame(first.size(), QImage::Format_ARGB32_Premultiplied);
            frame.setDevicePixelRatio(first.devicePixelRatio());
            frame.fill(Qt::transparent);
            QPainter p(&frame);
            // The frame already carries the first picture's pixel ratio, so the painter works in
            // points and the flip needs the height in points, not in pixels.
            KdFlip::beginUnflipped(p, size.height());
            drawImageAt(p, background, QPointF(0, 0));
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            drawImageAt(p, i == 0 ? first : partImage(kSpinnerPart + i), QPointF(0, 0));
            // The painter is closed before the frame goes into the list, so that the list shares
            // finished pixels instead of copying an image still being painted.
            p.end();
            frames.append(frame);
        }
        slot.representations = frames;
        // From here on the slot's image is frame 0 with the HUD background included, no longer the
        // bare picture that was read at the start.
        slot.image = frames.first();
    }
    return slot.representations;
}

// ---- Menus and lists ---------------------------------------------------------------------------

void KdUI::drawOpenMenuWithFrame(QPainter& painter, const QRectF& frame) {
    // Draws the panel from one image: four corners of 10 points, four edges and the centre. The
    // pieces fit together for frames of at least 20 points each way; at 200 by 100 the centre
    // measures 180 by 80.
    const QImage menu = partImage(kMenuPart);
    if (menu.isNull()) return;
    painter.save();
    const QSizeF ms = imageSize(menu);
    const qreal W = ms.width(), H = ms.height();
    const qreal x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    constexpr qreal c = 10;
    drawImage(painter, menu, QRectF(x, y, c, c), QRectF(0, 0, c, c));
    drawImage(painter, menu, QRectF(x + w - c, y, c, c), QRectF(W - c, 0, c, c));
    drawImage(painter, menu, QRectF(x + w - c, y + h - c, c, c), QRectF(W - c, H - c, c, c));
    drawImage(painter, menu, QRectF(x, y + h - c, c, c), QRectF(0, H - c, c, c));
    // An edge is a strip one point thick, taken 20 points into the image and repeated along its
    // side. The pattern starts at the destination's own corner, otherwise the border's shading
    // would be shifted across the 10-point depth.
    auto edge = [&](const QRectF& crop, const QRectF& dest) {
        fillPattern(painter, dest, partsImageWithImage(menu, crop, 1.0f), dest.topLeft());
    };
    edge(QRectF(20, 0, 1, c), QRectF(x + c, y, w - 2 * c, c));
    edge(QRectF(20, H - c, 1, c), QRectF(x + c, y + h - c, w - 2 * c, c));
    edge(QRectF(0, 20, c, 1), QRectF(x, y + c, c, h - 2 * c));
    edge(QRectF(W - c, 20, c, 1), QRectF(x + w - c, y + c, c, h - 2 * c));
    edge(kMenuCentreCrop, QRectF(x + c, y + c, w - 2 * c, h - 2 * c));
    painter.restore();
}

void KdUI::drawComboBoxItemWithFrame(QPainter& painter, const QRectF& frame, KdDrawFlags flags) {
    painter.save();
    // The row is first filled with the menu's centre colour, so it blends with the open menu; the
    // selection goes on top of that fill.
    fillWithPattern(painter, frame, partsImageWithImage(partImage(kMenuPart), kMenuCentreCrop, 1.0f));
    if (flags & kKdDrawSelected) drawControlWithFrame(painter, frame, flags);
    painter.restore();
}

void KdUI::drawTableCellWithFrame(QPainter& painter, const QRectF& frame, KdDrawFlags flags) {
    // An unselected row paints nothing, so the list's own background stays visible.
    if (!(flags & kKdDrawSelected)) return;
    const QImage image = partImage((flags & kKdDrawFocus) ? 2 : 1);
    const QSizeF s = imageSize(image);
    if (image.isNull() || s.width() <= 0) return;
    painter.save();
    // Tiles run from one before the frame to past its end: a width of 100 with tiles of 30 gives a
    // count of 5, so i goes from -1 to 4 and covers -30 to 150. No clip is set here, so the
    // overshoot depends on the painter's clip.
    const int count = int(frame.width() / s.width() + 2);
    for (int i = -1; i < count; ++i)
        drawImageAt(painter, image, QPointF(frame.x() + i * s.width(), frame.y()), 1.0, true);
    painter.restore();
}

// ---- Scrollers ---------------------------------------------------------------------------------

void KdUI::drawScrollerBackgroundWithFrame(QPainter& painter, const QRectF& frame, int fillType) {
    QImage image;
    // Types 1 and 2 take the same parts as the top and preview view backgrounds, and type 3 the
    // menu's fill, so the scroller matches the surface beside it. Other types leave before the
    // painter is saved.
    switch (fillType) {
    case 1: image = partImage(3); break;
    case 2: image = partImage(4); break;
    case 3: image = partsImageWithImage(partImage(kMenuPart), kMenuCentreCrop, 1.0f); break;
    default: return;
    }
    painter.save();
    fillWithPattern(painter, frame, image);
    painter.restore();
}

// Draws the knob from two fixed end caps and a middle stretched between them. The flags are
// ignored, so it looks the same in every state.
void KdUI::drawScrollerWithFrame(QPainter& painter, const QRectF& frame, bool isHoriz, KdDrawFlags) {
    const QImage first = partImage(isHoriz ? 14 : 11);
    const QImage middle = partImage(isHoriz ? 15 : 12);
    const QImage last = partImage(isHoriz ? 16 : 13);
    const QSizeF fs = imageSize(first), ms = imageSize(middle), ls = imageSize(last);
    const qreal x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    painter.save();
    if (isHoriz) {
        // Centres the knob across the bar, cut to a whole point: a height of 15 and a cap of 8
        // give 3. The first cap sets this position for all three pieces, so they need the same
        // thickness.
        const qreal yy = y + int(h * 0.5 - fs.height() * 0.5);
        drawImage(painter, middle, QRectF(x + fs.width(), yy, w - fs.width() - ls.width(), ms.height()), {}, 1.0, true);
        drawImageAt(painter, first, QPointF(x, yy), 1.0, true);
        drawImageAt(painter, last, QPointF(x + w - ls.width(), yy), 1.0, true);
    } else {
        const qreal xx = x + int(w * 0.5 - fs.width() * 0.5);
        drawImage(painter, middle, QRectF(xx, y + fs.height(), ms.width(), h - fs.height() - ls.height()), {}, 1.0, true);
        drawImageAt(painter, first, QPointF(xx, y), 1.0, true);
        drawImageAt(painter, last, QPointF(xx, y + h - ls.height()), 1.0, true);
    }
    painter.restore();
}

// ---- Stepper and slider ------------------------------------------------------------------------

void KdUI::drawStepperWithFrame(QPainter& painter, const QRectF& frame, int highlightedType, KdDrawFlags flags) {
    // highlightedType is -1 for neither half, 0 for the upper and 1 for the lower. The odd part
    // numbers are the focused versions of the even ones before them.
    const bool focus = flags & kKdDrawFocus;
    const int upNormal = focus ? 89 : 88, downNormal = focus ? 93 : 92;
    int up = -1, down = -1;
    qreal fraction = 1.0;
    switch (highlightedType) {
    case -1:
        // The disabled look is considered only when neither half is highlighted. It uses the
        // unfocused pictures, even with the focus flag set, and draws them at reduced strength.
        if (flags & kKdDrawDisabled) {
            up = 88;
            down = 92;
            fraction = kDisabledFraction;
        } else {
            up = upNormal;
            down = downNormal;
        }
        break;
    case 0: up = focus ? 91 : 90; down = downNormal; break;
    case 1: up = upNormal; down = focus ? 95 : 94; break;
    default: return;
    }
    painter.save();
    // The lower half sits at the frame's origin and the upper half starts at the height of part
    // 88. The two meet without a gap or overlap only if both halves are equally high.
    const qreal hb = imageSize(partImage(88)).height();
    drawImageAt(painter, partImage(down), frame.topLeft(), fraction);
    drawImageAt(painter, partImage(up), QPointF(frame.x(), frame.y() + hb), fraction);
    painter.restore();
}

QSizeF KdUI::stepperBtnSizeForBounds() {
    const QSizeF up = imageSize(partImage(88)), down = imageSize(partImage(92));
    return QSizeF(up.width(), up.height() + down.height());
}

void KdUI::drawSliderWithFrame(QPainter& painter, const QRectF& frame, const QList<QRectF>& param,
                               KdDrawFlags flags) {
    const bool flipped = flags & kKdDrawFlipped;
    const QImage top = partImage(96), tick = partImage(97), track = partImage(98), bottom = partImage(99);
    const QImage knob = partImage(100), knobFocus = partImage(101);
    const QSizeF ts = imageSize(tick);
    const qreal x = frame.x(), y = frame.y(), h = frame.height();
    painter.save();
    QPainterPath clip;
    clip.addRect(frame);
    // All entries but the last are tick positions; the last one belongs to the knob. A list with a
    // single entry therefore has no ticks.
    for (qsizetype i = 0; i + 1 < param.size(); ++i) {
        const QRectF& t = param[i];
        const QRectF r(x, int(t.y() + t.height() * 0.5 - ts.height() * 0.5), ts.width(), ts.height());
        drawImage(painter, tick, r, {}, 1.0, flipped);
        QPainterPath cut;
        cut.addRect(r);
        // Each tick's area is taken out of the clip, so the track drawn afterwards does not paint
        // over the ticks.
        clip = clip.subtracted(cut);
    }
    painter.save();
    painter.setClipPath(clip, Qt::IntersectClip);
    // The track leaves 5 points free at each end: for a height of 100 it covers 5 to 95. The end
    // pieces reach beyond the frame, and the clip removes what lies outside.
    drawImage(painter, track, QRectF(x, y + 5, imageSize(track).width(), h - 10), {}, 1.0, flipped);
    drawImageAt(painter, bottom, QPointF(x, y + h - 5), 1.0, flipped);
    drawImageAt(painter, top, QPointF(x, y - 6), 1.0, flipped);
    // Drops the track's clip before the knob is drawn, otherwise the knob would have holes where
    // it crosses a tick.
    painter.restore();
    if (!knob.isNull() && !knobFocus.isNull()) {
        // An empty list gives a zero rectangle, and the knob is then centred on y = 0.
        const QRectF k = param.isEmpty() ? QRectF() : param.last();
        const QImage& image = (flags & kKdDrawFocus) ? knobFocus : knob;
        const QSizeF ks = imageSize(image);
        drawImageAt(painter, image, QPointF(8, int(k.y() + k.height() * 0.5 - ks.height() * 0.5)), 1.0, flipped);
    }
    painter.restore();
}

QSizeF KdUI::sliderKnobImageSize() { return imageSize(partImage(100)); }

// ---- Toolbar, top bar and thumbnails ----------------------------------------------------------

void KdUI::drawToolbarButtonWithFrame(QPainter& painter, const QRectF& frame, KdDrawFlags flags) {
    // value(0) answers a null image when the list is empty, so flags without a matching part draw
    // nothing.
    const QImage image = partsWithFlag(flags).value(0);
    if (image.isNull()) return;
    const QSizeF s = imageSize(image);
    painter.save();
    // Centred across and placed against the frame's full height, in whole points: an image of 24
    // by 20 in a frame of 40 by 32 goes to 8,12.
    drawImageAt(painter, image, QPointF(int((frame.width() - s.width()) * 0.5), int(frame.height() - s.height())),
                (flags & kKdDrawDisabled) ? kDisabledFraction : 1.0, flags & kKdDrawFlipped);
    painter.restore();
}

void KdUI::drawThumbnailButtonWithFrame(QPainter& painter, const QRectF& frame, KdDrawFlags flags) {
    const auto parts = partsWithFlag(flags);
    const QImage first = parts.value(0);
    // Takes the rightmost part of the picture, as wide as the frame. The offset comes from slot 0
    // and is used for slot 2 as well, so both pictures should be equally wide.
    const qreal sx = first.isNull() ? frame.x() : imageSize(first).width() - frame.width();
    const qreal fraction = (flags & kKdDrawDisabled) ? kDisabledFraction : 1.0;
    painter.save();
    for (int slot : {0, 2}) {
        const QImage image = parts.value(slot);
        if (image.isNull()) continue;
        // The crop stops 7 points short of the picture's top: from a picture of 120 by 60, a frame
        // of 100 by 40 takes the area from 20,13 to 120,53.
        const QRectF source(sx, imageSize(image).height() - (frame.height() + 7), frame.width(), frame.height());
        drawImage(painter, image, frame, source, fraction, flags & kKdDrawFlipped);
    }
    painter.restore();
}

namespace {

// Drawing and hit testing both take the arrow's place from here, so a click lands where the arrow
// is seen. It is rounded up to a whole point: a centre of 140.5 and an arrow 20 wide give 131.
qreal selectorArrowX(const QRectF& selector, const QImage& arrow) {
    return std::ceil(selector.x() + selector.width() * 0.5 - KdUI::imageSize(arrow).width() * 0.5);
}

// The rows of a top-bar part that carry paint, y-up in points: the part's band. The parts are
// drawn for a bar of their own height; the bar that holds the thumbnails is taller.
QRectF paintedBand(const QImage& image) {
    const QSizeF size = KdUI::imageSize(image);
    int top = -1, bottom = -1;
    for (int row = 0; row < image.height(); ++row) {
        bool painted = false;
        for (int col = 0; col < image.width() && !painted; ++col) painted = qAlpha(image.pixel(col, row)) > 0;
        if (!painted) continue;
        if (top < 0) top = row;
        bottom = row;
    }
    if (top < 0) return {};
    const qreal dpr = image.devicePixelRatio();
    // Pixel rows count from the top, the result from the bottom. With 50 rows at ratio 2 and paint
    // in rows 10 to 39, the band starts at (50 - 1 - 39) / 2 = 5 and is 30 / 2 = 15 high.
    return QRectF(0, (image.height() - 1 - bottom) / dpr, size.width(), (bottom - top + 1) / dpr);
}

// A part's band stretched over the bar's whole height between x and x + width: every column
// of a piece then shows the same colours from the bar's bottom to its top, whatever its height,
// so the ends and the middles of the bar and the selector meet without stripes or steps.
// Ends keep their width; a middle piece's first column stretches across its run.
void drawBandOverHeight(QPainter& painter, const QImage& image, qreal x, qreal width, const QRectF& bar,
                        bool middle = false) {
    // Callers pass the distance between two pieces as the width, and it can be zero or negative
    // when the selector touches an end of the bar. Such a piece is simply left out.
    if (image.isNull() || width <= 0) return;
    const QRectF band = paintedBand(image);
    if (band.isEmpty()) return;
    // One pixel column is half a point at ratio 2. Stretching a single column keeps the run even,
    // with no pattern repeating along it.
    const qreal sourceWidth = middle ? 1 / image.devicePixelRatio() : std::min(band.width(), width);
    KdUI::drawImage(painter, image, QRectF(x, bar.y(), width, bar.height()),
                    QRectF(0, band.y(), sourceWidth, band.height()));
}

}  // namespace

void KdUI::drawPreviewTopbarWithFrame(QPainter& painter, const QRectF& F, const QRectF& S, KdDrawFlags flags) {
    const QImage A = partImage(31);
    const QSizeF as = imageSize(A);
    // The arrow is placed by the width of part 31 even when part 32 or 33 is drawn, which keeps it
    // in step with hitTest.
    const qreal ax = selectorArrowX(S, A);
    const QImage selLeft = partImage(34), selMid = partImage(35), selRight = partImage(36);
    const QImage barLeft = partImage(22), barMid = partImage(26), barRight = partImage(27);
    const QSizeF sl = imageSize(selLeft), sr = imageSize(selRight), bl = imageSize(barLeft), br = imageSize(barRight);
    painter.save();
    const qreal selRightX = S.x() + S.width() - sr.width();
    drawBandOverHeight(painter, selLeft, S.x(), sl.width(), F);
    drawBandOverHeight(painter, selRight, selRightX, sr.width(), F);
    drawBandOverHeight(painter, selMid, S.x() + sl.width(), selRightX - (S.x() + sl.width()), F, true);

    const qreal barRightX = F.x() + F.width() - br.width();
    drawBandOverHeight(painter, barLeft, F.x(), bl.width(), F);
    drawBandOverHeight(painter, barRight, barRightX, br.width(), F);
    // The bar's middle is drawn in two runs, one on each side of the selector, so that it never
    // covers the selector.
    drawBandOverHeight(painter, barMid, F.x() + bl.width(), S.x() - (F.x() + bl.width()), F, true);
    drawBandOverHeight(painter, barMid, S.x() + S.width(), barRightX - (S.x() + S.width()), F, true);

    // Selection takes precedence over focus when both flags are set.
    const int arrowPart = (flags & kKdDrawSelected) ? 33 : (flags & kKdDrawFocus) ? 32 : 31;
    drawImageAt(painter, partImage(arrowPart), QPointF(ax, F.y()));

    // Above its lowest 28 points the arrow's column shows the selector again.
    painter.setClipRect(QRectF(ax, F.y() + 28, as.width(), F.height() - 28), Qt::IntersectClip);
    // This call paints the whole height of the bar, and only the clip just set protects the
    // arrow's lower 28 points. It therefore has to come after the arrow.
    drawBandOverHeight(painter, selMid, ax, as.width(), F, true);
    painter.restore();
}

// Answers 2 for the arrow, 1 for the bar and 0 for neither. The arrow is tested first because it
// overlaps the bar's area.
int KdUI::hitTest(const QPointF& point, const QRectF& F, const QRectF& S) {
    const QImage A = partImage(31);
    const QSizeF as = imageSize(A);
    const qreal ax = selectorArrowX(S, A);
    if (!A.isNull() && QRectF(ax, F.y(), as.width(), 28).contains(point)) {
        const qreal dpr = A.devicePixelRatio();
        const int col = int(std::floor((point.x() - ax) * dpr));
        // Turns the upward y into an image row counted from the top: with 56 rows, a point on the
        // bar's lower edge falls in row 55.
        const int row = A.height() - 1 - int(std::floor((point.y() - F.y()) * dpr));
        // Points on the rectangle's far edges can give an index just outside the image, hence the
        // range checks. An alpha of 51 or more out of 255 counts as the arrow; a fainter pixel
        // falls through to the bar test.
        if (col >= 0 && row >= 0 && col < A.width() && row < A.height() && qAlpha(A.pixel(col, row)) / 255.0 >= 0.2)
            return 2;
    }
    // The lowest 18 points are not part of the bar for clicks. In a bar starting at 0, a point at
    // y = 10 counts only if it hits the arrow.
    if (QRectF(F.x(), F.y() + 18, F.width(), F.height() - 18).contains(point)) return 1;
    return 0;
}

void KdUI::drawPreviewPageIconWithFrame(QPainter& painter, const QRectF& frame, KdDrawFlags flags, bool isDrawDelBtn) {
    painter.save();
    // The layers go from back to front: the page, part 21 over it, and the optional button last.
    // The button's place, 6,4, is measured from the painter's origin and does not follow the
    // frame.
    drawImageAt(painter, partImage((flags & kKdDrawItem) ? 20 : 17), frame.topLeft());
    drawImageAt(painter, partImage(21), frame.topLeft());
    if (isDrawDelBtn) drawImageAt(painter, partImage((flags & kKdDrawSelected) ? 19 : 18), QPointF(6, 4));
    painter.restore();
}
