// The test program's application bundle: an Info.plist with a settings version and the
// scanner's name, and the few localized formats whose arguments the tests look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QVariantMap>

#include "Foundation/Bundle.h"
#include "Foundation/PropertyList.h"
#include "KdTestEnv.h"

namespace {

class TestBundle : public ::testing::Environment {
public:
    void SetUp() override
    {
        const QString path = QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/bundle/Pellora");
        QDir().mkpath(path + QStringLiteral("/Resources/en.lproj"));
        const QVariantMap info{
            {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.PelloraTest")},
            {QStringLiteral("CFBundleDevelopmentRegion"), QStringLiteral("en")},
            {QStringLiteral("KDDeviceName"), QStringLiteral("T20")},
            {QStringLiteral("KDCurrentFileVersion"), 4},
        };
        kd::PropertyList::writeDictionary(path + QStringLiteral("/Info.plist"), info);
        QFile strings(path + QStringLiteral("/Resources/en.lproj/Localizable.strings"));
        if (strings.open(QIODevice::WriteOnly))
            strings.write("\"Cnfm_ScanCancelToMainYesOrNoOrCancel\" = \"Delete the files in %@?\";\n");
        kd::Bundle::setMainBundlePath(path);
    }
};

const auto* const sTestBundle = ::testing::AddGlobalTestEnvironment(new TestBundle);

}  // namespace
