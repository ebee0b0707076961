// Fill of a pattern view (ComKestoElectronicsT20FPatternView and any other widget): a plain
// colour, white until set, or a tiled image whose tiles line up across neighbouring views,
// because the tiling starts at the window's origin rather than at each view's own.
//
// The fill is drawn before anything else of the widget's paint event; the widget keeps its
// own painting on top. The widget owns its fill (a child object).
#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

class QPainter;

// A view that shows nothing but its fill: white from its creation until a colour or an
// image is set.
class ComKestoElectronicsT20FPatternView : public QWidget {
public:
    explicit ComKestoElectronicsT20FPatternView(QWidget* parent = nullptr);
};

void ZQPatternViewSetColor(QWidget* view, const QColor& color);
// The image becomes the view's pattern colour.
void ZQPatternViewSetPatternImage(QWidget* view, const QPixmap& image);
// Fills the view's bounds with its pattern, phase at the window's origin (the paint event
// does this; exposed for drawing into other devices).
void ZQPatternViewDrawRect(QWidget* view, QPainter& painter);
