// Accessibility of the themed menu: an open menu panel reads as a pop-up menu whose children
// are its rows (menu items with their titles, enabled state and the highlight as their
// selected state); a pop-up button reads as a combo box whose only child, while its menu is
// open, is that menu. Installed once, when the first pop-up button or menu panel is made.
#pragma once

namespace KdMenuAccessibility {
void install();
}
