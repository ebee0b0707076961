#include "ui/ZQBasicPanel.h"

// Out of line: ending the crop observers' registrations is the notification centre's.
ZQBasicPanel::ZQBasicPanel() = default;
ZQBasicPanel::~ZQBasicPanel() = default;
