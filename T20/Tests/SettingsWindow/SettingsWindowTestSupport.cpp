/*
 * Prepares the capabilities, parameters and controller that the settings window tests run on, and
 * records notifications while they are posted. The bundle path is set once per suite and the
 * parameters are filled before each test. MakeReady relies on both, as it hands the controller the
 * address of those parameters. The recorder's callbacks hold its address, so its destructor must
 * remove them from the center.
 */
#include "SettingsWindowTestSupport.h"

#include <QFile>

#include "CDataSourcePreferences.h"
#include "Foundation/Bundle.h"
#include "Host/DataSourceNotifications.h"

NotificationRecorder::NotificationRecorder(const QStringList& names) {
    for (const QString& name : names) {
        // mTokens has eight slots, so names after the eighth are not observed.
        if (mCount == 8) break;
        mTokens[mCount++] = kd::NotificationCenter::defaultCenter().addObserver(
            this, name, [this](kd::Notification& n) {
                PostedNotification record;
                record.name = n.name;
                record.rawObject = n.object;
                // Only for these three names is the object read as a QVariant. Any other object,
                // such as a window, is kept as a bare pointer and never dereferenced.
                if (n.name == kdds::kXferReadyNotification || n.name == kdds::kCloseRequestNotification ||
                    n.name == kdds::kCloseDSOkayNotification) {
                    if (n.object != nullptr) record.object = *static_cast<const QVariant*>(n.object);
                }
                if (probe) record.capsAtPost = probe();
                posted.push_back(record);
            });
    }
}

NotificationRecorder::~NotificationRecorder() { kd::NotificationCenter::defaultCenter().removeObserver(this); }

QStringList NotificationRecorder::names() const {
    QStringList result;
    for (const PostedNotification& p : posted) result << p.name;
    return result;
}

void SettingsWindowTest::SetUpTestSuite() {
    kd::Bundle::setMainBundlePath(QStringLiteral(KD_STAGE_DIR "/lib/twain/T20.ds"));
}

void SettingsWindowTest::SetUp() {
    // The window keeps its frame, mode and palettes in the preferences file; every test
    // starts without one.
    QFile::remove(CDataSourcePreferences::FilePath());
    ASSERT_TRUE(caps.SetupCapabilities(CZQCapabilities::SSetupInputs{}));
    pool = caps.Pool();
    caps.SetupUserInterfaceParameters(&parameters);
}

void SettingsWindowTest::TearDown() {}

std::unique_ptr<TestController> SettingsWindowTest::MakeReady(bool scanning) {
    auto controller = std::make_unique<TestController>();
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_NE(controller->mainWindow(), nullptr) << "KestZQUI.ui was not found in the staged bundle";
    EXPECT_TRUE(controller->setupMainUIWithParam(&parameters, scanning));
    return controller;
}
