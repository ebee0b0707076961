// What the settings window keeps for the prescan: the prescan image and the preview's views
// (the document view with the crop rectangle, its scroll area, the box around them, the tool
// view and the scan-area strip), where the preview box last stood and the window width it
// needs. The controller owns one and its Prescan category (+Prescan.cpp) fills it; the
// preview's views are loaded on first use, from const accessors as well.
#pragma once

#include <QImage>
#include <QRect>

class QScrollArea;
class QWidget;
class ComKestoElectronicsT20ZQPreviewFrameView;

class ZQPrescanPanel {
public:
    ZQPrescanPanel();
    ~ZQPrescanPanel();
    ZQPrescanPanel(const ZQPrescanPanel&) = delete;
    ZQPrescanPanel& operator=(const ZQPrescanPanel&) = delete;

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
};
