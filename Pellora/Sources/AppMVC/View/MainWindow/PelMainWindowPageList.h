// PelMainWindowPageList: the main controller's page list as the preview sees it. Every call
// goes to the controller, which takes its page-list lock for each one, so a move or a removal
// is one locked step against the scan's writer threads.
#pragma once

#include <functional>

#include "KdPreviewPageList.h"

class AppMainCntlr;

class PelMainWindowPageList : public KdPreviewPageList {
public:
    // `controller` answers the controller of the moment (none while the window has none).
    explicit PelMainWindowPageList(std::function<AppMainCntlr*()> controller) : mController(std::move(controller)) {}

    int pageCount() const override;
    std::optional<QVariantMap> pageAtIndex(int index) const override;
    void setRotateAtIndex(int index, int code) override;
    bool isFreeScan() const override;
    void movePage(int from, int to) override;
    std::optional<QVariantMap> takePageAtIndex(int index) override;

private:
    std::function<AppMainCntlr*()> mController;
};
