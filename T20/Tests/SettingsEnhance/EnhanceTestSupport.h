// A controller made from the source .ui files over a capability pool set up as the data
// source sets it up, with the scanner and the alerts of the enhancement panels under the
// test's control. The preferences file is the real one, in the test's private home.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <deque>
#include <memory>
#include <vector>

#include "CZQCapabilities.h"
#include "CapValueFunctions.h"
#include "ui/ComKestoElectronicsT20ZQUIController.h"
#include "ui/ZQEnhanceAlert.h"

// What the scanner answers through the data source.
struct FakeScanner {
    bool reachable = true;
    bool clearFails = false;
    bool setLengthFails = false;
    QVariantMap info{{"ScannerName", "Model T20"},  {"ScannerVersion", "1.07"}, {"TotalScanCount", 1200u},
                     {"RollerCount", 350u},         {"PadCount", 90u},          {"TotalCardScanCount", 12u},
                     {"MaxScanLength", 355600u},    {"SupportDfdByUSS", true}};
    std::vector<bool> clearedPads;        // every counter reset asked for (true: pad)
    std::vector<uint32_t> lengthsSent;    // every maximum scan length sent
    int infoReads = 0;
};

class EnhanceController : public ComKestoElectronicsT20ZQUIController {
public:
    explicit EnhanceController(FakeScanner* scanner);

    // Answers of the next alerts (tags), taken in order; OK when none is left.
    std::deque<int> alertAnswers;
    std::vector<ZQEnhanceAlert> alerts;
    bool hasPreview = false;
    int areaChanges = 0;
    int areaSyncs = 0;
    int paperRefreshes = 0;
    int areaDecisions = 0;

    void setPreviewImage(bool present) { mHasPreviewImage = present; }
    QStringList alertKeys() const;

    using ComKestoElectronicsT20ZQUIController::advanceModeView;
    using ComKestoElectronicsT20ZQUIController::simpleModeView;

protected:
    bool enhanceGetScannerInfo(QVariantMap* info) override;
    bool enhanceClearRollerCount(bool pad) override;
    bool enhanceSetMaxScanLength(uint32_t micrometres) override;
    int runEnhanceAlert(const ZQEnhanceAlert& alert) override;
    void enhanceChangeScanAreaSettingControls() override { ++areaChanges; }
    void enhanceSyncAreaSelectionUI() override { ++areaSyncs; }
    void enhanceRefreshPaperSizes() override { ++paperRefreshes; }
    void enhanceDecideScanArea() override { ++areaDecisions; }

private:
    FakeScanner* mScanner;
};

class EnhanceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;

    // A controller set up as the data source sets it up: the settings-only dialog shows the
    // advanced mode alone, the scanning dialog opens in the simple mode.
    std::unique_ptr<EnhanceController> MakeAdvanced();
    std::unique_ptr<EnhanceController> MakeSimple();
    std::unique_ptr<EnhanceController> MakeReady(bool scanning);

    int32_t Cap(uint16_t capId) { return GetCapSIntValue(pool, capId); }
    void SetCap(uint16_t capId, int32_t value) { SetCapSIntValue(pool, capId, value); }
    // The favourite name record of the pool: byte 0 and the decoded name.
    int FavoriteCount();
    QString FavoriteName();
    void SetFavoriteName(const QString& name);

    // The data source's preferences file.
    static QVariantMap ReadPreferences();
    static void WritePreferences(const QVariantMap& preferences);

    CZQCapabilities caps;
    CCapPool* pool = nullptr;
    QVariantMap parameters;
    FakeScanner scanner;
};

// The localised text of a key, as the panels show it.
QString Text(const char* key);
