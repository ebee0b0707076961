// Themed button cells: painter objects that turn a button's state into draw flags, let KdUI
// draw the control's images and draw the title and icon in the theme's colours. KdButton is
// the widget that owns a cell and feeds it the button's state.
//
// Tag convention (buttons made from layout files): bits 16-23 of the int property "tag" hold
// the control kind, bits 24-31 the icon index; bits 0-15 stay free for the owner.
//
// Buttons are flipped views: cells draw in Qt's own (y-down) coordinates and pass
// kKdDrawFlipped to KdUI.
#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>

#include "KdUI.h"

// What a cell reads of the control view that draws it.
struct KdCellViewContext {
    bool flipped = true;
    bool isMatrix = false;          // the view is a matrix (an exclusive button group)
    bool selectedInMatrix = false;  // ... whose selected cells contain this cell
    bool isFirstResponder = false;  // the view has the key focus
};

class KdButtonCell {
public:
    KdButtonCell() = default;
    // A cell created in code: kind already shifted into bits 8-15 (768 grey push button ...).
    KdButtonCell(int kindInFlags, int iconIndex) : mControlKind(kindInFlags), mIconIndex(iconIndex) {}
    virtual ~KdButtonCell() = default;

    // A cell loaded from a layout: kind and icon from the tag.
    void loadFromTag(int tag);
    static int controlKindOfTag(int tag) { return int((unsigned(tag) & 0xFF0000u) >> 8); }
    static int iconIndexOfTag(int tag) { return int(unsigned(tag) >> 24); }

    int controlKind() const { return mControlKind; }
    int iconIndex() const { return mIconIndex; }

    // ---- The cell's own state -------------------------------------------------------------
    QString title;
    QFont font;
    QImage image;
    Qt::Alignment alignment = Qt::AlignHCenter;
    Qt::TextElideMode lineBreak = Qt::ElideNone;
    bool enabled = true;
    bool highlighted = false;
    bool on = false;
    // Push buttons light by grey: being on does not take the item colour.
    bool lightsByGray = true;

    // ---- Drawing ------------------------------------------------------------------------------
    virtual KdDrawFlags drawFlags(const KdCellViewContext& view) const;
    virtual void drawWithFrame(QPainter& painter, const QRectF& frame, const KdCellViewContext& view);
    virtual void drawInteriorWithFrame(QPainter& painter, const QRectF& frame, const KdCellViewContext& view);
    virtual QRectF titleRectForBounds(const QRectF& bounds) const;
    virtual QRectF imageRectForBounds(const QRectF& bounds) const;
    virtual QColor titleColor() const;
    virtual KdTextShadow titleShadowWithAlpha(float alpha) const;
    KdTextAttributes dictForAttributedString() const;
    // Themed buttons draw no focus ring; the focus variant of the images shows the focus.
    bool drawsFocusRing() const { return false; }
    // The icon drawn beside the title: the theme icon of the icon index, else the cell image.
    QImage iconImage() const;

    // Shape-aware pressing (scan button only; every other kind takes any press in its frame):
    // whether a point in y-up frame coordinates lies on the button's opaque pixels.
    bool acceptsPointInFrame(const QPointF& yUpPoint, const QRectF& frame) const;
    bool tracksShape() const { return mControlKind == kKdKindScanButton; }

protected:
    // The plain cell's title rectangle: the title's size placed in the bounds by the alignment,
    // centred vertically.
    QRectF baseTitleRect(const QRectF& bounds) const;
    static bool isToolbarKind(int kind) { return kind >= int(kKdKindToolbarZoomIn) && kind <= int(kKdKindToolbarSaveTo); }
    void setPatternPhase(QPainter& painter, const QRectF& frame) const;

    int mControlKind = 0;
    int mIconIndex = 0;
};

// Round buttons with a label beside them (and radio buttons).
class KdRoundLabelButtonCell : public KdButtonCell {
public:
    using KdButtonCell::KdButtonCell;
    QColor titleColor() const override;
    KdTextShadow titleShadowWithAlpha(float alpha) const override;
    QRectF titleRectForBounds(const QRectF& bounds) const override;
    QRectF imageRectForBounds(const QRectF& bounds) const override;
};

// Segments with a label.
class KdLabelButtonCell : public KdButtonCell {
public:
    using KdButtonCell::KdButtonCell;
    QRectF titleRectForBounds(const QRectF& bounds) const override;
};

// The 32-point preview toolbar buttons.
class KdToolbarButtonCell : public KdButtonCell {
public:
    using KdButtonCell::KdButtonCell;
    // The sizing done when the button is loaded: wide enough for its image and its title.
    void awakeFromNib(QWidget* controlView);
    QColor titleColor() const override;
    KdTextShadow titleShadowWithAlpha(float alpha) const override;
    KdDrawFlags drawFlags(const KdCellViewContext& view) const override;
    void drawWithFrame(QPainter& painter, const QRectF& frame, const KdCellViewContext& view) override;
};

// The preview top bar's arrow buttons: images only.
class KdThumbnailButtonCell : public KdButtonCell {
public:
    using KdButtonCell::KdButtonCell;
    KdDrawFlags drawFlags(const KdCellViewContext& view) const override;
    void drawWithFrame(QPainter& painter, const QRectF& frame, const KdCellViewContext& view) override;
};

// A themed button: a QAbstractButton drawn by its cell. A checkable button is a switch (it
// does not light by grey); buttons of an exclusive QButtonGroup act as the cells of a matrix.
class KdButton : public QAbstractButton {
public:
    // A button from a layout: kind and icon from `tag` (also stored as the "tag" property).
    explicit KdButton(int tag, QWidget* parent = nullptr);
    // A button with its own cell (kind and icon already set).
    explicit KdButton(std::unique_ptr<KdButtonCell> cell, QWidget* parent = nullptr);
    // A button from a layout whose cell is of class `Cell` (KdRoundLabelButtonCell,
    // KdLabelButtonCell, KdToolbarButtonCell, KdThumbnailButtonCell): kind and icon from
    // `tag`, which is also stored as the "tag" property.
    template <class Cell>
    static KdButton* withCell(int tag, QWidget* parent = nullptr) {
        auto cell = std::make_unique<Cell>();
        cell->loadFromTag(tag);
        auto* button = new KdButton(std::move(cell), parent);
        button->setProperty("tag", tag);
        return button;
    }
    // What loading does once the layout has set the title and image: a toolbar button takes
    // the width its image and title need.
    void awakeFromNib();

    KdButtonCell* cell() const { return mCell.get(); }
    // The cell's state from the button's, and the view context; what paintEvent draws with.
    void syncCell();
    KdCellViewContext viewContext() const;
    // The least frame the theme's parts of the button's kind are drawn whole in (the end
    // pieces side by side, at their height); empty for a kind drawn without end pieces.
    QSize partsExtent() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<KdButtonCell> mCell;
    bool mTrackLost = false;
};
