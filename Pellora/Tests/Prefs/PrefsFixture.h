// The main controller of the agent-link tests, with a fixed clock, alerts answered from a
// script, and the preference windows' singletons released after each test.
#pragma once

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include "LinkCntlrFixture.h"
#include "StagedThemeArt.h"
#include "KdTextField.h"
#include "KdUI.h"
#include "PelFileNameSettingCntlr.h"
#include "PelFileOptionSettingCntlr.h"
#include "PelFuncSettingMdl.h"
#include "PelPrefsCntlr.h"
#include "PelPrefsSupport.h"
#include "PelRadioMatrix.h"

// Records every alert as "title|message" and answers it with `answer` (1 the first
// button, 0 the second).
class PrefsAlerts : public LinkAlerts {
public:
    std::optional<int> runModal(const KdAlertRequest& request) override {
        LinkAlerts::runModal(request);
        return answer;
    }
    int answer = 1;
};

class PrefsTest : public LinkCntlrTest {
protected:
    void SetUp() override {
        LinkCntlrTest::SetUp();
        useStagedThemeArt();
        KD_Message::setPresenter(&alerts);
        KD_Message::setThemedPresenter(&alerts);
        PelModelEnv env;
        env.userDefaults = defaults;
        env.localizedString = [](const QString& key) { return key; };
        env.currentLocaleStr = [] { return QStringLiteral("English"); };
        env.now = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
        clockScope = std::make_unique<PelModelEnvScope>(env);
        makeJobs(3);
        ui->selectRowOfJobTable(2);
    }
    void TearDown() override {
        PelFileNameSettingCntlr::terminateFileNameSettingCntlr();
        PelFileOptionSettingCntlr::terminateFileOptionSettingCntlr();
        PelPrefsCntlr::terminatePrefsCntlr();
        PelPrefsSupport::setSavePathChooser(nullptr);
        PelPrefsSupport::setOpenPathChooser(nullptr);
        kd::MainThread::runEventLoopFor(0.01);
        // Back to the engine's built-in look: dark background, blue items.
        KdUI::setBackgroundTheme(0, false);
        KdUI::setItemTheme(1, false);
        clockScope.reset();
        LinkCntlrTest::TearDown();
    }
    std::shared_ptr<PelFuncSettingMdl> funcMdl() { return job(2)->jList_FuncSettingMdl(); }
    // Deferred alerts appear on the next pass of the event loop.
    QStringList alertsAfterEventLoop() {
        kd::MainThread::runEventLoopFor(0.02);
        return alerts.all();
    }

    PrefsAlerts alerts;
    std::unique_ptr<PelModelEnvScope> clockScope;
};
