// The settings window's image enhancement (the image palette; text direction in both mode
// views), the preference palette with double feed, manual feed, unit and margin, the scanner
// information and maintenance panels, and the favourites: the windows loaded from
// "KestZQUI+Enhance.ui", the views inside them, the scanner information they show, the
// favourite panel's working list, and what the controls do (ZQEnhancePanel+Image.cpp,
// +Extra.cpp, +Favorite.cpp). The roll-over watchers it keeps are the controller's to start.
//
// The panel reads and writes the settings model and the data source's preferences file,
// finds its place in the window through the panel host, reaches the scanner through
// IZQScannerPort and runs its alerts through IZQEnhanceDialogs. Every user change ends by
// clearing the favourite name. What the scan area and the other panels must follow it tells
// by its signals.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <memory>

#include "ui/ZQPanelPorts.h"

class QWidget;
class ComKestoElectronicsT20FRollOverInitiator;
struct ZQEnhanceAlert;

// The scanner, reached through the data source; tests answer for it.
class IZQScannerPort {
public:
    virtual ~IZQScannerPort() = default;
    // What the window's set-up read of the scanner; empty when nothing was read.
    virtual const QVariantMap& scannerInfo() const = 0;
    // Each false when the scanner cannot be reached.
    virtual bool enhanceGetScannerInfo(QVariantMap* info) = 0;
    virtual bool enhanceClearRollerCount(bool pad) = 0;
    virtual bool enhanceSetMaxScanLength(uint32_t micrometres) = 0;
};

// The panels' alerts; tests answer them without a user.
class IZQEnhanceDialogs {
public:
    virtual ~IZQEnhanceDialogs() = default;
    // Runs an alert modally and answers the tag of the button that ended it
    // (kZQEnhanceAlertOK or kZQEnhanceAlertCancel).
    virtual int runEnhanceAlert(const ZQEnhanceAlert& alert) = 0;
};

class ZQEnhancePanel : public QObject {
    Q_OBJECT
public:
    ZQEnhancePanel(IZQSettingsModel& model, IZQPanelHost& host, IZQPreviewState& preview, IZQScannerPort& scanner,
                   IZQEnhanceDialogs& dialogs);
    ~ZQEnhancePanel() override;
    ZQEnhancePanel(const ZQEnhancePanel&) = delete;
    ZQEnhancePanel& operator=(const ZQEnhancePanel&) = delete;

    // Change methods take the control that sent them (null where another method calls them
    // without one); every user change ends by clearing the favourite name.

    // ----- image enhancement (image palette; TextDirection in both mode views) -----
    void initImageEnhanceUI();
    void syncImageEnhanceUI();
    void updateEdgeEmphasisControls();
    void changeEdgeEmphasisControls(QWidget* sender);
    void updateImageRotateControls();
    void changeImageRotateControls(QWidget* sender);
    void updateInverseControls();
    void changeInverseControls(QWidget* sender);
    void updateRecognizeDirectionDetectControls();
    void changeRecognizeDirectionDetectControls(QWidget* sender);
    // BleedThroughThreshold changes the threshold, any other sender the on/off control.
    void updateBleedThroughControls();
    void changeBleedThroughControls(QWidget* sender);
    void updateColorSaturationControls();
    void changeColorSaturationControls(QWidget* sender);
    void updateRemoveShadowControls();
    void changeRemoveShadowControls(QWidget* sender);
    // ColorDropOutBack is the back side, any other sender the front.
    void updateColorDropOutControls();
    void changeColorDropOutControls(QWidget* sender);
    void updateEPubFilterControls();
    void changeEPubFilterControls(QWidget* sender);
    void showHideImagePalette(QWidget* sender = nullptr);

    // ----- preference palette, double feed, scanner information and maintenance -----
    void initExtraSettingUI();
    void syncExtraSettingUI();
    void syncPreferencePalette();
    void buildDoubleFeedControls();
    void updateDoubleFeedControls();
    void changeDoubleFeedControls(QWidget* sender);
    void updateFeederJamlessControls();
    void changeFeederJamlessControls(QWidget* sender);
    // ManualFeed the manual feed, ManualFeedWaitTime the wait time; another sender writes nothing but synchronises.
    void updateManualFeedControls();
    void changeManualFeedControls(QWidget* sender);
    // Run by the area panel's initialisation as well.
    void updateUnitControls();
    void changeUnitControls(QWidget* sender);
    void updateMarginControls();
    void changeMarginControls(QWidget* sender);
    void updateRotateFeedingDirectionControls();
    void changeRotateFeedingDirectionControls(QWidget* sender);
    void showHidePreferencePalette(QWidget* sender = nullptr);

    void initScannerInformationPanel();
    void showScannerInformationPanel(QWidget* sender = nullptr);
    void updateScannerInformationPanelControls();
    void showMaintenancePanel(QWidget* sender = nullptr);
    void updateMaintenancePanelControls(bool keepSelection);
    void resetRollerCounter(QWidget* sender);
    void changeMaxScanLength(QWidget* sender);
    void exitMaintenancePanel();
    void changeVerticalScalingControlValue(QWidget* sender);
    void showDeviceNotFoundError();

    // ----- favourites -----
    void buildFavoriteControls();
    void updateFavoriteControls();
    // The favourite pop-up's action; null clears the favourite name.
    void changeFavoriteControls(QWidget* sender);
    // Runs the favourite panel modally; on OK the list goes to the preferences file and
    // *chosenName is the name saved last while the panel was open (empty when none is left).
    int runModalFavoritePanel(QString* chosenName);
    void exitFavoritePanel(QWidget* sender);
    void changeFavoriteItems(QWidget* sender);
    void syncFavoriteUI();
    int numberOfRowsInFavoriteTableView(QWidget* table) const;
    QVariant favoriteTableViewObjectValue(QWidget* table, int row) const;
    void favoriteTableViewSelectionDidChange(QWidget* table);
    void favoriteControlTextDidChange(QWidget* field);

    // Loads the panel's windows on first use (the roll-over buttons need them before set-up).
    void loadEnhanceWindows();
    // Index >= 1 of the name in the favourite working list, kZQFavoriteReservedName for a
    // reserved name, -1 otherwise.
    int containsFavoriteDataNames(const QString& name) const;
    // The untitled favourite name, numbered past the names the working list holds.
    QString untitledFavoriteName() const;

    // The data source's preferences file, read whole and written back whole and atomically.
    // False (and *preferences untouched) when the file is missing or unreadable.
    static bool readPreferences(QVariantMap* preferences);
    static bool writePreferences(const QVariantMap& preferences);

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
    // What the scanner information and maintenance panels show ("ScannerName",
    // "ScannerVersion", the counters, "MaxScanLength", "SupportDfdByUSS"); empty until read.
    QVariantMap scannerInfo;
    // The favourite panel's working list while it is open: row 0 the full-auto entry.
    QVariantList favoriteWorkingList;
    // One roll-over watcher for the settings window and one for the scan panel.
    std::shared_ptr<ComKestoElectronicsT20FRollOverInitiator> rollOverInitiator;
    std::shared_ptr<ComKestoElectronicsT20FRollOverInitiator> scanPanelRollOverInitiator;

signals:
    // The text-direction detection changed: the scan-area controls follow it.
    void areaControlsChanged();
    // The unit or margin changed: the scan area's selection shows them.
    void areaUnitChanged();
    // The physical height changed: the paper sizes are offered again.
    void physicalHeightChanged();
    // The scan area no longer fits the settings (rotation, maximum length): it is reset.
    void areaOutdated();
    // The area controls are wanted in the capabilities (before a favourite is stored, after
    // the paper sizes changed).
    void areaToBeTaken();
    // The favourite pop-up chose the full-auto settings; the window sets them.
    void fullAutoChosen();
    // A favourite replaced the settings; every panel shows them afresh.
    void settingsReplaced();

private:
    void wireExtraControls();
    void wireFavoriteControls();
    void layOutPreferencePalette();
    void layOutMaintenancePanel();
    void setMaintenanceTextEnabled(bool enabled);
    void reloadFavoriteTable();
    CCapPool* settings() const { return mModel.settings(); }
    QWidget* mainWindow() const { return mHost.mainWindow(); }
    bool isSimpleMode() const { return mHost.isSimpleMode(); }
    QWidget* currentView() const { return mHost.currentView(); }

    IZQSettingsModel& mModel;
    IZQPanelHost& mHost;
    IZQPreviewState& mPreview;
    IZQScannerPort& mScanner;
    IZQEnhanceDialogs& mDialogs;
};
