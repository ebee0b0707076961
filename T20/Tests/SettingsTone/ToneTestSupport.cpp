/*
 * Prepares what the tone tests share: the bundle path of the staged data source, a capability pool
 * set up afresh for each test, and controllers built over it. SetUp fills the parameters that
 * MakeReady passes to the controller, and the two remaining fixture helpers expect a controller
 * whose set-up succeeded.
 */
#include "ToneTestSupport.h"

#include <QFile>
#include <QTabWidget>

#include "CDataSourcePreferences.h"

#include "Foundation/Bundle.h"
#include "ui/ZQControlsByTag.h"

void ToneTest::SetUpTestSuite() {
    kd::Bundle::setMainBundlePath(QStringLiteral(KD_STAGE_DIR "/lib/twain/T20.ds"));
}

void ToneTest::SetUp() {
    // Every test starts without a preferences file (the tests of one program share a home).
    QFile::remove(CDataSourcePreferences::FilePath());
    ASSERT_TRUE(caps.SetupCapabilities(CZQCapabilities::SSetupInputs{}));
    pool = caps.Pool();
    caps.SetupUserInterfaceParameters(&parameters);
}

std::unique_ptr<ToneController> ToneTest::MakeReady() {
    auto controller = std::make_unique<ToneController>(QStringLiteral(KD_SOURCE_DIR "/T20/Resources/KestZQUI.ui"));
    EXPECT_NE(controller->mainWindow(), nullptr);
    EXPECT_TRUE(controller->setupMainUIWithParam(&parameters, true));
    return controller;
}

void ToneTest::ToAdvanced(ToneController& controller) {
    controller.settingModeTab()->setCurrentWidget(controller.advanceView());
    ASSERT_FALSE(controller.isSimpleMode());
}

void ToneTest::SelectColorMode(ToneController& controller, int tag) {
    QWidget* view = controller.currentView();
    auto* combo = qobject_cast<QComboBox*>(ViewWithTag(view, 100));
    if (combo == nullptr) {
        combo = new QComboBox(view);
        combo->setProperty("tag", 100);
    }
    // Items are matched by the tag in their role data, not by text or position, so an added item
    // must get that role or a later call would add it again.
    int index = combo->findData(tag, kMenuItemTagRole);
    if (index < 0) {
        combo->addItem(QStringLiteral("mode %1").arg(tag));
        index = combo->count() - 1;
        combo->setItemData(index, tag, kMenuItemTagRole);
    }
    // Blocks the pop-up's own signals until the function returns, so the selection changes without
    // running what is connected to them.
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(index);
}

QComboBox* Combo(QWidget* container, int tag) {
    auto* combo = qobject_cast<QComboBox*>(ViewWithTag(container, tag));
    EXPECT_NE(combo, nullptr) << "no pop-up " << tag;
    return combo;
}
