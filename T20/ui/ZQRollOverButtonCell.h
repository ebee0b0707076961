// Roll-over buttons: image buttons that change their look while the pointer rests on them.
//
// ComKestoElectronicsT20FRollOverButtonCell is the painter of one button (the "cell"): it is
// installed on a QAbstractButton, draws the button in place of the style, and keeps six
// images, one per look (a null pixmap where a look has none). The pointer is not tracked
// by the button itself: a ComKestoElectronicsT20FRollOverInitiator polls it for a whole
// window (ZQRollOverInitiator.h), because the window lives in a foreign host's process.
//
// The ComKestoElectronicsT20*RollOverControl functions are what the initiator asks of any
// control under the pointer; a control without a roll-over cell never accepts.
#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QObject>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <array>

class QPainter;
class QWidget;

// The looks, in the order of the image slots (file-name endings "_N", "_S", "_NF", "_SF",
// "_G", "_C").
enum EZQRollOverLook : int {
    kZQLookNormal = 0,
    kZQLookRolledOver = 1,
    kZQLookFocused = 2,
    kZQLookRolledOverFocused = 3,
    kZQLookDisabled = 4,
    kZQLookPressed = 5,
};
inline constexpr int kZQRollOverImageCount = 6;

class ComKestoElectronicsT20FRollOverButtonCell : public QObject {
public:
    using Images = std::array<QPixmap, kZQRollOverImageCount>;

    // Starts with no images, roll-over off and not rolled over. Installing makes the cell
    // the button's painter and a child of it.
    ComKestoElectronicsT20FRollOverButtonCell();
    void installOn(QAbstractButton* button);
    QAbstractButton* button() const { return mButton; }
    // The cell installed on a widget, null when none.
    static ComKestoElectronicsT20FRollOverButtonCell* cellOf(const QWidget* widget);

    void setButtonImages(const Images& images) { mImages = images; }
    const Images& buttonImages() const { return mImages; }
    void setRollOverEnabled(bool enabled) { mRollOverEnabled = enabled; }
    bool isRollOverEnabled() const { return mRollOverEnabled; }
    void setRollOver(bool rolledOver) { mIsRollOver = rolledOver; }
    bool isRollOver() const { return mIsRollOver; }
    // A button whose highlight pushes its content in shows no "on" background.
    void setHighlightsByPushIn(bool pushIn) { mHighlightsByPushIn = pushIn; }
    // An image-only cell draws no title; its title still names it to assistive tools.
    void setImageOnly(bool imageOnly);
    bool isImageOnly() const { return mImageOnly; }

    // The look the button is drawn in now, and whether it shows as "on".
    int currentLook(bool focused) const;
    bool isOnLook(int look) const;
    // Draws the button into frame (in the button's coordinates).
    void drawWithFrame(QPainter& painter, const QRectF& frame);
    // The size the look's picture is drawn at in frame: its own, or wider (its ends kept,
    // its middle stretched) when the title needs more room, never wider than frame.
    QSizeF pictureSizeIn(const QRectF& frame) const;
    // The answer for an accessibility attribute: "AXTitle" of an image-only cell is the
    // title; everything else gets the button's own accessible text.
    QString accessibilityAttributeValue(const QString& attribute) const;

    // Rounded rectangle through tangent arcs at the four corners. A negative radius (the
    // buttons use -2) puts the tangent points outside the rectangle, so the corners stay
    // filled and small loops stand out beyond them.
    static QPainterPath bezierPathWithRoundingRect(const QRectF& rect, qreal radius);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QAbstractButton> mButton;
    Images mImages;
    bool mRollOverEnabled = false;
    bool mIsRollOver = false;
    bool mHighlightsByPushIn = false;
    bool mImageOnly = false;
};

// The roll-over part of every control.
bool ComKestoElectronicsT20AcceptsRollOverControl(const QWidget* control);
void ComKestoElectronicsT20BecomeRollOverControl(QWidget* control);
void ComKestoElectronicsT20ResignRollOverControl(QWidget* control);
