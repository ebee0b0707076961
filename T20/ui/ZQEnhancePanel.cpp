/*
 * Binds the panel to the ports it is given, kept as references that must outlive it, and finds
 * names for new favourites by testing them against the reserved names and the working list.
 */
#include "ui/ZQEnhancePanel.h"

#include "ui/ZQEnhanceAlert.h"
#include "ui/ZQFavoriteList.h"
#include "ui/ZQRollOverInitiator.h"

ZQEnhancePanel::ZQEnhancePanel(IZQSettingsModel& model, IZQPanelHost& host, IZQPreviewState& preview,
                               IZQScannerPort& scanner, IZQEnhanceDialogs& dialogs)
    : mModel(model), mHost(host), mPreview(preview), mScanner(scanner), mDialogs(dialogs) {}

// Out of line: the roll-over watchers are complete only here.
ZQEnhancePanel::~ZQEnhancePanel() = default;

int ZQEnhancePanel::containsFavoriteDataNames(const QString& name) const {
    for (const char* reserved : {"FavoriteSetting", "FavoriteSetting Add/Remove", "FavoriteSetting FullAuto"}) {
        // Reserved names are tested before the list, so an entry bearing one still answers
        // kZQFavoriteReservedName, not its row.
        if (name == ZQEnhanceLocalized(QString::fromLatin1(reserved))) return kZQFavoriteReservedName;
    }
    return ZQFavoriteIndexOf(favoriteWorkingList, name);
}

QString ZQEnhancePanel::untitledFavoriteName() const {
    return ZQUntitledName(ZQEnhanceLocalized(QStringLiteral("FavoriteName")),
                          [this](const QString& name) { return containsFavoriteDataNames(name) != -1; });
}
