// The agent's controller over stand-ins: a scripted key query, a recording launcher, event
// sender and alert, a settings file in the private home, and a manual clock.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "Carbon/AEDesc.h"
#include "Foundation/Clock.h"
#include "PerchAppCntlr.h"

struct Poll {
    int result;
    int keyStatus;
};

struct SentEvent {
    kd::carbon::AppleEvent event;
    std::int32_t mode;
    std::int32_t timeout;
};

class PerchAgentTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The controller over the stand-ins (not yet started).
    PerchAppCntlr& makeCntlr();
    // makeCntlr() and init().
    PerchAppCntlr& start();

    // Writes the settings file: {"ZQ_AppSetting": archived record}.
    void writeSettings(const QVariantMap& record);
    static QVariantMap jobRow(int jobNum, const QString& title, int funcType = 0, int btnState = -1);
    static QVariantMap settings(const QVariantList& rows, int appState = 0, bool modal = false,
                                bool startWhenConnected = false, bool resident = true);

    // Tags of the menu's entries in order; 0 for separators.
    QList<int> menuTags() const;
    bool isEnabled(int tag) const;
    std::vector<kd::carbon::OSType> sentIds() const;

    std::deque<Poll> polls;       // scripted answers; the last one repeats
    Poll idle{0, 0};
    int pollCount = 0;
    qint64 msPerPoll = 0;         // the clock moves on with every poll
    QStringList launches;
    bool launchSucceeds = true;
    bool appRunning = false;
    int alerts = 0;
    int quits = 0;
    std::vector<SentEvent> sent;
    QString settingsPath;
    QString root;
    PerchAppEnv env;
    kd::ManualClock clock;
    std::unique_ptr<kd::ScopedClock> scopedClock;
    std::unique_ptr<PerchAppCntlr> cntlr;
};
