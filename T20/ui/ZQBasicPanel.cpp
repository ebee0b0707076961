#include "ui/ZQBasicPanel.h"

// Without dialogs of its own the panel runs the custom paper panel and its alerts itself.
ZQBasicPanel::ZQBasicPanel(IZQSettingsModel& model, IZQPanelHost& host, IZQAreaPreview& preview,
                           IZQBasicDialogs* dialogs)
    : mModel(model), mHost(host), mPreview(preview), mDialogs(dialogs != nullptr ? dialogs : this) {}

// Out of line: ending the crop observers' registrations is the notification centre's.
ZQBasicPanel::~ZQBasicPanel() = default;
