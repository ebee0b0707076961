#include "ui/ZQTonePanel.h"

#include <QVariantMap>

#include "Foundation/Format.h"
#include "ui/ZQToneCustomGamma.h"
#include "ui/ZQToneStrings.h"

// The views belong to the host's windows and the modal loop to the panel's run.
ZQTonePanel::ZQTonePanel(IZQSettingsModel& model, IZQPanelHost& host, IZQPreviewState& preview,
                         IZQToneDialogs* dialogs)
    : mModel(model), mHost(host), mPreview(preview), mDialogs(dialogs != nullptr ? dialogs : this) {}
ZQTonePanel::~ZQTonePanel() = default;

int ZQTonePanel::containsCustomGammaDataNames(const QString& name) const {
    for (int i = 0; i < customGammaWorkingList.size(); ++i)
        if (customGammaWorkingList.at(i).toMap().value(ZQCustomGammaKey::Name).toString() == name) return i;
    for (const char* reserved : {"Gamma Normal", "Gamma Custom", "Gamma Add/Remove"})
        if (name == ZQToneLocalized(reserved)) return kReservedName;
    return -1;
}

QString ZQTonePanel::untitledGammaDataName() const {
    const QString base = ZQToneLocalized("CustomGammaName");
    if (containsCustomGammaDataNames(base) == -1) return base;
    // The list holds at most 50 sets, so a free number is always found well before this.
    for (int n = 2; n < 1000; ++n) {
        const QString name = kd::formatString(QStringLiteral("%@-%d"), {base, n});
        if (containsCustomGammaDataNames(name) == -1) return name;
    }
    return base;
}
