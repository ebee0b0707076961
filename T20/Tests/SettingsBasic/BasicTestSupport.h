// A settings window controller made from the source .ui files over a capability pool set
// up as the data source sets it up, with the panel's modal runs and palettes under the
// test's control.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

#include "CZQCapabilities.h"
#include "CapValueFunctions.h"
#include "ui/ComKestoElectronicsT20ZQUIController.h"
#include "ui/ZQBasicPanel.h"

class BasicController : public ComKestoElectronicsT20ZQUIController {
public:
    BasicController();
    ~BasicController() override;

    // Runs inside the custom paper panel's modal run; ends it with what it returns unless
    // it ended the panel itself.
    std::function<int(BasicController&)> paperPanelScript;
    // Answers of the panel's alerts, in order (1 OK, 0 Cancel); OK when none is left.
    std::vector<int> alertAnswers;
    std::vector<EZQPaperAlert> alertsShown;
    std::vector<QString> alertNames;
    int favoriteClears = 0;

    // Replaces the image palette that holds the moire pop-up; the window's own when null.
    QWidget* imagePaletteForTest = nullptr;
    QWidget* moirePalette() const { return basicImagePalette(); }
    void setPreviewImage(bool present) { mHasPreviewImage = present; }
    void setPositioningPrescan(bool on) { mPositioningPrescanMode = on; }

    using ComKestoElectronicsT20ZQUIController::areaFrame;
    using ComKestoElectronicsT20ZQUIController::basicSheet;
    using ComKestoElectronicsT20ZQUIController::buildColorModeControls;
    using ComKestoElectronicsT20ZQUIController::changeColorModeControls;
    using ComKestoElectronicsT20ZQUIController::changeCustomPaper;
    using ComKestoElectronicsT20ZQUIController::changePaperSizeControls;
    using ComKestoElectronicsT20ZQUIController::changeResolutionControls;
    using ComKestoElectronicsT20ZQUIController::changeScanAreaSettingControls;
    using ComKestoElectronicsT20ZQUIController::changeScanSideControls;
    using ComKestoElectronicsT20ZQUIController::changeScanSize;
    using ComKestoElectronicsT20ZQUIController::changScanOptionControls;
    using ComKestoElectronicsT20ZQUIController::changeSkewCorrectionControls;
    using ComKestoElectronicsT20ZQUIController::customPaperPanel;
    using ComKestoElectronicsT20ZQUIController::decideScanArea;
    using ComKestoElectronicsT20ZQUIController::exitPaperEditPanel;
    using ComKestoElectronicsT20ZQUIController::initAreaSelectionUI;
    using ComKestoElectronicsT20ZQUIController::initBasicSettingUI;
    using ComKestoElectronicsT20ZQUIController::refrectScanAreaControls;
    using ComKestoElectronicsT20ZQUIController::resetScanArea;
    using ComKestoElectronicsT20ZQUIController::scanAreaSettingView;
    using ComKestoElectronicsT20ZQUIController::runModalPaperEditPanel;
    using ComKestoElectronicsT20ZQUIController::setAreaCropRect;
    using ComKestoElectronicsT20ZQUIController::syncAreaSelectionUI;
    using ComKestoElectronicsT20ZQUIController::syncBasicSettingUI;
    using ComKestoElectronicsT20ZQUIController::syncScanArea;
    using ComKestoElectronicsT20ZQUIController::untitledPaperName;
    using ComKestoElectronicsT20ZQUIController::numberOfRowsInCustomPaperTableView;
    using ComKestoElectronicsT20ZQUIController::updatePaperSizeControls;
    using ComKestoElectronicsT20ZQUIController::updateColorModeControls;
    using ComKestoElectronicsT20ZQUIController::EZQPaperAlert;

protected:
    int runPaperPanelModalLoop(QWidget* panel) override;
    int runPaperAlert(EZQPaperAlert alert, const QString& name) override;
    QWidget* basicImagePalette() const override {
        return imagePaletteForTest != nullptr ? imagePaletteForTest : ComKestoElectronicsT20ZQUIController::basicImagePalette();
    }
    void basicClearFavorite() override { ++favoriteClears; }
};

class BasicTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;

    // A controller set up as the data source sets it up; the advanced tab is chosen when
    // advanced is true.
    std::unique_ptr<BasicController> Make(bool scanning = true, bool advanced = true);

    int32_t Cap(uint16_t capId) const { return GetCapSIntValue(pool, capId); }
    void SetCap(uint16_t capId, int32_t value) { SetCapSIntValue(pool, capId, value); }
    QString CustomPaperName() const;
    void SetCustomPaperName(const QString& name);
    // Picks the item with that tag (or title) in a pop-up and runs its action as the user would.
    static void Choose(QWidget* container, int tag, int itemTag);
    static void ChooseIndex(QWidget* container, int tag, int index);
    static QStringList Titles(QWidget* container, int tag);
    static QList<int> ItemTags(QWidget* container, int tag);

    CZQCapabilities caps;
    CCapPool* pool = nullptr;
    QVariantMap parameters;
    QVariantMap* papers = nullptr;
};
