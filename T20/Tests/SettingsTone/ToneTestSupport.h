// A settings window controller made from the source .ui files over a capability pool set
// up as the data source sets it up, with the panel's modal runs under the test's control.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

#include "CZQCapabilities.h"
#include "CapValueFunctions.h"
#include "ui/ComKestoElectronicsT20ZQUIController.h"

// The tone panel's modal windows, answered by the test.
struct ToneDialogs : IZQToneDialogs {
    // What the custom gamma panel's user does while it runs; answers the panel's result.
    std::function<int()> panelUser;
    // Answers of the panel's alerts, in order (1 first button, 0 the alternate); missing
    // answers take the alternate.
    std::vector<int> alertAnswers;
    QStringList alertMessages;
    int panelRuns = 0;

    int runCustomGammaPanelLoop() override {
        ++panelRuns;
        return panelUser ? panelUser() : 0;
    }
    int runCustomGammaAlert(const QString& message, const QString&, const QString&, const QString&) override {
        alertMessages << message;
        if (alertAnswers.empty()) return 0;
        const int answer = alertAnswers.front();
        alertAnswers.erase(alertAnswers.begin());
        return answer;
    }
};

class ToneController : public ComKestoElectronicsT20ZQUIController {
public:
    explicit ToneController(const QString& nibPath, std::unique_ptr<ToneDialogs> dialogs = std::make_unique<ToneDialogs>())
        : ComKestoElectronicsT20ZQUIController(nibPath, ZQPanelDialogs{dialogs.get()}), mDialogs(std::move(dialogs)) {}
    void setPreviewImage(bool present) { mHasPreviewImage = present; }
    QWidget* simpleView() const { return simpleModeView(); }
    QWidget* advanceView() const { return advanceModeView(); }

private:
    std::unique_ptr<ToneDialogs> mDialogs;

public:
    std::function<int()>& panelUser = mDialogs->panelUser;
    std::vector<int>& alertAnswers = mDialogs->alertAnswers;
    QStringList& alertMessages = mDialogs->alertMessages;
    int& panelRuns = mDialogs->panelRuns;

protected:
    bool confirmModeSwitch() override { return true; }
};

class ToneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;

    std::unique_ptr<ToneController> MakeReady();
    // Shows the advanced view (the mode switch resets the settings first).
    void ToAdvanced(ToneController& controller);
    // Selects the colour mode with that tag in the current view's colour-mode pop-up,
    // making the pop-up or the item when the view has none.
    void SelectColorMode(ToneController& controller, int tag);

    CZQCapabilities caps;
    CCapPool* pool = nullptr;
    QVariantMap parameters;
};

// The combo box with that tag in the container; a test failure when there is none.
QComboBox* Combo(QWidget* container, int tag);
