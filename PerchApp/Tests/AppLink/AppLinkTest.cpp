// The agent reads the settings record that the application stores, and the application
// reads the launch record that the agent answers.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMenu>

#include "Foundation/PropertyList.h"
#include "PelAgentLink.h"
#include "PelJobListSettingMdl.h"
#include "PelModelEnv.h"
#include "PerchAppCntlr.h"
#include "PerchAppKeys.h"
#include "PerchApp_Utility.h"

using namespace kd::carbon;

namespace {

const QString kAppID = QStringLiteral("com.example.pellora-link");

PerchAppEnv quietEnv(const QString& root) {
    PerchAppEnv env;
    env.buttonStatus = [](int* key, int* location) {
        *key = 0;
        *location = 0;
        return 0;
    };
    env.launcher = [](const QString&, const QStringList&) { return true; };
    env.isMainAppRunning = [] { return false; };
    env.alert = [](const QString&, const QString&) { return 1; };
    env.sendEvent = [](const AppleEvent&, AppleEvent*, std::int32_t, std::int32_t) { return noErr; };
    env.quit = [] {};
    env.photoAppPath = [] { return QString(); };
    env.mainAppPath = root + QStringLiteral("/bin/Pellora");
    env.mainAppIdentifier = kAppID;
    env.agentPath = root + QStringLiteral("/bin/PerchApp");
    env.pollTimer = false;
    return env;
}

std::shared_ptr<PelJobListSettingMdl> job(int slot, const QString& title, int key) {
    auto mdl = std::make_shared<PelJobListSettingMdl>();
    mdl->setJList_Num(slot);
    mdl->setJList_Title(title);
    mdl->setJList_ScanBtnStatus(key);
    return mdl;
}

// Separators become 0, so the order of the entries and the breaks between groups can be compared
// as one list.
QList<int> tags(QMenu* menu) {
    QList<int> out;
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? 0 : a->property("tag").toInt());
    return out;
}

}  // namespace

TEST(PerchAppLink, TheAgentBuildsItsMenuFromTheRecordTheApplicationStores) {
    const QString root = QDir::tempPath() + QStringLiteral("/perch-app-link");
    QDir(root).removeRecursively();
    QDir().mkpath(root);

    // Slots run from 0 to kMaxSlot, hence the extra element. Unset slots such as 1 and 4 stay null
    // and must be skipped, like the untitled slot 5.
    PelAgentLink::JobSlots jobSlots(PelJobListSettingMdl::kMaxSlot + 1);
    jobSlots[0] = job(0, QString(), -1);
    jobSlots[2] = job(2, QStringLiteral("Invoices"), 1);
    jobSlots[3] = job(3, QStringLiteral("Receipts"), -1);
    jobSlots[5] = job(5, QString(), -1);  // no title: not listed
    const QVariantList rows = PelAgentLink::jobMdlArrayForLogin(jobSlots, [](const PelJobListSettingMdl&) { return QString(); });
    const QVariantMap record = PelAgentLink::appSettingForLogin(true, 306, true, false, rows);

    // The application keeps the record in its defaults file and in the one-key file.
    PelMemoryUserDefaults defaults;
    ASSERT_TRUE(PelAgentLink::storeAppSetting(record, defaults, root + QLatin1Char('/') + kAppID));
    // Both files must exist, since the extensionless one is chosen only when the other is there
    // too.
    ASSERT_TRUE(kd::PropertyList::writeDictionary(root + QLatin1Char('/') + kAppID + QStringLiteral(".plist"),
                                                  defaults.values()));

    const QString path = PerchApp_Utility::plistPathFor(root, kAppID, PerchApp_Utility::currentOSVersion());
    EXPECT_EQ(path, root + QLatin1Char('/') + kAppID);
    PerchAppEnv env = quietEnv(root);
    env.plistPath = [path] { return path; };
    PerchAppCntlr cntlr(env);
    cntlr.init();
    EXPECT_TRUE(cntlr.modalFlag());
    EXPECT_EQ(cntlr.appState(), 306u);
    EXPECT_TRUE(cntlr.startingAppPlugInScn());
    EXPECT_FALSE(cntlr.showIcnLogInPC());
    cntlr.menuNeedsUpdate();
    // Job tags are kTagJobBase plus the job number: slot 2 comes out as 1001 and slot 3 as 1002.
    // Slot 5 leaves no entry, and index 7 is the first job after the last separator.
    EXPECT_EQ(tags(cntlr.statusItemMenu()), (QList<int>{101, 0, 102, 103, 0, 999, 0, 1001, 1002}));
    EXPECT_EQ(cntlr.statusItemMenu()->actions()[7]->text(), QStringLiteral("Invoices"));
}

TEST(PerchAppLink, TheApplicationReadsTheLaunchRecordTheAgentAnswers) {
    struct Case {
        const char* name;
        int connectErr;
        std::uint32_t key;
        int job;
        PelAgentLink::LaunchInfo expected;
    };
    // The expected numbers are, in order, the kind of start (2 for a key, 1 for a menu job, 0 for
    // neither), the connection error, the job and the key.
    const Case cases[] = {
        {"key with a document", 0, 0x10003, 0, {2, 0, 0, 0x10003}},
        {"job from the menu", 0, 0, 3, {1, 0, 3, 0}},
        {"first scan from the menu", 0, 0, -1, {1, 0, -1, 0}},
        {"plain start without a scanner", -1, 0, 0, {0, -1, 0, 0}},
    };
    const QString root = QDir::tempPath() + QStringLiteral("/perch-app-link-launch");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PerchAppEnv env = quietEnv(root);
        env.buttonStatus = [&c](int* key, int* location) {
            *key = 0;
            *location = 0;
            return c.connectErr;
        };
        env.plistPath = [] { return QString(); };
        PerchAppCntlr cntlr(env);
        cntlr.init();
        // The key is handed in directly, not through buttonStatus, which reports 0 in each case. A
        // zero in the table leaves the step out, so a case takes one of the two paths or neither.
        if (c.key != 0) cntlr.checkScannerAction(c.connectErr, c.key);
        // A job of -1 gives the tag just below the base, the first-scan entry; 3 gives the base
        // plus 3.
        if (c.job != 0) cntlr.selectedAction(PerchAppCntlr::kTagJobBase + c.job);
        AppleEvent reply;
        // The handler is called without any transport; the launch record travels as raw bytes in
        // the reply's kKeyReturn parameter, which must exist before it is parsed.
        cntlr.handleCheckStatus(AppleEvent(PerchKeys::kClassLaunch, PerchKeys::kEventCheckStatus), reply);
        ASSERT_NE(reply.param(PelAgentLink::kKeyReturn), nullptr);
        EXPECT_EQ(PelAgentLink::parseLaunchRecord(reply.param(PelAgentLink::kKeyReturn)->data()), c.expected);
    }
}
