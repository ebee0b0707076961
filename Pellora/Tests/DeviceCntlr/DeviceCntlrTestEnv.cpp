/*
 * Prepares a test of the device controller and takes it down again. SetUp stages a main bundle on
 * disk, clears the fake source and installs the test hooks before it asks for the shared
 * controller; TearDown lets a transfer finish and queued calls run before it ends the controller
 * and removes those hooks. The waiting helpers run the event loop, so main-thread work goes on
 * while a test waits.
 */
#include "DeviceCntlrTestEnv.h"

#include <QDir>
#include <QFile>
#include <QVariantMap>

#include "Foundation/Bundle.h"
#include "Foundation/MainThread.h"
#include "Foundation/PropertyList.h"
#include "KD_Message.h"
#include "KdTestEnv.h"
#include "PelUtilsMethod.h"

namespace {

QString installMainBundle() {
    static QString path;
    // The bundle is written once per process; later calls find the path set and only make it the
    // main bundle again.
    if (path.isEmpty()) {
        path = QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/stage/share/Pellora");
        QDir().mkpath(path + QStringLiteral("/Resources/en.lproj"));
        const QVariantMap info{
            {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.kestoElectronics.Pellora")},
            {QStringLiteral("CFBundleDevelopmentRegion"), QStringLiteral("en")},
            {QStringLiteral("KDDeviceName"), QStringLiteral("T20")},
            {QStringLiteral("KDDSManufacturer"), QStringLiteral("Kesto Electronics")},
            {QStringLiteral("KDDSProductFamily"), QStringLiteral("Kesto")},
            {QStringLiteral("KDDSProductName"), QStringLiteral("T20")},
        };
        kd::PropertyList::writeDictionary(path + QStringLiteral("/Info.plist"), info);
        QFile strings(path + QStringLiteral("/Resources/en.lproj/Localizable.strings"));
        if (strings.open(QIODevice::WriteOnly)) strings.write("\"Error\" = \"Error\";\n\"OK\" = \"OK\";\n");
    }
    kd::Bundle::setMainBundlePath(path);
    return path;
}

}  // namespace

void DeviceCntlrFixture::SetUp() {
    installMainBundle();
    KD_Message::setPresenter(&alerts);
    // The fake is one object shared by all tests, so calls, pages and capabilities left by the
    // test before are dropped here.
    ds.reset();
    PelDeviceCntlr::setManagerEntryForTesting(&FakeTwainSource::entry);
    PelDeviceCntlr::setDelegate(&workflow);
    controller = PelDeviceCntlr::sharedDeviceCntlr();
    PelUtilsMethod::removeTmpFolder();
}

void DeviceCntlrFixture::TearDown() {
    kd::MainThread::runEventLoopUntil([this] { return !controller->isRunningMemXfer(); }, 10.0, 0.01);
    drain();
    PelDeviceCntlr::terminateDeviceCntlr();
    PelDeviceCntlr::setDelegate(nullptr);
    PelDeviceCntlr::setManagerEntryForTesting(nullptr);
    KD_Message::setPresenter(nullptr);
    PelUtilsMethod::removeTmpFolder();
}

bool DeviceCntlrFixture::waitForScanEnd(double seconds) {
    const bool ended = kd::MainThread::runEventLoopUntil(
        [this] { return controller->isFinishMSGReset() && !controller->isRunningMemXfer(); }, seconds, 0.005);
    // Runs on a time-out too, so alerts already queued have reached the presenter before the test
    // looks at them.
    drain();
    return ended;
}

void DeviceCntlrFixture::drain(double seconds) { kd::MainThread::runEventLoopFor(seconds); }

std::shared_ptr<PelScanSettingMdl> DeviceCntlrFixture::simpleModel() {
    auto model = std::make_shared<PelScanSettingMdl>();
    model->setIsFullAutoMode(false);
    model->setIsUseDriverSetting(false);
    return model;
}
