/*
 * Shows the active channel's tone table over a grid and turns mouse drags into edits of it.
 * mousePressEvent and mouseMoveEvent pass their position to trackPoint, which converts it to table
 * levels through inputIndexAt and outputLevelAt. In curve mode trackPoint writes the hand-drawn
 * table itself; in value mode it only works out a gamma and posts it, and the table changes when
 * setGamma is called. mActiveChannel and mInputMethod choose the table for both painting and the
 * ramp image, so their setters refuse values outside the arrays.
 */
#include "ui/ZQGammaCurveView.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CapValueFunctions.h"
#include "Foundation/NotificationCenter.h"
#include "ui/BundleNib.h"

void ZQGammaMakeTable(float gamma, uint8_t table[256]) { MakeGammaTable(gamma, table); }

// Solves out = in^(1/gamma), on levels scaled to 0..1, for gamma: log(in) / log(out). Input 64
// with output 128 gives about 2.0, a brighter curve; 128 with 64 gives about 0.5.
float ZQGammaThroughPoint(int in, int out) {
    in = std::clamp(in, 0, 255);
    // The clamp is needed because the view's conversions can return 256 at the top and right
    // edges.
    out = std::clamp(out, 0, 255);
    const float gamma = std::log(float(in) / 255.0f) / std::log(float(out) / 255.0f);
    // Both levels 0 give inf/inf and both 255 give 0/0, so NaN stands for a corner that every
    // gamma passes through.
    if (std::isnan(gamma)) return 1.0f;
    // Infinity of either sign means the steepest brightening: input 0 with output 128 gives +inf,
    // input 128 with output 255 divides by zero and gives -inf. Testing isinf before the lower
    // bound keeps -inf from ending up as the minimum.
    if (std::isinf(gamma) || gamma > kZQGammaMax) return kZQGammaMax;
    if (gamma < kZQGammaMin) return kZQGammaMin;
    return gamma;
}

ComKestoElectronicsT20ZQGammaCurveView::ComKestoElectronicsT20ZQGammaCurveView(QWidget* parent)
    : ComKestoElectronicsT20ZQGammaView(parent) {
    // Both tables of each channel start as the identity, which agrees with the gamma of 1.0 set
    // below.
    for (auto& channel : mGammaTable)
        for (Table& table : channel)
            for (int i = 0; i < 256; ++i) table[size_t(i)] = uint8_t(i);
    mGamma.fill(1.0f);
    // Qt no longer clears the background before a paint, so paintEvent has to fill the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// QWidget::setEnabled is not virtual, so a call through a QWidget pointer bypasses this method;
// changeEvent keeps mIsEnabled in step on that path.
void ComKestoElectronicsT20ZQGammaCurveView::setEnabled(bool enabled) {
    mIsEnabled = enabled;
    QWidget::setEnabled(enabled);
    update();
}

void ComKestoElectronicsT20ZQGammaCurveView::changeEvent(QEvent* event) {
    // Disabling through the palette's controls-by-tag reaches the QWidget state only.
    if (event->type() == QEvent::EnabledChange) mIsEnabled = QWidget::isEnabled();
    ComKestoElectronicsT20ZQGammaView::changeEvent(event);
}

// Other values are ignored, since mInputMethod indexes the table pair unchecked when drawing.
void ComKestoElectronicsT20ZQGammaCurveView::setInputMethod(int method) {
    if (method == kZQGammaMethodValue || method == kZQGammaMethodCurve) mInputMethod = method;
}

void ComKestoElectronicsT20ZQGammaCurveView::setActiveChannel(int channel) {
    if (!validChannel(channel)) return;
    mActiveChannel = channel;
    update();
}

// Recomputes the value table only; a curve drawn by hand for the channel stays. The gamma is
// stored as given, without the limits of ZQGammaThroughPoint.
void ComKestoElectronicsT20ZQGammaCurveView::setGamma(float gamma, int channel) {
    if (!validChannel(channel)) return;
    mGamma[size_t(channel)] = gamma;
    ZQGammaMakeTable(gamma, mGammaTable[size_t(channel)][kZQGammaMethodValue].data());
    if (channel == mActiveChannel) update();
}

float ComKestoElectronicsT20ZQGammaCurveView::gammaWithChannel(int channel) const {
    return validChannel(channel) ? mGamma[size_t(channel)] : 1.0f;
}

// The caller's buffer must hold 256 bytes. The stored gamma is left alone even when the value
// table is replaced.
void ComKestoElectronicsT20ZQGammaCurveView::setGammaTable(const uint8_t table[256], int channel, int method) {
    if (table == nullptr || !validChannel(channel) || (method != 0 && method != 1)) return;
    std::memcpy(mGammaTable[size_t(channel)][size_t(method)].data(), table, 256);
}

void ComKestoElectronicsT20ZQGammaCurveView::gammaTable(uint8_t table[256], int channel, int method) const {
    if (table == nullptr || !validChannel(channel) || (method != 0 && method != 1)) return;
    std::memcpy(table, mGammaTable[size_t(channel)][size_t(method)].data(), 256);
}

// The result is not limited to 0..255: in a view 258 wide the plot is 256 wide, x = 1 gives 0 and
// the right edge x = 257 gives 256. Callers have to limit it before using it as an index.
int ComKestoElectronicsT20ZQGammaCurveView::inputIndexAt(double x) const {
    const double w = plotWidth();
    return w > 0 ? int(std::trunc((x - plotX0()) * 256.0 / w)) : 0;
}

int ComKestoElectronicsT20ZQGammaCurveView::outputLevelAt(double y) const {
    const double h = plotHeight();
    return h > 0 ? int(std::trunc((h - y) * 256.0 / h)) : 0;
}

QImage ComKestoElectronicsT20ZQGammaCurveView::createGammaCurveBarWithSize(QSize size, bool isLinear) const {
    // A size of at least one pixel each way keeps the image from being null, which a painter could
    // not draw on.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const Table& table = mGammaTable[size_t(mActiveChannel)][size_t(mInputMethod)];
    const double w = size.width();
    const double h = size.height();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < 256; ++i) {
        const int level = isLinear ? i : table[size_t(i)];
        const int s = level;  // intensity level / 255 as an 8-bit colour component
        QColor colour;
        // Front and back channels share their colours: channel 6 gives 2, green, just as channel 2
        // does.
        switch (mActiveChannel % 4) {
        case 1: colour = QColor(s, 0, 0); break;
        case 2: colour = QColor(0, s, 0); break;
        case 3: colour = QColor(0, 0, s); break;
        default: colour = QColor(s, s, s); break;
        }
        const double x = 1 + (w - 2) * i / 256.0;
        painter.setPen(QPen(colour, 1.0));
        painter.drawLine(QPointF(x, 1), QPointF(x, h - 1));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1.0));
    painter.setBrush(Qt::NoBrush);
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's size, hence the
    // -1 to keep it inside the image.
    painter.drawRect(QRect(0, 0, image.width() - 1, image.height() - 1));
    return image;
}

void ComKestoElectronicsT20ZQGammaCurveView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.save();
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const double x0 = plotX0();
    const double y0 = plotY0();
    const double w = plotWidth();
    const double h = plotHeight();
    painter.setPen(QColor(211, 211, 211));
    for (int i = 1; i <= 9; ++i) {
        const double y = std::trunc(y0 + i * h / 10) + 1;
        painter.drawLine(QPointF(x0, y), QPointF(x0 + w, y));
    }
    for (int i = 1; i <= 9; ++i) {
        const double x = std::trunc(x0 + i * w / 10);
        painter.drawLine(QPointF(x, y0), QPointF(x, y0 + h));
    }
    drawCurve(painter);
    painter.restore();
}

void ComKestoElectronicsT20ZQGammaCurveView::drawCurve(QPainter& painter) const {
    const double x0 = plotX0();
    const double y0 = plotY0();
    const double w = plotWidth();
    const double h = plotHeight();
    const Table& table = mGammaTable[size_t(mActiveChannel)][size_t(mInputMethod)];
    // A cell is at least a pixel, so narrow views still show the curve.
    const QSizeF cell(std::max(w / 256, 1.0), std::max(h / 256, 1.0));
    for (int i = 0; i < 256; ++i) {
        // A disabled view draws the identity without touching the table, so the real curve returns
        // on enabling.
        const int v = mIsEnabled ? table[size_t(i)] : i;
        painter.fillRect(QRectF(QPointF(x0 + i * w / 256, (y0 + h) - v * h / 256), cell), QColor(64, 64, 64));
    }
}

void ComKestoElectronicsT20ZQGammaCurveView::mousePressEvent(QMouseEvent* event) {
    if (!mIsEnabled || event->button() != Qt::LeftButton) {
        ComKestoElectronicsT20ZQGammaView::mousePressEvent(event);
        return;
    }
    mTracking = true;
    // Forgets the end of the last drag; otherwise curve mode would join it to this press with a
    // line.
    mPrevious = QPointF(-1, -1);
    trackPoint(event->position());
    event->accept();
}

void ComKestoElectronicsT20ZQGammaCurveView::mouseMoveEvent(QMouseEvent* event) {
    if (!mTracking || (event->buttons() & Qt::LeftButton) == 0) {
        ComKestoElectronicsT20ZQGammaView::mouseMoveEvent(event);
        return;
    }
    trackPoint(event->position());
    event->accept();
}

void ComKestoElectronicsT20ZQGammaCurveView::mouseReleaseEvent(QMouseEvent* event) {
    // The release ends the edit without being handled as a point.
    if (event->button() == Qt::LeftButton) mTracking = false;
    ComKestoElectronicsT20ZQGammaView::mouseReleaseEvent(event);
}

// Handles one point of a drag, the press included. Points outside the plot are moved to its edge,
// so a drag that leaves the view can still reach the extreme levels.
void ComKestoElectronicsT20ZQGammaCurveView::trackPoint(QPointF point) {
    const double x0 = plotX0();
    const double y0 = plotY0();
    const double w = plotWidth();
    const double h = plotHeight();
    if (w <= 0 || h <= 0) return;
    double x = std::clamp(point.x(), x0, x0 + w);
    double y = point.y();
    // One step above the plot gives output level 256, which is later cut to 255, so the top level
    // can be reached.
    if (y <= y0) y = y0 - 1;
    else if (y >= y0 + h) y = y0 + h - 1;
    const QPointF current(x, y);
    // Compared before mPrevious is filled in below: x is never under 1 here, so the first point
    // always differs from the (-1, -1) marker and a plain click is reported too.
    const bool moved = current != mPrevious;
    if (mPrevious == QPointF(-1, -1)) mPrevious = current;

    if (mInputMethod == kZQGammaMethodCurve) {
        // The segment is filled from left to right whichever way the mouse went, which also keeps
        // n at 1 or more.
        const bool previousRight = mPrevious.x() > current.x();
        const QPointF s = previousRight ? current : mPrevious;
        const QPointF e = previousRight ? mPrevious : current;
        const int start = inputIndexAt(s.x());
        const int end = inputIndexAt(e.x());
        const int level0 = std::min(outputLevelAt(s.y()), 255);
        const int delta = int(std::trunc((s.y() - e.y()) * 256.0 / h));
        const int n = end - start + 1;
        Table& table = mGammaTable[size_t(mActiveChannel)][kZQGammaMethodCurve];
        // Interpolates from the left point and leaves out the right one. From index 10, level 100,
        // to index 18, level 140, delta is 40 and n is 9: entry 10 gets 100 and entry 17 gets 100
        // + 280 / 9 = 131. At the right edge end is 256, so entry 255 can be written.
        for (int k = 0; start + k < end; ++k) {
            if (start + k < 0 || start + k > 255) continue;
            table[size_t(start + k)] = uint8_t(std::clamp(level0 + k * delta / n, 0, 255));
        }
        mPrevious = current;
        if (moved) {
            kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kZQGammaViewCurveEditNotification), nullptr);
            update();
        }
        return;
    }

    const float gamma = ZQGammaThroughPoint(inputIndexAt(current.x()), outputLevelAt(current.y()));
    mPrevious = current;
    if (moved) {
        // The variant lives on the stack, so an observer must copy the value and not keep the
        // pointer.
        QVariant object(gamma);
        kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kZQGammaViewCurveEditNotification), &object);
        update();
    }
}

void RegisterZQGammaCurveView() {
    // The window's own classes register on first use of the loader; this one replaces the
    // plain view registered there.
    RegisterZQUIRuntimeClasses();
    RegisterZQRuntimeClass(QStringLiteral("ComKestoElectronicsT20ZQGammaView"),
                           [](QWidget* parent) -> QWidget* { return new ComKestoElectronicsT20ZQGammaCurveView(parent); });
}
