// The curve editor of the gamma palette. For each of the eight gamma channels (0 front grey,
// 1-3 front red/green/blue, 4 back grey, 5-7 back red/green/blue) it holds a gamma and two
// 256-entry tone tables: one computed from the gamma (input method 0) and one drawn by hand
// (input method 1). It draws the active channel's table on a grid and lets the user drag a
// gamma or a curve; the palette reads the result back from it.
//
// While the user drags, the view posts kZQGammaViewCurveEditNotification on the default
// notification center: in gamma-value mode its object points to a QVariant holding the
// dragged gamma (float), in curve mode the object is null. In gamma-value mode the view
// changes none of its own tables; the palette applies the gamma.
//
// The .ui files name the class ZQGammaView; the settings window registers this class under
// that name before it loads the palette.
#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>

#include <array>
#include <cstdint>

#include "ui/ZQUIClasses.h"

inline constexpr const char* kZQGammaViewCurveEditNotification = "GAMMAVIEW_CURVEEDIT";

inline constexpr int kZQGammaChannelCount = 8;
inline constexpr int kZQGammaMethodValue = 0;
inline constexpr int kZQGammaMethodCurve = 1;
// Item-data role of the gamma palette's channel items that holds the channel's input method.
inline constexpr int kZQGammaMethodRole = 0x0100 + 8;  // Qt::UserRole + 8
// Bounds of a dragged gamma.
inline constexpr float kZQGammaMax = 5.0f;
inline constexpr float kZQGammaMin = 0.2f;

// Entry i = trunc(powf(i / 255, 1 / gamma) * 255), as the data source's gamma tables.
void ZQGammaMakeTable(float gamma, uint8_t table[256]);
// The gamma whose curve passes through input level `in` and output level `out` (both
// 0-255), limited to 0.2..5.0. Where the curve has no gamma (both 0 or both 255) the
// identity's 1.0 is taken.
float ZQGammaThroughPoint(int in, int out);

class ComKestoElectronicsT20ZQGammaCurveView : public ComKestoElectronicsT20ZQGammaView {
public:
    using Table = std::array<uint8_t, 256>;

    explicit ComKestoElectronicsT20ZQGammaCurveView(QWidget* parent = nullptr);

    bool isEnabled() const { return mIsEnabled; }
    // Off: presses are ignored and the curve shows as the identity line.
    void setEnabled(bool enabled);
    int inputMethod() const { return mInputMethod; }
    // Does not redraw by itself.
    void setInputMethod(int method);
    int activeChannel() const { return mActiveChannel; }
    void setActiveChannel(int channel);
    // Stores the gamma and recomputes the channel's gamma table (redraws when active).
    void setGamma(float gamma, int channel);
    float gammaWithChannel(int channel) const;
    // Copies 256 bytes into / out of a channel's table of one input method (no redraw).
    void setGammaTable(const uint8_t table[256], int channel, int method);
    void gammaTable(uint8_t table[256], int channel, int method) const;
    // A colour ramp of the active channel (grey, red, green or blue), linear or through the
    // active table, framed in black.
    QImage createGammaCurveBarWithSize(QSize size, bool isLinear) const;

    // Plot geometry and level conversion, in view coordinates (origin top left).
    double plotX0() const { return 1; }
    double plotY0() const { return 1; }
    double plotWidth() const { return width() - 2; }
    double plotHeight() const { return height() - 2; }
    int inputIndexAt(double x) const;
    int outputLevelAt(double y) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void drawCurve(class QPainter& painter) const;
    void trackPoint(QPointF point);
    static bool validChannel(int channel) { return channel >= 0 && channel < kZQGammaChannelCount; }

    std::array<std::array<Table, 2>, kZQGammaChannelCount> mGammaTable{};
    std::array<float, kZQGammaChannelCount> mGamma{};
    int mInputMethod = kZQGammaMethodValue;
    int mActiveChannel = 0;
    bool mIsEnabled = true;
    bool mTracking = false;
    QPointF mPrevious{-1, -1};
};

// Makes the .ui loader create this class for ZQGammaView.
void RegisterZQGammaCurveView();
