// Built-in theme art. Each image is drawn the first time its name is asked for and kept; the
// sizes chosen here decide the layout that the engine derives from image sizes.
#include "KdThemeArt.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <cmath>

namespace {

// What an image name says about state and colour, turned into ready colours for the drawing
// functions. The tool bar branch of draw() fills it by position, so the order of the fields
// matters.
struct Look {
    bool light = false;
    bool focus = false;
    bool selected = false;
    QColor accent;      // item colour when the name carries one
    QColor face;        // control face
    QColor edge;        // control outline
    QColor glyph;       // icon strokes
};

// Reads states and colours by substring, wherever they stand in the name. Red wins over blue, and
// an item colour replaces the face completely, including a black one.
Look lookOf(const QString& name, bool light) {
    Look l;
    l.light = light;
    l.focus = name.contains(QLatin1String("focus"));
    l.selected = name.contains(QLatin1String("selected"));
    if (name.contains(QLatin1String("red"))) l.accent = QColor(0xc8, 0x3a, 0x32);
    else if (name.contains(QLatin1String("blue"))) l.accent = QColor(0x2f, 0x7a, 0xd8);
    const bool black = name.contains(QLatin1String("black"));
    if (light) {
        l.face = black ? QColor(0xb8, 0xb8, 0xba) : QColor(0xf6, 0xf6, 0xf6);
        l.edge = QColor(0x8a, 0x8a, 0x8c);
        l.glyph = QColor(0x3c, 0x3c, 0x3e);
    } else {
        l.face = black ? QColor(0x1c, 0x1c, 0x1e) : QColor(0x5a, 0x5a, 0x5e);
        l.edge = QColor(0x12, 0x12, 0x14);
        l.glyph = QColor(0xe6, 0xe6, 0xe6);
    }
    // Selection darkens only a face without an item colour. Branches that need a pressed look on a
    // coloured item have to darken it themselves. The focus colour is set last so that it
    // overrides the theme's normal outline.
    if (l.selected && !l.accent.isValid()) l.face = light ? l.face.darker(115) : l.face.darker(140);
    if (l.accent.isValid()) l.face = l.accent;
    if (l.focus) l.edge = light ? QColor(0x4a, 0x90, 0xe2) : QColor(0x9c, 0xc8, 0xff);
    return l;
}

QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything translucent is
    // painted on it.
    image.fill(Qt::transparent);
    return image;
}

QImage solid(int w, int h, const QColor& c) {
    QImage image = canvas(w, h);
    image.fill(c);
    return image;
}

// One slice of a rounded control drawn whole and cut: part 0 left end, 1 middle, 2 right end.
QImage controlSlice(int piece, int endWidth, int midWidth, int h, const Look& l, qreal radius, int rightWidth = -1) {
    // A negative right width means both ends are equal. Cutting all slices from the same whole
    // drawing makes outline and gradient meet when they are set side by side. With ends 6 and 24,
    // middle 4, the whole is 34 wide: the left slice is x 0 to 5, the middle 6 to 9, the right 10
    // to 33.
    if (rightWidth < 0) rightWidth = endWidth;
    const int total = endWidth + midWidth + rightWidth;
    QImage whole = canvas(total, h);
    {
        // The inner scope ends the painter before pixels are copied out of the image.
        QPainter p(&whole);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, l.face.lighter(l.light ? 103 : 118));
        g.setColorAt(1, l.face.darker(l.light ? 106 : 112));
        p.setBrush(g);
        p.setPen(QPen(l.edge, l.focus ? 1.5 : 1.0));
        // The half-pixel offsets centre a one-wide outline on whole pixels, which keeps straight
        // edges sharp. At height 22 the outline lies on rows 1 and 20, leaving one transparent row
        // above and below.
        p.drawRoundedRect(QRectF(0.5, 1.5, total - 1, h - 3), radius, radius);
    }
    const int x = piece == 0 ? 0 : piece == 1 ? endWidth : endWidth + midWidth;
    const int w = piece == 1 ? midWidth : piece == 0 ? endWidth : rightWidth;
    return whole.copy(x, 0, w, h);
}

// Names with neither side in them count as the middle piece, so a misspelt end would silently give
// a middle.
int pieceOf(const QString& name) {
    if (name.contains(QLatin1String("left"))) return 0;
    if (name.contains(QLatin1String("right"))) return 2;
    return 1;
}

// Picks a simple line drawing by the first matching part of the name, so the order of the tests
// decides for names that match several. Unmatched names get a circle. The shape reaches 0.3 of the
// width to each side of the centre: 7.2 in a 24-wide icon.
void drawGlyph(QPainter& p, const QString& name, const QRectF& r, const QColor& c) {
    p.setRenderHint(QPainter::Antialiasing);
    // The line grows with the icon but stays readable when small: 4 wide at 48, 2 at 24, and 1.5
    // at 16, where a twelfth would be only 1.33.
    QPen pen(c, std::max(1.5, r.width() / 12));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF m = r.center();
    const qreal s = r.width() * 0.3;
    auto has = [&](const char* k) { return name.contains(QLatin1String(k)); };
    if (has("zoom_in") || has("_add")) {
        p.drawLine(QPointF(m.x() - s, m.y()), QPointF(m.x() + s, m.y()));
        p.drawLine(QPointF(m.x(), m.y() - s), QPointF(m.x(), m.y() + s));
    } else if (has("zoom_out")) {
        p.drawLine(QPointF(m.x() - s, m.y()), QPointF(m.x() + s, m.y()));
    } else if (has("fit_screen")) {
        p.drawRect(QRectF(m.x() - s, m.y() - s * 0.8, 2 * s, 1.6 * s));
    } else if (has("rotate")) {
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // arc starts at the top; a positive span runs anticlockwise for names with -90, a negative
        // one clockwise for the others. Half turns get the longer arc.
        const int span = has("180") ? 300 : 250;
        p.drawArc(QRectF(m.x() - s, m.y() - s, 2 * s, 2 * s), 90 * 16, (has("-90") ? span : -span) * 16);
    } else if (has("cancel") || has("error") || has("no_button")) {
        p.drawLine(m + QPointF(-s, -s), m + QPointF(s, s));
        p.drawLine(m + QPointF(-s, s), m + QPointF(s, -s));
    } else if (has("continue") || has("open_by_app")) {
        p.drawLine(m + QPointF(-s * 0.5, -s), m + QPointF(s * 0.5, 0));
        p.drawLine(m + QPointF(s * 0.5, 0), m + QPointF(-s * 0.5, s));
    } else if (has("back")) {
        p.drawLine(m + QPointF(s * 0.5, -s), m + QPointF(-s * 0.5, 0));
        p.drawLine(m + QPointF(-s * 0.5, 0), m + QPointF(s * 0.5, s));
    } else if (has("save") || has("open_menu")) {
        p.drawLine(m + QPointF(-s, -s * 0.3), m + QPointF(0, s * 0.6));
        p.drawLine(m + QPointF(0, s * 0.6), m + QPointF(s, -s * 0.3));
    } else if (has("email") || has("attach")) {
        p.drawRect(QRectF(m.x() - s, m.y() - s * 0.7, 2 * s, 1.4 * s));
        p.drawLine(m + QPointF(-s, -s * 0.7), m);
        p.drawLine(m, m + QPointF(s, -s * 0.7));
    } else if (has("print")) {
        p.drawRect(QRectF(m.x() - s, m.y() - s * 0.3, 2 * s, s));
        p.drawRect(QRectF(m.x() - s * 0.6, m.y() - s, 1.2 * s, s * 0.7));
    } else if (has("pdf") || has("tif") || has("jpg") || has("page") || has("file")) {
        p.drawRect(QRectF(m.x() - s * 0.75, m.y() - s, 1.5 * s, 2 * s));
    } else if (has("success")) {
        p.drawLine(m + QPointF(-s, 0), m + QPointF(-s * 0.2, s * 0.8));
        p.drawLine(m + QPointF(-s * 0.2, s * 0.8), m + QPointF(s, -s * 0.8));
    } else if (has("attention")) {
        p.drawLine(m + QPointF(0, -s), m + QPointF(0, s * 0.4));
        p.drawPoint(m + QPointF(0, s * 0.9));
    } else {
        p.drawEllipse(m, s, s);
    }
}

// With a valid background the icon is a round badge with a white glyph, and the selected state is
// not shown here; callers express it through the background they pass. Without one, selection
// appears as a faint rounded tint behind the glyph.
QImage icon(int size, const QString& name, const Look& l, const QColor& background = QColor()) {
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (background.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(background);
        p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    } else if (l.selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(l.glyph.red(), l.glyph.green(), l.glyph.blue(), 60));
        p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), 4, 4);
    }
    QColor c = background.isValid() ? QColor(Qt::white) : l.glyph;
    // Focus makes the glyph stand out against its theme: darker in the light one, white in the
    // dark one. On a light-theme badge the white glyph therefore turns grey.
    if (l.focus) c = l.light ? c.darker(140) : QColor(Qt::white);
    drawGlyph(p, name, QRectF(0, 0, size, size), c);
    return image;
}

QImage hudPanel(bool light) {
    // Body inside transparent margins: 28 left, 29 right, 24 top, 33 bottom.
    constexpr int W = 140, H = 140;
    QImage image = canvas(W, H);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // 140 less 57 leaves a body of 83 by 83, ending at x = 111 and y = 107, which yields the
    // margins named above. Changing the image size without these numbers would move them.
    const QRectF body(28, 24, W - 57, H - 57);
    // Builds a soft shadow from six stacked shapes, largest first. The outer rim gets one layer of
    // alpha 10, while close to the body all six add up to about 54. The shift of 3 drops the
    // shadow downwards; the largest shape spans 22 to 117 across and 21 to 116 down, so it stays
    // within the margins.
    for (int i = 6; i > 0; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 10));
        p.drawRoundedRect(body.adjusted(-i, -i + 3, i, i + 3), 10 + i, 10 + i);
    }
    p.setBrush(light ? QColor(0xf2, 0xf2, 0xf2, 245) : QColor(0x26, 0x26, 0x28, 240));
    p.setPen(QPen(light ? QColor(0xa0, 0xa0, 0xa0) : QColor(0x55, 0x55, 0x58), 1));
    p.drawRoundedRect(body, 10, 10);
    return image;
}

// One frame of a twelve-spoke wheel. The spoke numbered like the frame is brightest, and those
// behind it fade with age.
QImage spinnerFrame(int index, bool light) {
    QImage image = canvas(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(16, 16);
    for (int i = 0; i < 12; ++i) {
        // Adding 12 keeps the age from going negative for frame numbers from 0 up. In frame 0,
        // spoke 11 has age 1 and alpha 237, and spoke 1 has age 11 and alpha 57.
        const int age = (index - i + 12) % 12;
        const int alpha = 255 - age * 18;
        QPen pen(light ? QColor(0x30, 0x30, 0x30, alpha) : QColor(0xf0, 0xf0, 0xf0, alpha), 2.5);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(0, -7), QPointF(0, -13));
        // Each spoke is drawn pointing up and the painter then turns by 30 degrees, so the twelve
        // spokes fill the circle clockwise.
        p.rotate(30);
    }
    return image;
}

// Chooses the drawing from the name without its theme suffix. Exact names and prefixes are tried
// from top to bottom and the first match returns, so a new name must be placed before any broader
// prefix that would catch it. An unknown name falls through to a null image.
QImage draw(const QString& name, bool light) {
    const Look l = lookOf(name, light);
    auto is = [&](const char* n) { return name == QLatin1String(n); };
    auto starts = [&](const char* n) { return name.startsWith(QLatin1String(n)); };

    if (is("background")) return solid(32, 32, light ? QColor(0xe4, 0xe4, 0xe6) : QColor(0x38, 0x38, 0x3b));
    if (is("background_scan")) return solid(32, 32, light ? QColor(0xd2, 0xd2, 0xd4) : QColor(0x4a, 0x4a, 0x4d));
    if (is("background_left_column")) return solid(32, 32, light ? QColor(0xf2, 0xf2, 0xf4) : QColor(0x2c, 0x2c, 0x2e));
    if (is("shadow_right")) {
        QImage image = canvas(6, 32);
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 32; ++y) image.setPixelColor(x, y, QColor(0, 0, 0, 12 + x * 14));
        return image;
    }
    if (starts("band_bkd_option_")) {
        const QColor band = light ? QColor(0xcc, 0xcc, 0xd0) : QColor(0x44, 0x44, 0x48);
        if (name.endsWith(QLatin1String("arrow"))) {
            QImage image = canvas(20, 10);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(band);
            p.drawPolygon(QPolygonF({QPointF(0, 10), QPointF(10, 0), QPointF(20, 10)}));
            return image;
        }
        // Middle pieces are 8 high and the others 12. The dark line of the bottom piece is drawn
        // at y = 11, the last of those 12 rows, so the two numbers have to change together.
        QImage image = solid(32, name.endsWith(QLatin1String("mid")) ? 8 : 12, band);
        QPainter p(&image);
        p.setPen(band.lighter(light ? 110 : 130));
        if (name.endsWith(QLatin1String("top"))) p.drawLine(0, 0, 31, 0);
        if (name.endsWith(QLatin1String("bottom"))) {
            p.setPen(band.darker(130));
            p.drawLine(0, 11, 31, 11);
        }
        return image;
    }
    if (starts("vert_slider_") || starts("horiz_slider_")) {
        const bool vertical = starts("vert");
        // The knob is drawn once, 12 long, and cut into three pieces of 4 along its length: 0 is
        // the top or left end, 1 the middle, and every other ending gives the far end.
        const int piece = name.endsWith(QLatin1String("mid")) ? 1
                        : (name.endsWith(QLatin1String("top")) || name.endsWith(QLatin1String("left"))) ? 0 : 2;
        const QColor knob = light ? QColor(0, 0, 0, 110) : QColor(255, 255, 255, 110);
        QImage whole = canvas(vertical ? 8 : 12, vertical ? 12 : 8);
        {
            QPainter p(&whole);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(knob);
            p.drawRoundedRect(QRectF(1, 1, whole.width() - 2, whole.height() - 2), 3, 3);
        }
        return vertical ? whole.copy(0, piece * 4, 8, 4) : whole.copy(piece * 4, 0, 4, 8);
    }
    if (starts("preview_page")) {
        // Tested first because this name shares the page prefix. The glyph name is fixed, so the
        // cross is drawn whatever else the requested name contains.
        if (name.contains(QLatin1String("cross"))) return icon(16, QStringLiteral("cancel"), l, l.focus ? QColor(0xd0, 0x30, 0x30) : QColor(0x80, 0x80, 0x80));
        QImage image = canvas(72, 96);
        QPainter p(&image);
        if (is("preview_page_border")) {
            p.setPen(light ? QColor(0x90, 0x90, 0x90) : QColor(0x20, 0x20, 0x20));
            // With a one-wide pen this covers x 4 to 67 and y 4 to 91, exactly one pixel outside
            // the white page drawn below, which fills 5 to 66 and 5 to 90.
            p.drawRect(4, 4, 63, 87);
            return image;
        }
        // The coloured area extends 3 pixels beyond the white page on all sides and so shows as a
        // frame; without an item colour it is a faint shadow.
        p.fillRect(2, 2, 68, 92, l.accent.isValid() ? l.accent : QColor(0, 0, 0, 40));
        p.fillRect(5, 5, 62, 86, Qt::white);
        return image;
    }
    if (starts("preview_top_") || starts("top_selector_innershadow")) {
        const QColor bar = light ? QColor(0xde, 0xde, 0xe0) : QColor(0x30, 0x30, 0x33);
        // Must come before the plain arrow test, which this name would match as well.
        if (name.contains(QLatin1String("center_arrow"))) {
            // The arrow sits in the lowest 28 points of a 46-point image.
            QImage image = canvas(24, 46);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            QColor c = l.accent.isValid() ? l.accent : QColor(0x80, 0x80, 0x80);
            // Selection and focus are shaded here because an item colour reaches this point
            // unchanged by either state. Selection wins if the name has both.
            if (l.selected) c = c.darker(130);
            else if (l.focus) c = c.lighter(125);
            p.setBrush(c);
            p.drawPolygon(QPolygonF({QPointF(2, 20), QPointF(22, 20), QPointF(12, 44)}));
            return image;
        }
        if (name.contains(QLatin1String("arrow"))) {
            // Unlike the other pieces of this bar, the side arrows fill the full height of 46 with
            // the bar colour; their glyph is still centred in the lower part, between y = 18 and
            // 42.
            QImage image = solid(30, 46, bar);
            QPainter p(&image);
            drawGlyph(p, name.contains(QLatin1String("left")) ? QStringLiteral("back") : QStringLiteral("continue"),
                      QRectF(3, 18, 24, 24), l.selected ? l.glyph.darker(150) : l.focus ? QColor(Qt::white) : l.glyph);
            return image;
        }
        const bool selector = name.contains(QLatin1String("selector")) || name.contains(QLatin1String("innershadow"));
        const int w = name.contains(QLatin1String("mid")) ? 4 : 10;
        QImage image = canvas(w, 46);
        QPainter p(&image);
        // The top 18 rows stay transparent and the bar takes the remaining 28 of 46, the same band
        // that the centre arrow is placed in.
        p.fillRect(0, 18, w, 28, selector ? bar.lighter(light ? 105 : 135) : bar);
        return image;
    }
    // For these families the prefix decides the size, while the rest of the name chooses the glyph
    // and the state.
    if (starts("32pix_")) return icon(32, name, l);
    if (starts("24pix_") || starts("ZQV_") || starts("RDV_")) return icon(24, name, l);
    if (starts("16pix_")) return icon(16, name, l);
    if (starts("tool_bar_") || is("preview_tool_bar_separator")) {
        const QColor bar = light ? QColor(0xd8, 0xd8, 0xda) : QColor(0x2a, 0x2a, 0x2d);
        if (is("preview_tool_bar_separator")) return solid(2, 32, bar.darker(140));
        // The look is put together by hand to use the bar's own colour. Focus and selection are
        // passed as false, so such words in a tool bar name change nothing.
        return controlSlice(pieceOf(name), 8, 4, 40, Look{light, false, false, {}, bar, bar.darker(130), l.glyph}, 6);
    }
    // These three names double as glyph names: an exclamation mark, a cross and a tick, each in
    // white on a coloured badge.
    if (is("attention")) return icon(48, name, l, QColor(0xe0, 0xa0, 0x20));
    if (is("error")) return icon(48, name, l, QColor(0xd0, 0x30, 0x30));
    if (is("success")) return icon(48, name, l, QColor(0x30, 0xa0, 0x50));
    // The prefix is 8 characters long and the frame number follows it. Text that is not a number
    // reads as frame 0.
    if (starts("spinner_")) return spinnerFrame(name.mid(8).toInt(), light);
    if (is("popup")) return hudPanel(light);
    if (is("pop_up_shadow")) {
        QImage image = canvas(240, 56);
        QPainter p(&image);
        QLinearGradient g(0, 0, 0, 56);
        g.setColorAt(0, light ? QColor(255, 255, 255, 200) : QColor(255, 255, 255, 30));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(image.rect(), g);
        return image;
    }
    if (starts("updown_")) {
        QImage image = canvas(13, 11);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(l.accent.isValid() ? l.accent : l.face);
        p.setPen(l.edge);
        // Looking for "up" alone would match every name here, since the prefix itself contains it.
        const bool up = name.contains(QLatin1String("up_up"));
        // Each button runs half a pixel past the canvas on one side, the up button at the bottom
        // and the down button at the top. That side's outline falls outside the image and is cut
        // off, leaving the edge open where the two meet.
        p.drawRoundedRect(up ? QRectF(0.5, 0.5, 12, 11) : QRectF(0.5, -0.5, 12, 11), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(l.accent.isValid() ? QColor(Qt::white) : l.glyph);
        p.drawPolygon(up ? QPolygonF({QPointF(3.5, 7.5), QPointF(9.5, 7.5), QPointF(6.5, 3.5)})
                         : QPolygonF({QPointF(3.5, 3.5), QPointF(9.5, 3.5), QPointF(6.5, 7.5)}));
        return image;
    }
    if (starts("jpeg_settings_slider_")) {
        const QColor track = light ? QColor(0x90, 0x90, 0x94) : QColor(0x18, 0x18, 0x1a);
        if (name.contains(QLatin1String("button"))) {
            QImage image = canvas(21, 12);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(light ? QColor(0xfa, 0xfa, 0xfa) : QColor(0x9a, 0x9a, 0x9e));
            p.setPen(QPen(l.focus ? l.edge : track, l.focus ? 1.5 : 1));
            p.drawRoundedRect(QRectF(1, 1, 19, 10), 4, 4);
            return image;
        }
        // The last digit selects the part and with it the height: 3 for a tick line across the
        // full width, 4 for part 2 and 6 for the others. In the latter two the track is 5 wide
        // with 8 free on each side, 21 in all.
        const int which = name.right(1).toInt();
        QImage image = canvas(21, which == 3 ? 3 : which == 2 ? 4 : 6);
        QPainter p(&image);
        if (which == 3) {
            p.fillRect(0, 1, 21, 1, track);
        } else {
            p.fillRect(8, 0, 5, image.height(), track);
        }
        return image;
    }
    if (starts("button_round_") || starts("scan_button_")) {
        const int size = starts("scan") ? 64 : 28;
        QImage image = canvas(size, size);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QColor face = l.face;
        // A coloured face has not been darkened for selection yet, so without this a pressed red
        // or blue scan button would look the same as a resting one. A colourless face is darkened
        // a second time.
        if (starts("scan") && name.contains(QLatin1String("selected"))) face = face.darker(125);
        p.setBrush(face);
        p.setPen(QPen(l.edge, l.focus ? 2 : 1));
        p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
        return image;
    }
    // The selected state goes into the badge colour, because an icon with a background does not
    // show it otherwise.
    if (starts("button_add")) return icon(22, QStringLiteral("_add"), l, l.selected ? QColor(0x60, 0x60, 0x64) : QColor(0x80, 0x80, 0x84));
    if (starts("radio_")) {
        QImage image = canvas(16, 16);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(l.face);
        p.setPen(QPen(l.edge, l.focus ? 1.5 : 1));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        // The dot marks the chosen button. It is centred on (8, 8), as is the 13-wide ring that
        // starts at 1.5.
        if (name.contains(QLatin1String("_on"))) {
            p.setPen(Qt::NoPen);
            p.setBrush(l.glyph);
            p.drawEllipse(QPointF(8, 8), 3, 3);
        }
        return image;
    }
    if (starts("left_column_")) {
        // Blue stands in when the name carries no colour. Only a focused column shows the full
        // colour; otherwise it is paler in the light theme and dimmer in the dark one.
        QColor c = l.accent.isValid() ? l.accent : QColor(0x2f, 0x7a, 0xd8);
        if (!l.focus) c = light ? c.lighter(140) : c.darker(140);
        return solid(8, 24, c);
    }
    if (starts("textinput_")) {
        // Only the face is replaced in the copy, so the outline keeps the focus colour that was
        // worked out from the name.
        Look input = l;
        input.face = name.contains(QLatin1String("black")) || name.endsWith(QLatin1String("-87")) ||
                             name.endsWith(QLatin1String("-88")) || name.endsWith(QLatin1String("-89"))
                         ? (light ? QColor(0xe8, 0xe8, 0xea) : QColor(0x16, 0x16, 0x18))
                         : (light ? QColor(Qt::white) : QColor(0x3a, 0x3a, 0x3e));
        return controlSlice(pieceOf(name), 5, 4, 22, input, 3);
    }
    if (starts("button_grey") || starts("button_red") || starts("button_blue"))
        return controlSlice(pieceOf(name), 8, 4, 24, l, 6);
    // The right end is wide enough to serve as a combo box's button (callers take 22 points).
    if (starts("control_")) return controlSlice(pieceOf(name), 6, 4, 22, l, 4, 24);
    if (is("open_menu")) {
        QImage image = canvas(41, 41);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(light ? QColor(0xf8, 0xf8, 0xf8, 250) : QColor(0x22, 0x22, 0x24, 245));
        p.setPen(light ? QColor(0xa8, 0xa8, 0xa8) : QColor(0x50, 0x50, 0x54));
        p.drawRoundedRect(QRectF(0.5, 0.5, 40, 40), 6, 6);
        return image;
    }
    if (is("top")) return icon(48, QStringLiteral("page"), l, QColor(0x60, 0x60, 0x66));
    // Neither "usb" nor "general" matches a glyph test, so these icons show the plain circle.
    if (is("usb")) return icon(16, QStringLiteral("usb"), l);
    if (is("general_16")) return icon(16, QStringLiteral("general"), l);
    if (is("general_32")) return icon(32, QStringLiteral("general"), l);
    return {};
}

}  // namespace

// The cache key is the full requested name, suffix included, so the light and dark versions of an
// image are kept apart. Null images for unknown names are stored too, and such a name is not tried
// again. The shared hash has no lock, so calls must not overlap between threads. Returning by
// value is cheap, as QImage shares its pixels until one copy is changed.
QImage KdThemeArt::imageNamed(const QString& requested) {
    static QHash<QString, QImage> cache;
    auto it = cache.constFind(requested);
    if (it != cache.constEnd()) return *it;
    QString name = requested;
    const bool light = name.endsWith(QLatin1String("_white"));
    // Removes the 6 characters of "_white", so that "error_white" is drawn as "error" in light
    // colours. The tests for exact names and endings in draw() would fail if the suffix stayed on.
    if (light) name.chop(6);
    QImage image = draw(name, light);
    cache.insert(requested, image);
    return image;
}
