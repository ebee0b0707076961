// A capability pool as the data source sets it up, the settings window controller made
// from the staged bundle, and a recorder of the notifications the window posts.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "CZQCapabilities.h"
#include "CapValueFunctions.h"
#include "Foundation/NotificationCenter.h"
#include "ui/ComKestoElectronicsT20ZQUIController.h"

// The controller with its preview image under the test's control.
class TestController : public ComKestoElectronicsT20ZQUIController {
public:
    void setPreviewImage(bool present) { mHasPreviewImage = present; }
    void setPositioningPrescan(bool on) { mPositioningPrescanMode = on; }
    using ComKestoElectronicsT20ZQUIController::watchTextFields;
    int fieldTextChanges = 0;
    // Alerts are answered here without a user: the objectName of every alert run, and the
    // tag each one ends with (`beforeAnswer` may set its check boxes first).
    QStringList alertsRun;
    int alertAnswer = 1;
    std::function<void(QWidget*)> beforeAnswer;

protected:
    void fieldTextDidChange(QWidget*) override { ++fieldTextChanges; }
    int runModalAlertWindow(QWidget* alert) override {
        alertsRun << alert->objectName();
        if (beforeAnswer) beforeAnswer(alert);
        return alertAnswer;
    }
};

struct PostedNotification {
    QString name;
    QVariant object;          // the QVariant the object pointed to (invalid for none)
    const void* rawObject = nullptr;
    QVariantMap capsAtPost;   // capability values the observer saw during the post
};

class NotificationRecorder {
public:
    // Records every notification with one of these names; `probe` runs inside each post.
    explicit NotificationRecorder(const QStringList& names);
    ~NotificationRecorder();
    std::vector<PostedNotification> posted;
    std::function<QVariantMap()> probe;
    QStringList names() const;

private:
    kd::NotificationCenter::Token mTokens[8] = {};
    int mCount = 0;
};

class SettingsWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A controller prepared as the data source prepares it; scanning is the set-up flag.
    std::unique_ptr<TestController> MakeReady(bool scanning);

    CZQCapabilities caps;
    CCapPool* pool = nullptr;
    QVariantMap parameters;
};
