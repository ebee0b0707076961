// The toolkit's palette in the theme's colours: plain widgets (labels, radio texts, lists,
// fields, the menu bar, scroll areas) take the same background and text colours as the views
// KdUI draws, so a text is readable on whatever the theme draws behind it.
//
// install() is part of the application's start: the style every platform draws alike, the
// palette of the loaded background theme, and a palette that follows every later theme change
// (KdUI posts kNSSystemColorsDidChangeNotification), so all open windows change at once.
// Main thread only.
#pragma once

#include <QColor>
#include <QPalette>

namespace KdThemePalette {

// The palette of a background theme (0 dark, 1 light) with the item theme's selection colour,
// read from the loaded theme's images where they hold it.
QPalette paletteOfLoadedTheme();

// Sets the style and the palette, and keeps the palette in step with the theme. Idempotent.
void install();

// The colour a theme image shows at its centre (a transparent colour without the image).
QColor centreColour(int part);

// WCAG contrast ratio of two opaque colours (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace KdThemePalette
