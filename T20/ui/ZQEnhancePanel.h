// What the settings window keeps for image enhancement, the preference palette, the scanner
// information and maintenance panels, the favourites and the roll-over buttons: the windows
// loaded from "KestZQUI+Enhance.ui", the views inside them the panels fill, the scanner
// information they show and the favourite panel's working list. The controller owns one and
// its Enhance categories (+Enhance.cpp, +EnhanceExtra.cpp, +EnhanceFavorite.cpp,
// +EnhanceRollOver.cpp) fill it; nothing else writes it.
#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class QWidget;
class ComKestoElectronicsT20FRollOverInitiator;

class ZQEnhancePanel {
public:
    ZQEnhancePanel();
    ~ZQEnhancePanel();
    ZQEnhancePanel(const ZQEnhancePanel&) = delete;
    ZQEnhancePanel& operator=(const ZQEnhancePanel&) = delete;

    // Index >= 1 of the name in the favourite working list, kZQFavoriteReservedName for a
    // reserved name, -1 otherwise.
    int containsFavoriteDataNames(const QString& name) const;
    // The untitled favourite name, numbered past the names the working list holds.
    QString untitledFavoriteName() const;

    bool windowsLoaded = false;
    QWidget* imagePalette = nullptr;
    QWidget* preferencePalette = nullptr;
    QWidget* infoPanel = nullptr;
    QWidget* maintenancePanel = nullptr;
    QWidget* favoritePanel = nullptr;
    QWidget* scannerInfoView = nullptr;
    QWidget* padCountView = nullptr;
    QWidget* maintenanceTextView = nullptr;
    QWidget* simpleView = nullptr;
    QWidget* advanceView = nullptr;
    // What the scanner information and maintenance panels show; empty until read.
    QVariantMap scannerInfo;
    // The favourite panel's working list while it is open: row 0 the full-auto entry.
    QVariantList favoriteWorkingList;
    // One roll-over watcher for the settings window and one for the scan panel.
    std::shared_ptr<ComKestoElectronicsT20FRollOverInitiator> rollOverInitiator;
    std::shared_ptr<ComKestoElectronicsT20FRollOverInitiator> scanPanelRollOverInitiator;
};
