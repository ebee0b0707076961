/*
 * Puts the agent's controller on top of scripted and recording callbacks, so that tests drive it
 * without a scanner, a real launch or a real event. SetUp fills env with lambdas that read and
 * write the fixture's members; a test changes those members, builds the controller with
 * makeCntlr() or start(), and then checks what was recorded. Changes to env belong before the
 * controller is made, while scripted polls meant for the test proper belong after start(), because
 * init() polls too. The remaining helpers write settings files in the form the agent reads and
 * turn the menu and sent events into plain lists for comparison.
 */
#include "PerchAgentFixture.h"

#include <QAction>
#include <QDir>
#include <QMenu>

#include "Foundation/PropertyList.h"
#include "LoginItemsAE.h"

void PerchAgentTest::SetUp() {
    root = QDir::tempPath() + QStringLiteral("/perch-agent");
    // TearDown leaves this folder in place, so it is emptied here; an old settings file would
    // otherwise change what the agent does at start.
    QDir(root).removeRecursively();
    QDir(LoginItemsAE::autostartFolder()).removeRecursively();
    QDir().mkpath(root + QStringLiteral("/bin"));
    settingsPath = root + QStringLiteral("/com.example.pellora.plist");
    scopedClock = std::make_unique<kd::ScopedClock>(clock);

    env.buttonStatus = [this](int* keyStatus, int* location) {
        ++pollCount;
        // Time moves before the answer is given, so the poll itself appears to take msPerPoll.
        // With 400, eight polls put the clock at 3200 ms.
        clock.advance(msPerPoll);
        Poll poll = idle;
        if (!polls.empty()) {
            poll = polls.front();
            // The last answer is never taken off the queue. A single scripted entry therefore acts
            // as a key that stays pressed for good.
            if (polls.size() > 1) polls.pop_front();
        }
        *keyStatus = poll.keyStatus;
        *location = 0;
        return poll.result;
    };
    env.launcher = [this](const QString& program, const QStringList& args) {
        // Recorded before the outcome is returned, so a failed launch counts too. Arguments are
        // joined to the program with spaces; an entry equal to the bare path proves there were
        // none.
        launches << (QStringList{program} + args).join(QLatin1Char(' '));
        return launchSucceeds;
    };
    env.isMainAppRunning = [this] { return appRunning; };
    env.alert = [this](const QString&, const QString&) {
        ++alerts;
        return 1;
    };
    // The reply pointer is ignored and success is returned, so a caller that waits for an answer
    // gets none filled in.
    env.sendEvent = [this](const kd::carbon::AppleEvent& event, kd::carbon::AppleEvent*, std::int32_t mode,
                           std::int32_t timeout) {
        sent.push_back({event, mode, timeout});
        return kd::carbon::noErr;
    };
    env.quit = [this] { ++quits; };
    env.plistPath = [this] { return settingsPath; };
    env.photoAppPath = [] { return QString(); };
    env.mainAppPath = root + QStringLiteral("/bin/Pellora");
    env.mainAppIdentifier = QStringLiteral("com.example.pellora");
    env.agentPath = root + QStringLiteral("/bin/PerchApp");
    env.agentIdentifier = QStringLiteral("com.example.perch");
    // These three are off by default and must be switched on before the start by a test that wants
    // them. Without the poll timer, polls after start-up come from the test's own calls, which
    // keeps pollCount exact; isTimerRunning() still follows starting and stopping.
    env.statusItem = false;
    env.listenForEvents = false;
    env.pollTimer = false;
}

void PerchAgentTest::TearDown() {
    // The controller goes first, while the clock it runs under and the members its callbacks
    // capture are still in place.
    cntlr.reset();
    scopedClock.reset();
    QDir(LoginItemsAE::autostartFolder()).removeRecursively();
}

PerchAppCntlr& PerchAgentTest::makeCntlr() {
    // The new controller is constructed before the assignment destroys the previous one, so in
    // tests that start repeatedly both exist for a moment.
    cntlr = std::make_unique<PerchAppCntlr>(env);
    return *cntlr;
}

PerchAppCntlr& PerchAgentTest::start() {
    makeCntlr().init();
    return *cntlr;
}

void PerchAgentTest::writeSettings(const QVariantMap& record) {
    ASSERT_TRUE(kd::PropertyList::writeDictionary(
        settingsPath, QVariantMap{{QStringLiteral("ZQ_AppSetting"), kd::PropertyList::archive(record)}}));
}

// Numbers are stored as 64-bit integers. The job number decides the menu tag: 4 becomes 1004,
// while -1 marks the first scan entry.
QVariantMap PerchAgentTest::jobRow(int jobNum, const QString& title, int funcType, int btnState) {
    return QVariantMap{{QStringLiteral("ZQMenu_Num"), qint64(jobNum)},
                       {QStringLiteral("ZQMenu_TitleStr"), title},
                       {QStringLiteral("ZQMenu_FuncType"), qint64(funcType)},
                       {QStringLiteral("ZQMenu_FuncIcnsPath"), qint64(0)},
                       {QStringLiteral("ZQMenu_BtnState"), qint64(btnState)}};
}

QVariantMap PerchAgentTest::settings(const QVariantList& rows, int appState, bool modal, bool startWhenConnected,
                                     bool resident) {
    return QVariantMap{{QStringLiteral("ZQ_IsModal"), modal},
                       {QStringLiteral("ZQ_AppState"), qint64(appState)},
                       {QStringLiteral("ZQ_StartAppPlugInScn"), startWhenConnected},
                       {QStringLiteral("ZQ_ShowIcnLogInPC"), resident},
                       {QStringLiteral("ZQ_JobMdlArray"), rows}};
}

QList<int> PerchAgentTest::menuTags() const {
    QList<int> tags;
    for (QAction* action : cntlr->statusItemMenu()->actions())
        tags << (action->isSeparator() ? 0 : action->property("tag").toInt());
    return tags;
}

bool PerchAgentTest::isEnabled(int tag) const {
    for (QAction* action : cntlr->statusItemMenu()->actions())
        if (!action->isSeparator() && action->property("tag").toInt() == tag) return action->isEnabled();
    // Reporting a failure here keeps a check for a disabled entry from passing merely because the
    // entry is absent.
    ADD_FAILURE() << "no entry with tag " << tag;
    return false;
}

std::vector<kd::carbon::OSType> PerchAgentTest::sentIds() const {
    std::vector<kd::carbon::OSType> ids;
    for (const SentEvent& s : sent) ids.push_back(s.event.eventID());
    return ids;
}
