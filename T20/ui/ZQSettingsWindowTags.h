// The tags of the settings window's controls: the window itself, its mode views, the
// palettes, sheets and panels the concerns load ("KestZQUI+<Concern>.ui"), the progress
// window, the scan panel and the alerts. The .ui files set these numbers as each control's
// "tag" property; the code names them only through this table. Windows that never share a
// container reuse the small button numbers (1 OK of a sheet, 2 Cancel, 3 OK of the window
// and Continue of an alert), so some names share a value.
//
// The controls-by-tag functions (ZQControlsByTag.h) take these names directly; `+tag` gives
// the number where an int is needed (a switch over a sender's tag, a list of tags).
#pragma once

enum class ZQTag : int {
    // ----- buttons that end a window; the settings window's own -----
    AlertCancel = 0,       // the reset-settings alert's Cancel; the custom gamma panel's Cancel
    SheetOK = 1,           // OK of a sheet or list panel
    AlertDefault = 1,      // the default button of the window state's alerts
    Cancel = 2,            // Cancel of the settings window, the progress window and the sheets
    OK = 3,                // OK of the settings window
    AlertContinue = 3,     // Continue of the continue-mode and double-feed alerts
    Reset = 4,             // Reset of the settings window

    // ----- favourites -----
    FavoritePopUp = 50,

    // ----- basic settings (both mode views) -----
    ColorMode = 100,
    PaperSize = 102,
    Resolution = 103,
    ScanSide = 110,
    SkewCorrection = 120,
    ReduceMoire = 121,     // in the image palette (advanced mode)
    ScanOption = 122,      // advanced mode only
    BasicSpare = 124,      // a place holder the panel hides

    // ----- detect-page-type sheet -----
    PageTypeThreshold = 160,
    PageTypeAmount = 161,
    PageTypeBWMode = 162,
    PageTypeTextBrightness = 163,
    PageTypeTextBrightnessValue = 164,
    PageTypeTextContrast = 165,
    PageTypeTextContrastValue = 166,
    PageTypeThresholdValue = 167,
    PageTypeAmountValue = 168,
    PageTypeMode = 169,
    PageTypeGrayThreshold = 500,
    PageTypeGrayAmount = 501,
    PageTypeGrayThresholdValue = 502,
    PageTypeGrayAmountValue = 503,

    // ----- blank-skip sheet -----
    BlankSkipSensitivity = 170,
    BlankSkipSensitivityValue = 171,

    // ----- scan area strip and the preference palette's unit and margin -----
    AreaWidthUnit = 180,
    AreaHeightUnit = 181,
    CustomArea = 182,
    AreaWidth = 185,
    AreaHeight = 186,
    Unit = 187,
    Margin = 188,
    MarginText = 189,
    RotateFeedingDirection = 190,
    CompactPaletteMarker = 191,  // a preference palette holding it has no margin and feeding-direction rows

    // ----- tone (simple and advanced views; the marks also on the page-type sheet) -----
    Brightness = 202,
    BrightnessNudge = 203,
    BrightnessField = 204,
    BrightnessDarkMark = 205,
    BrightnessLightMark = 206,
    BackBrightnessDarkMark = 207,
    BackBrightnessLightMark = 208,
    Contrast = 212,
    ContrastNudge = 213,
    ContrastField = 214,
    ContrastLowMark = 215,
    ContrastHighMark = 216,
    BackContrastLowMark = 217,
    BackContrastHighMark = 218,
    BackBrightnessEnabled = 220,
    BackBrightness = 223,
    BackBrightnessValue = 225,
    BackContrastEnabled = 230,
    BackContrast = 233,
    BackContrastValue = 235,

    // ----- gamma palette -----
    GammaMode = 240,
    GammaPaletteButton = 241,
    GammaSlider = 244,
    GammaValueText = 245,
    GammaChannel = 246,
    GammaMethod = 247,
    GammaInputBar = 248,
    GammaOutputBar = 249,

    // ----- image palette -----
    EdgeEmphasis = 302,
    ImageRotate = 311,
    Inverse = 320,
    TextDirection = 330,   // also in both mode views
    BleedThrough = 340,
    BleedThroughThreshold = 341,
    ColorSaturation = 350,
    RemoveShadow = 351,
    ColorDropOutFront = 362,
    ColorDropOutBack = 364,
    EPubFilter = 370,

    // ----- preference palette: feeding -----
    FeederJamless = 400,
    DoubleFeed = 411,
    DoubleFeedKind = 412,
    ManualFeed = 420,
    ManualFeedWaitTime = 422,
    ManualFeedWaitText = 423,

    // ----- prescan -----
    PrescanBox = 430,

    // ----- scanner information and maintenance panels -----
    InfoScannerName = 450,
    InfoBundleVersion = 451,
    InfoScannerVersion = 452,
    InfoTotalCount = 453,
    InfoRollerCount = 454,
    InfoPadCount = 455,
    InfoPlaceholder = 456,
    InfoCardCount = 457,
    InfoMaintenanceButton = 458,
    MaintenanceRollerCount = 460,
    MaintenancePadCount = 461,
    MaintenanceIcon = 462,
    MaintenanceRollerReset = 464,
    MaintenancePadReset = 465,
    MaintenanceMaxLength = 466,
    MaintenanceVerticalScaling = 468,
    MaintenancePadAnchor = 469,

    // ----- mode views' buttons -----
    AdvancedScan = 600,
    AdvancedPreview = 601,
    PreferencePaletteButton = 605,
    FeedingLabel = 606,
    ImagePaletteButton = 607,
    SimpleScan = 610,
    SimpleContinueScan = 611,

    // ----- preview tools and the window's corner buttons -----
    ZoomIn = 701,
    ZoomOut = 702,
    CropMode = 703,
    DragImageMode = 704,
    Info = 705,
    Help = 706,

    // ----- scan panel -----
    ScanPanelScan = 800,
    ScanPanelStop = 801,
    ScanPanelText = 802,

    // ----- custom paper panel -----
    CustomPaperName = 900,
    CustomPaperWidth = 901,
    CustomPaperHeight = 902,
    CustomPaperUnit = 903,
    CustomPaperSave = 904,
    CustomPaperRemove = 905,
    CustomPaperTable = 906,

    // ----- custom gamma panel -----
    CustomGammaName = 920,
    CustomGammaAdd = 921,
    CustomGammaRemove = 922,
    CustomGammaList = 923,

    // ----- favourite panel -----
    FavoriteName = 930,
    FavoriteSave = 931,
    FavoriteRemove = 932,
    FavoriteTable = 933,

    // ----- alerts' contents -----
    AlertIcon = 1000,
    AlertDoNotShow = 1001,
    AlertMessage = 1002,
    AlertThumbnail = 2000,
    AlertText = 2001,
};

// The number of a tag, where an int is needed (a case label, a list of ints).
constexpr int operator+(ZQTag tag) { return static_cast<int>(tag); }
