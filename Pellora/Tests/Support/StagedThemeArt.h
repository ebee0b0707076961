// The theme engine drawing from the staged application bundle's artwork, as the program does
// from its own bundle, for tests that look at windows with their real images without making
// that bundle the main bundle (their texts stay what the test chose). Loads the default theme
// (dark background, blue items) with it.
#pragma once

#include <QString>

#include "Foundation/Bundle.h"
#include "Foundation/BundleImage.h"
#include "KdUI.h"

inline const kd::Bundle* stagedApplicationBundle() {
    return kd::Bundle::withPath(QStringLiteral(KD_STAGE_DIR) + QStringLiteral("/share/Pellora"));
}

inline void useStagedThemeArt() {
    KdUI::setImageLookup([](const QString& name) {
        const kd::Bundle* bundle = stagedApplicationBundle();
        return bundle ? kd::imageNamed(*bundle, name, QStringLiteral("Theme")) : QImage();
    });
    KdUI::setBackgroundTheme(0, false);
    KdUI::setItemTheme(1, false);
}
