// The theme engine's class-level state, shared by its source files only.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <array>

#include "KdUI.h"

namespace KdUIState {

struct Slot {
    QImage image;
    // More than one entry once the spinner has been built into this part.
    QList<QImage> representations;
};

struct State {
    std::array<Slot, KdUI::kPartCount> parts;
    QColor controlTitleColor;
    QColor staticTextColor;
    QColor thirdTextColor;
    int backgroundTheme = 0;
    std::array<QRectF, 9> hudSlices{};
    bool hudSlicesValid = false;
    KdUI::ImageLookup lookup;
    bool loaded = false;
};

// The state, with the default themes (dark background, blue items) loaded on first use.
State& state();

// Recomputes the HUD slices from part 86.
void setupHUDRects();

}  // namespace KdUIState
