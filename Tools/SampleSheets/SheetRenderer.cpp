/*
 * Turns a sheet's millimetre sizes, texts and font families into a 300 dpi picture, and a picture
 * into PNM bytes on disk. SheetFonts has to be filled first, since RenderSide only reads the
 * family names it holds. RenderSide works down the page with one running y: logo and heading side
 * by side, then the paragraphs, then the fixed-pitch lines, each placed from the measured end of
 * the text before it. WritePnm knows nothing of the sheet, so its caller chooses between colour
 * and grey.
 */
#include "SheetRenderer.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace samplesheets {

namespace {

// Rounds to the nearest pixel: the 210 mm of A4 are 2480.3 pixels, so 2480, and its 297 mm are
// 3507.9, so 3508.
int px(double mm) { return int(std::lround(mm / 25.4 * kDpi)); }

QString loadFamily(const QString& file, QString* error) {
    // Qt answers -1 for a font it cannot load. The family name is taken from the font itself, and
    // an empty result reports the failure even when no error pointer is given.
    const int id = QFontDatabase::addApplicationFont(file);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty() && error) *error = QStringLiteral("cannot load the font %1").arg(file);
    return families.isEmpty() ? QString() : families.first();
}

QFont font(const QString& family, double points, bool bold = false) {
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    // Hinting and the glyph cache depend on the platform; unhinted outlines do not.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// A round harbour-light logo in saturated colours, `size` pixels square at (x, y).
void drawLogo(QPainter& p, int x, int y, int size) {
    // Undone at the end: NoPen left on the painter would make the text drawn after the logo
    // invisible.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 84, 166));
    p.drawEllipse(QRect(x, y, size, size));
    p.setBrush(QColor(255, 196, 0));
    p.drawEllipse(QRect(x + size / 4, y + size / 6, size / 2, size / 2));
    QPainterPath wave;
    wave.moveTo(x, y + size * 0.62);
    wave.cubicTo(x + size * 0.3, y + size * 0.52, x + size * 0.6, y + size * 0.78, x + size, y + size * 0.62);
    wave.lineTo(x + size, y + size);
    wave.lineTo(x, y + size);
    wave.closeSubpath();
    QPainterPath disc;
    disc.addEllipse(QRectF(x, y, size, size));
    p.setBrush(QColor(214, 30, 40));
    // The wave's outline runs down to the square's lower corners, so only its overlap with the
    // disc is filled.
    p.drawPath(wave.intersected(disc));
    p.restore();
}

}  // namespace

bool SheetFonts::load(const QString& dir, QString* error) {
    // The first font that fails ends the loading, so *error names that file; families found before
    // it stay set.
    serif = loadFamily(dir + QStringLiteral("/DejaVuSerif.ttf"), error);
    if (serif.isEmpty()) return false;
    sans = loadFamily(dir + QStringLiteral("/DejaVuSans-Bold.ttf"), error);
    if (sans.isEmpty()) return false;
    mono = loadFamily(dir + QStringLiteral("/DejaVuSansMono.ttf"), error);
    return !mono.isEmpty();
}

bool SheetFonts::loadCjk(const QString& file, QString* error) {
    cjk = loadFamily(file, error);
    return !cjk.isEmpty();
}

QImage RenderSide(const SheetSpec& sheet, const SideText& side, const SheetFonts& fonts) {
    QImage image(px(sheet.widthMm), px(sheet.lengthMm), QImage::Format_RGB32);
    // 300 dpi are 11811 dots per metre. Set before the painter opens, because point sizes become
    // pixels through it: 11 points give about 46 pixels.
    const int dotsPerMeter = int(std::lround(kDpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    if (side.isBlank()) return image;

    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(Qt::black);
    const int margin = px(sheet.marginMm);
    const int right = image.width() - margin;
    int y = margin;
    int textRight = right;
    int logoBottom = y;
    if (side.logo) {
        // A third of the length limits the logo on small sheets: the 55 mm card gets 18.3 mm, or
        // 217 pixels, A4 the full 25 mm, or 295.
        const int size = px(std::min(25.0, sheet.lengthMm / 3));
        drawLogo(p, right - size, y, size);
        textRight = right - size - px(3);
        logoBottom = y + size;
    }
    const QRect headingBox(margin, y, textRight - margin, image.height());
    QRect used;
    const bool japanese = sheet.language == QLatin1String("jpn");
    p.setFont(japanese ? font(fonts.cjk, sheet.headingPoints) : font(fonts.sans, sheet.headingPoints, true));
    p.drawText(headingBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, side.heading, &used);
    // The point size is scaled into millimetres here: an 18 point heading leaves 4.5 mm, or 53
    // pixels, below it.
    y = used.bottom() + px(sheet.headingPoints * 0.25);

    p.setFont(font(japanese ? fonts.cjk : fonts.serif, sheet.bodyPoints));
    // The body runs the full width, so it starts below the logo.
    y = std::max(y, logoBottom + px(sheet.headingPoints * 0.25));
    const int gap = px(sheet.bodyPoints * 0.2);
    for (const QString& paragraph : side.paragraphs) {
        p.drawText(QRect(margin, y, right - margin, image.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   paragraph, &used);
        y = used.bottom() + gap;
    }
    p.setFont(font(fonts.mono, sheet.bodyPoints));
    const int lineHeight = p.fontMetrics().lineSpacing();
    for (const QString& line : side.lines) {
        p.drawText(QRect(margin, y, right - margin, lineHeight), Qt::AlignLeft | Qt::AlignTop, line);
        // An empty line draws nothing but still moves y on, which makes the gaps in the receipt.
        y += lineHeight;
    }
    return image;
}

bool WritePnm(const QImage& image, bool colour, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray header =
        QStringLiteral("%1\n%2 %3\n255\n").arg(colour ? QStringLiteral("P6") : QStringLiteral("P5")).arg(image.width()).arg(image.height()).toLatin1();
    QByteArray data = header;
    data.reserve(header.size() + qsizetype(image.width()) * image.height() * (colour ? 3 : 1));
    for (int row = 0; row < image.height(); ++row) {
        // Reading a row as QRgb needs a 32-bit format, such as the RGB32 that RenderSide returns.
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        for (int col = 0; col < image.width(); ++col) {
            const QRgb c = line[col];
            if (colour) {
                data.append(char(qRed(c)));
                data.append(char(qGreen(c)));
                data.append(char(qBlue(c)));
            } else {
                data.append(char(qGray(c)));
            }
        }
    }
    // The flush brings out a write error still waiting behind QFile's buffer before success is
    // reported.
    return file.write(data) == data.size() && file.flush();
}

}  // namespace samplesheets
