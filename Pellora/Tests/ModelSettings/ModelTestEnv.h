// A fixed surrounding for the setting models: language, clock, folders, printer, strings,
// installed applications and user defaults are all under the test's control.
#pragma once

#include "PelModelEnv.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <memory>

struct ModelTestEnv {
    QString locale = QStringLiteral("English");
    QString pictures = QStringLiteral("/home/test/Pictures");
    QString printer;
    std::optional<QVariantMap> printInfo;
    QMap<QString, QString> strings;
    QMap<QString, QString> apps;  // name -> path
    QString mailApp;
    QDateTime now = QDateTime(QDate(2013, 4, 5), QTime(9, 8, 7));
    std::shared_ptr<PelMemoryUserDefaults> defaults = std::make_shared<PelMemoryUserDefaults>();
    QMap<int, QImage> themeIcons;

    // The environment reads these members when called, so a test may change them later.
    PelModelEnv make()
    {
        PelModelEnv env;
        env.currentLocaleStr = [this] { return locale; };
        env.defaultPictureFolder = [this] { return pictures; };
        env.defaultPrinterName = [this] { return printer; };
        env.sharedPrintInfoDict = [this] { return printInfo; };
        env.localizedString = [this](const QString& key) { return strings.value(key, key); };
        env.now = [this] { return now; };
        env.applicationPath = [this](const QString& name) { return apps.value(name); };
        env.defaultMailAppPath = [this] { return mailApp; };
        env.folderIcon = [] {
            QImage image(32, 32, QImage::Format_ARGB32);
            image.fill(Qt::blue);
            return image;
        };
        env.fileIcon = [](const QString& path) {
            if (path.isEmpty())
                return QImage();
            QImage image(48, 48, QImage::Format_ARGB32);
            image.fill(Qt::green);
            return image;
        };
        env.themeIcon = [this](int index) { return themeIcons.value(index); };
        env.userDefaults = defaults;
        return env;
    }
};

// Installs a ModelTestEnv for the lifetime of a test.
class ModelEnvTest : public ::testing::Test {
protected:
    void SetUp() override { scope = std::make_unique<PelModelEnvScope>(env.make()); }
    void TearDown() override { scope.reset(); }

    ModelTestEnv env;
    std::unique_ptr<PelModelEnvScope> scope;
};
