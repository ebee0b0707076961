// Accessibility of the themed menu: an open menu panel reads as a pop-up menu whose children
// are its rows (menu items with their titles, enabled state and the highlight as their
// selected state). Installed once, when the first menu panel is made.
#pragma once

namespace KdMenuAccessibility {
void install();
}
