/*
 * Builds settings controllers over a fresh capability pool and answers their scanner requests and
 * alerts from data the test controls. SetUp clears the saved preferences and fills the pool and
 * the parameters, which the Make functions then hand to a controller. The controller and the
 * fixture share one FakeScanner: requests are recorded there, and successful ones change what the
 * next read reports. Alerts are recorded too and answered from a queue, so no dialog waits for a
 * user.
 */
#include "EnhanceTestSupport.h"

#include <QFile>

#include "Foundation/Bundle.h"
#include "Foundation/PropertyList.h"
#include "Foundation/UserDefaults.h"
#include "kd/TwainCustom.h"
#include "ui/ZQFavoriteName.h"

namespace {

QString PreferencesPath() { return kd::UserDefaults::pathForIdentifier(QStringLiteral("com.kestoElectronics.t20")); }

}  // namespace

QString Text(const char* key) { return ZQEnhanceLocalized(QString::fromLatin1(key)); }

// The scanner is only pointed to, not owned, and has to outlive the controller.
EnhanceController::EnhanceController(FakeScanner* scanner)
    : ComKestoElectronicsT20ZQUIController(QStringLiteral(KD_SOURCE_DIR "/T20/Resources/KestZQUI.ui")), mScanner(scanner) {}

QStringList EnhanceController::alertKeys() const {
    QStringList keys;
    for (const ZQEnhanceAlert& alert : alerts) keys << alert.messageKey;
    return keys;
}

bool EnhanceController::enhanceGetScannerInfo(QVariantMap* info) {
    // Counted before the reachability check, so failed reads show up as well.
    ++mScanner->infoReads;
    if (!mScanner->reachable) return false;
    *info = mScanner->info;
    return true;
}

bool EnhanceController::enhanceClearRollerCount(bool pad) {
    mScanner->clearedPads.push_back(pad);
    if (!mScanner->reachable || mScanner->clearFails) return false;
    // Zeroes the counter only on success; a panel that reads the information again then sees the
    // reset, as with a real device.
    mScanner->info.insert(pad ? QStringLiteral("PadCount") : QStringLiteral("RollerCount"), 0u);
    return true;
}

bool EnhanceController::enhanceSetMaxScanLength(uint32_t micrometres) {
    // The attempt is kept even if it fails, so a test can tell a refused length from one never
    // sent.
    mScanner->lengthsSent.push_back(micrometres);
    if (!mScanner->reachable || mScanner->setLengthFails) return false;
    mScanner->info.insert(QStringLiteral("MaxScanLength"), micrometres);
    return true;
}

int EnhanceController::runEnhanceAlert(const ZQEnhanceAlert& alert) {
    alerts.push_back(alert);
    // Falls back to OK once the queue is empty, so a test queues answers only up to the last one
    // that matters.
    if (alertAnswers.empty()) return kZQEnhanceAlertOK;
    const int answer = alertAnswers.front();
    alertAnswers.pop_front();
    return answer;
}

void EnhanceTest::SetUpTestSuite() {
    kd::Bundle::setMainBundlePath(QStringLiteral(KD_STAGE_DIR "/lib/twain/T20.ds"));
}

void EnhanceTest::SetUp() {
    // Must come before the capabilities are set up, or settings left by an earlier test could find
    // their way into the pool.
    QFile::remove(PreferencesPath());
    ASSERT_TRUE(caps.SetupCapabilities(CZQCapabilities::SSetupInputs{}));
    pool = caps.Pool();
    caps.SetupUserInterfaceParameters(&parameters);
}

std::unique_ptr<EnhanceController> EnhanceTest::MakeReady(bool scanning) {
    auto controller = std::make_unique<EnhanceController>(&scanner);
    // EXPECT instead of ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_NE(controller->mainWindow(), nullptr) << "KestZQUI.ui was not found";
    EXPECT_TRUE(controller->setupMainUIWithParam(&parameters, scanning));
    return controller;
}

std::unique_ptr<EnhanceController> EnhanceTest::MakeAdvanced() {
    auto controller = MakeReady(false);
    EXPECT_FALSE(controller->isSimpleMode());
    return controller;
}

std::unique_ptr<EnhanceController> EnhanceTest::MakeSimple() {
    auto controller = MakeReady(true);
    EXPECT_TRUE(controller->isSimpleMode());
    return controller;
}

int EnhanceTest::FavoriteCount() {
    // Zeroed first, so byte 0 reads as 0 if the pool delivers nothing.
    ZQNameRecord record{};
    GetCapStrValueBounded(pool, CCAP_KDIM_FAVORITENAME, record.data(), record.size());
    return record[0];
}

QString EnhanceTest::FavoriteName() {
    ZQNameRecord record{};
    GetCapStrValueBounded(pool, CCAP_KDIM_FAVORITENAME, record.data(), record.size());
    return DecodeZQNameRecord(record).name;
}

void EnhanceTest::SetFavoriteName(const QString& name) {
    const ZQNameRecord record = EncodeZQNameRecord(name);
    SetCapStrValueBounded(pool, CCAP_KDIM_FAVORITENAME, record.data(), record.size());
}

QVariantMap EnhanceTest::ReadPreferences() {
    // A file that is missing or cannot be read gives an empty map, not a failure.
    return kd::PropertyList::readDictionary(PreferencesPath()).value_or(QVariantMap());
}

void EnhanceTest::WritePreferences(const QVariantMap& preferences) {
    ASSERT_TRUE(kd::PropertyList::writeDictionary(PreferencesPath(), preferences));
}
