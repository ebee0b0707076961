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

class BasicController;

// The custom paper panel's modal run and alerts, answered by the test.
struct BasicDialogs : IZQBasicDialogs {
    BasicController* owner = nullptr;
    std::function<int(BasicController&)> paperPanelScript;
    std::vector<int> alertAnswers;
    std::vector<EZQPaperAlert> alertsShown;
    std::vector<QString> alertNames;

    int runPaperPanelModalLoop(QWidget* panel) override;
    int runPaperAlert(EZQPaperAlert alert, const QString& name) override;
};

class BasicController : public ComKestoElectronicsT20ZQUIController {
public:
    explicit BasicController(std::unique_ptr<BasicDialogs> dialogs = std::make_unique<BasicDialogs>());
    ~BasicController() override;

private:
    std::unique_ptr<BasicDialogs> mDialogs;

public:
    // Runs inside the custom paper panel's modal run; ends it with what it returns unless
    // it ended the panel itself.
    std::function<int(BasicController&)>& paperPanelScript = mDialogs->paperPanelScript;
    // Answers of the panel's alerts, in order (1 OK, 0 Cancel); OK when none is left.
    std::vector<int>& alertAnswers = mDialogs->alertAnswers;
    std::vector<EZQPaperAlert>& alertsShown = mDialogs->alertsShown;
    std::vector<QString>& alertNames = mDialogs->alertNames;
    // What the basic panel told of user changes (each clears the favourite name).
    int favoriteClears = 0;

    // Replaces the image palette that holds the moire pop-up; the window's own when null.
    QWidget* imagePaletteForTest = nullptr;
    QWidget* moirePalette() const { return basic().basicImagePalette(); }
    void setPreviewImage(bool present) { mHasPreviewImage = present; }
    void setPositioningPrescan(bool on) { mPositioningPrescanMode = on; }

    using ComKestoElectronicsT20ZQUIController::scanAreaSettingView;

protected:
    QWidget* topLevelWindow(const QString& objectName) const override {
        if (imagePaletteForTest != nullptr && objectName == QLatin1String("mImagePalette")) return imagePaletteForTest;
        return ComKestoElectronicsT20ZQUIController::topLevelWindow(objectName);
    }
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
