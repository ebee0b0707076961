// The settings window's basic settings (colour mode, paper size, resolution, scan side, skew
// correction, moire reduction, scan option) with their page-type and blank-skip sheets, the
// custom paper sizes and the scan area: the views, the sheets and the custom paper panel
// from "KestZQUI+Basic.ui", the custom paper panel's working list and modal run, the preview
// frame state the scan area keeps in step, and what the controls do (ZQBasicPanel+Settings.cpp,
// +Paper.cpp, +Area.cpp).
//
// The panel reads and writes the settings model, finds its place in the window through the
// panel host, reads and sets the preview's crop frame through IZQAreaPreview and runs the
// custom paper panel and its alerts through IZQBasicDialogs. What the user changed it tells
// by its signals; the crop notifications of the preview frame it observes end with it.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "Foundation/NotificationCenter.h"
#include "ui/ZQPanelPorts.h"

class ComKestoElectronicsT20ZQPreviewFrameView;
class QWidget;

inline constexpr const char* kZQBasicCropChangingNotification = "PreviewFrameCropChanging";
inline constexpr const char* kZQBasicCropChangedNotification = "PreviewFrameCropChanged";

// The preview the scan area works with: its document view (crop rectangle, page size) and
// the strip of area fields that slides in under it.
class IZQAreaPreview : public IZQPreviewState {
public:
    // Null while the window has no preview.
    virtual ComKestoElectronicsT20ZQPreviewFrameView* previewFrame() const = 0;
    // The preview takes the strip over.
    virtual void setScanAreaSettingView(QWidget* view) = 0;
    // The image shown is a positioning prescan's.
    virtual bool isPositioningPrescan() const = 0;
};

// The three alerts of the custom paper panel.
enum class EZQPaperAlert { NotUsable, AlreadyExists, Remove };

// The custom paper panel's modal windows; tests answer them without a user.
class IZQBasicDialogs {
public:
    virtual ~IZQBasicDialogs() = default;
    // The panel's modal run: returns the code exitPaperEditPanel ends it with.
    virtual int runPaperPanelModalLoop(QWidget* panel) = 0;
    // Each answers 1 for OK and 0 for Cancel.
    virtual int runPaperAlert(EZQPaperAlert alert, const QString& name) = 0;
};

class ZQBasicPanel : public QObject, public IZQBasicDialogs {
    Q_OBJECT
public:
    // Without dialogs the panel runs its own.
    ZQBasicPanel(IZQSettingsModel& model, IZQPanelHost& host, IZQAreaPreview& preview,
                 IZQBasicDialogs* dialogs = nullptr);
    ~ZQBasicPanel() override;
    ZQBasicPanel(const ZQBasicPanel&) = delete;
    ZQBasicPanel& operator=(const ZQBasicPanel&) = delete;

    // The preview frame's state that the area uses (base size and resolution, minimum crop
    // size, crop rectangle in base units, crop tracking, the empty preview's message).
    struct FrameState {
        double baseWidth = 0;
        double baseHeight = 0;
        double baseResolution = 0;
        double minCropWidth = 0;
        double minCropHeight = 0;
        QRectF cropRect;
        bool mouseTracker = false;
        QString infoMessage;
    };

    // Change methods take the control that was used, or null when another method runs them; only
    // a control (a user change) opens a sheet or runs the follow-ups of a paper size change.
    void initBasicSettingUI();
    void initAreaSelectionUI();
    // Takes the scan-area controls into the capabilities: for a prescan decideScanArea(true),
    // otherwise refrectScanAreaControls and decideScanArea(false).
    void takeScanAreaControls(bool forPrescan);
    void resetScanArea();

    // ----- basic settings panel (ZQBasicPanel+Settings.cpp) -----
    void syncBasicSettingUI();
    void buildColorModeControls();
    void updateColorModeControls();
    void changeColorModeControls(QWidget* sender);
    void changeDetectPageTypePanelControls(QWidget* sender);
    void detectPageTypeSheetDidEnd(int returnCode);
    void buildPaperSizeControls();
    void updatePaperSizeControls();
    void changePaperSizeControls(QWidget* sender);
    void updateResolutionControls();
    void changeResolutionControls(QWidget* sender);
    void buildScanSideControls();
    void updateScanSideControls();
    void changeScanSideControls(QWidget* sender);
    void blankSkipSheetDidEnd(int returnCode);
    void updateSkewCorrectionControls();
    void changeSkewCorrectionControls(QWidget* sender);
    void updateSkewMethodControls();
    void changeSkewMethodControls(QWidget* sender);
    void buildReduceMoireControls();
    void updateReduceMoireControls();
    void changeReduceMoireControls(QWidget* sender);
    void updateScanOptionControls();
    void changScanOptionControls(QWidget* sender);

    // The palettes holding the moire pop-up (ReduceMoire) and the unit and margin controls (Unit,
    // MarginText), found among the host's windows; null while the window has none.
    QWidget* basicImagePalette() const;
    QWidget* basicPreferencePalette() const;
    // Shows a sheet window-modally on the settings window; its button tagged 1 ends it with 1,
    // any other button with that button's tag, and then `didEnd` runs with that code.
    void beginBasicSheet(QWidget* sheet, void (ZQBasicPanel::*didEnd)(int));
    QWidget* basicSheet(const char* objectName) const;

    // ----- custom paper sizes (ZQBasicPanel+Paper.cpp) -----
    // Runs the custom paper panel; 1 for OK, which stored the list. `name` becomes the paper last
    // saved while the panel was open, when it is still in the list (else empty).
    int runModalPaperEditPanel(QString* name);
    void exitPaperEditPanel(QWidget* sender);
    void changeCustomPaper(QWidget* sender);
    void drawCustomPaperSize();
    void setCustomPaperSize(float width, float height);
    void setPaperSizeEditTextBehavior();
    void syncCustomPaperUI();
    // Index of the first built-in paper with that localised name, 1000 for a reserved name,
    // else -1.
    int containsOriginalPaperNames(const QString& name) const;
    int containsCustomPaperNames(const QString& name) const;
    QString untitledPaperName() const;
    int numberOfRowsInCustomPaperTableView(QWidget* table) const;
    QString customPaperTableViewObjectValue(QWidget* table, int row) const;
    void customPaperTableViewSelectionDidChange(QWidget* table);
    void customPaperControlTextDidChange(QWidget* field);
    // The panel's own modal windows, used when it was given no dialogs.
    int runPaperPanelModalLoop(QWidget* panel) override;
    int runPaperAlert(EZQPaperAlert alert, const QString& name) override;
    void reloadCustomPaperTable();
    QVariantMap* supportedPapers();
    QVariantList originalPapers();
    QVariantList customPapers();

    // ----- scan area (ZQBasicPanel+Area.cpp) -----
    void syncScanArea();
    void decideScanArea(bool fromPaper);
    void syncAreaSelectionUI();
    void drawScanSize(float width, float height);
    void drawMarginSize();
    // A crop rectangle the preview frame reports while dragging (changed false) or at the end.
    void handlePreviewFrameCropChange(const QString& name, const QRectF& crop);
    void changeScanSize(QWidget* sender);
    void updateScanAreaSettingControls();
    void changeScanAreaSettingControls(QWidget* sender);
    void refrectScanAreaControls();
    bool customAreaAllowed();
    int areaUnit();
    // A control of the scan-area strip (AreaWidth, AreaHeight, AreaWidthUnit, AreaHeightUnit), found in the strip whether or not it
    // is in the window.
    QWidget* areaItem(int tag) const;

    // The preview frame's state as the area last saw it.
    const FrameState& areaFrame() const;
    // The same, read again from the preview's document view when the window has one.
    FrameState& frameState();
    // Sets the crop rectangle on the preview frame: kept within the page and at least the
    // minimum size, then reported with "PreviewFrameCropChanged".
    void setAreaCropRect(const QRectF& crop);
    // Sets the preview frame up for a page in 1/1200 inch.
    void setAreaFramePage(double width, double height, double minimumCrop, const QString& message);
    void setAreaMouseTracker(bool on);

    bool loaded = false;
    QWidget* simpleView = nullptr;
    QWidget* advanceView = nullptr;
    QWidget* areaFields = nullptr;
    QWidget* detectPageTypePanel = nullptr;
    QWidget* blankSkipPanel = nullptr;
    QWidget* customPaperPanel = nullptr;
    // "SupportedPapers" when the parameters hold the dictionary itself rather than the data
    // source's.
    QVariantMap localPapers;
    // The custom paper panel's working list while it is open.
    QVariantList temporaryData;
    QEventLoop* paperLoop = nullptr;
    int paperResult = 0;
    void (ZQBasicPanel::*sheetDidEnd)(int) = nullptr;
    FrameState frame;

signals:
    // The user changed a setting, so no favourite describes the settings now.
    void userChanged();
    // A sheet's settings were taken into the model; the favourite shown may name them.
    void sheetSettingsTaken();
    // Settings other panels show changed: the image palette's, the tone's, the preference
    // palette's, the extra settings'.
    void othersAffected(bool imageEnhance, bool tone, bool preferencePalette, bool extraSetting);
    // The scan area changed; the preview lays its controls out again.
    void areaChanged();
    // The positioning prescan's image no longer shows the area; the preview drops it.
    void previewOutdated();
    // The area's controls were set up; the unit and margin controls follow them.
    void areaControlsInitialised();

private:
    void observeCrop();
    static void syncStaticText(QWidget* view);
    CCapPool* settings() const { return mModel.settings(); }
    QWidget* mainWindow() const { return mHost.mainWindow(); }
    QWidget* currentView() const { return mHost.currentView(); }
    bool isSimpleMode() const { return mHost.isSimpleMode(); }

    IZQSettingsModel& mModel;
    IZQPanelHost& mHost;
    IZQAreaPreview& mPreview;
    IZQBasicDialogs* mDialogs;
    kd::ObserverRegistration mCropChanging;
    kd::ObserverRegistration mCropChanged;
};

// Tag of the button that accepts a sheet or panel.
inline constexpr int kZQBasicTagOK = 1;
// Item tags of the paper size pop-up.
inline constexpr int kZQPaperTagCustom = -2;
inline constexpr int kZQPaperTagMaxSize = -1;
inline constexpr int kZQPaperTagDetect = -3;
inline constexpr int kZQPaperTagCustomize = -4;
// The automatic resolution item.
inline constexpr int kZQResolutionTagAuto = -300;

// A localisation key of the data source bundle's strings (the key itself when missing).
QString ZQBasicLocalized(const QString& key);
