// The settings window's prescan: the prescan image and the preview's views (the document
// view with the crop rectangle, its scroll area, the box around them, the tool view and the
// scan-area strip), where the preview box last stood and the window width it needs, and what
// the preview's controls do (ZQPrescanPanel+Preview.cpp). The controller owns one and keeps
// the methods' names as a front that forwards here; the panel reaches the window, the other
// panels and the hooks tests override through the controller. The preview's views are loaded
// on first use, from const accessors as well.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QVariantList>

#include <optional>

class QScrollArea;
class QWidget;
class ComKestoElectronicsT20ZQPreviewFrameView;
class ComKestoElectronicsT20ZQUIController;

class ZQPrescanPanel {
public:
    explicit ZQPrescanPanel(ComKestoElectronicsT20ZQUIController& cntlr);
    ~ZQPrescanPanel();
    ZQPrescanPanel(const ZQPrescanPanel&) = delete;
    ZQPrescanPanel& operator=(const ZQPrescanPanel&) = delete;

    // The controller's methods of the same names forward here; setScanImage, applyImageFilter,
    // syncPrescanUI, initPrescanUI, clearScanImage, confirmPrescanWithColorDetect and
    // runPreviewAlert are the default bodies of hooks tests override, which the panel itself
    // calls through the controller.
    void setScanImage(const QImage& image, const QVariantList& params);
    void applyImageFilter();
    void requestImageFilter();
    void cancelImageFilterRequest();
    void syncPrescanUI();
    void setScanAreaSettingView(QWidget* view);
    void initPrescanUI();
    void clearScanImage();
    void updatePrescanControls();
    void updatePreviewMode();
    void changePreviewZoom(int tag);
    void changePreviewMode(int tag);
    void changePrescanControls();
    void showScanAreaSettingView(bool show, bool animate);
    void animationDidEnd();
    void showPreviewArea(bool show, bool adjustFrame);
    bool confirmPrescanWithColorDetect();
    bool runPreviewAlert(const QString& message, const QString& info, bool withCancel);
    std::optional<QImage> filterPreviewImage(const QImage& image);
    // Loads the preview's views on first use.
    void loadPrescanViews() const;


    QImage scanImage;
    QWidget* views = nullptr;  // holder of the preview's views while out of the window
    QScrollArea* previewFrame = nullptr;
    ComKestoElectronicsT20ZQPreviewFrameView* previewFrameView = nullptr;
    QWidget* previewFrameBox = nullptr;
    QWidget* toolView = nullptr;
    QWidget* scanAreaSettingView = nullptr;
    QWidget* simPreviewControlSeparator2 = nullptr;
    QWidget* simPreviewControllerView = nullptr;
    int previewFramePos = 0;
    QRect previewBoxFrame;  // bottom-up, as the box last stood in the window
    int minWindowWidth = -1;

private:
    void loadPrescanViewsNow();
    void wirePrescanActions();
    void syncPrescanOtherPanels();
    void showPreviewMemoryAlert();
    void shiftWindowContent(int dx);
    int baseLeftInset() const;
    void followWindowResize();
    void layOutBox();
    void fitWindowToScreen();

    // The width the preview area adds on the window's left while it is shown.
    int previewAreaWidth = 0;

    ComKestoElectronicsT20ZQUIController& mCntlr;
};
