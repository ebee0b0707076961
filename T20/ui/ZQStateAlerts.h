// What the settings window keeps for its alerts: the alert windows of the .ui, the modal run
// of the one showing and its answer, and the double-feed alert's thumbnail task. The
// controller owns one and its State categories (+State.cpp, +StateScanner.cpp) fill it.
#pragma once

#include <memory>

class QEventLoop;
class QWidget;
struct ZQThumbnailTaskState;

class ZQStateAlerts {
public:
    ZQStateAlerts();
    ~ZQStateAlerts();
    ZQStateAlerts(const ZQStateAlerts&) = delete;
    ZQStateAlerts& operator=(const ZQStateAlerts&) = delete;

    QWidget* resetSettingsAlert = nullptr;
    QWidget* rollerExchangeAlert = nullptr;
    QWidget* padExchangeAlert = nullptr;
    QWidget* doubleFeedErrorAlert = nullptr;
    QWidget* continueModeAlert = nullptr;
    std::shared_ptr<ZQThumbnailTaskState> thumbnailTask;
    std::unique_ptr<QEventLoop> alertLoop;
    int alertResult = 0;
};
