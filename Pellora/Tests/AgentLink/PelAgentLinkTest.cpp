/*
 * Checks both directions of the link between a scan program and its agent: reading the launch
 * record the agent answers with, asking for it by Apple event, turning a key status or menu number
 * into a job slot, and building the settings record that is stored for the agent. Records are
 * property lists, so the tests build them from maps and compare decoded values instead of bytes.
 * The slot and settings tests share the twelve-slot array from sampleJobs. The query tests need
 * the process-wide AEManager to be listening first and stop it again afterwards.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "Carbon/AEManager.h"
#include "Foundation/PropertyList.h"
#include "PelAgentLink.h"
#include "PelFuncSettingMdl.h"
#include "PelJobListSettingMdl.h"
#include "PelModelEnv.h"
#include "PelUtilsMethod.h"

using namespace PelAgentLink;
using kd::carbon::AEDesc;
using kd::carbon::AEManager;
using kd::carbon::AppleEvent;

namespace {

QByteArray xmlRecord(const QVariantMap& record) {
    return kd::PropertyList::toData(record, kd::PropertyList::Format::Xml);
}

// The default key of -1 leaves the job without a scan key, so even the any-key status 0x10001
// passes over it.
std::shared_ptr<PelJobListSettingMdl> job(int slot, const QString& title, int key = -1, int func = 0) {
    std::shared_ptr<PelJobListSettingMdl> j = PelJobListSettingMdl::initWithBlankJobMdlIndex(slot);
    j->setJList_Title(title);
    j->setJList_ScanBtnStatus(key);
    j->setJList_FunctionType(func);
    return j;
}

// Slot 0 free scan, slot 1 the separator, then user jobs.
JobSlots sampleJobs() {
    // Slot 1 keeps its null pointer, so whatever takes this array has to cope with an empty slot.
    // Slots 5 to 11 hold real objects with empty titles, which the settings list leaves out.
    JobSlots jobs(12);
    jobs[0] = job(0, QStringLiteral("Free"));
    jobs[2] = job(2, QStringLiteral("Save"), -1);
    // Mail has key 2 and Print, one slot further, has key 1. Searching in slot order and searching
    // in key order therefore give different answers, which the any-key test relies on.
    jobs[3] = job(3, QStringLiteral("Mail"), 2, 1);
    jobs[4] = job(4, QStringLiteral("Print"), 1, 2);
    for (int slot = 5; slot < 12; ++slot) jobs[size_t(slot)] = job(slot, QString());
    return jobs;
}

}  // namespace

TEST(AgentLaunchRecord, ReadsTheFieldOfItsType) {
    struct Case {
        const char* name;
        QVariantMap record;
        // The values read as type, plain-start status, menu job number and key status. The type
        // decides which of the last three receives the data; the others stay 0.
        LaunchInfo expected;
    };
    // The two text cases differ on purpose: a menu number of "7" is converted to 7, while a key
    // status of "5" is dropped and leaves 0. An unknown type such as 5 is itself kept, but its
    // data goes nowhere.
    const Case cases[] = {
        {"menu job 3", {{kLaunchTypeKey, 1}, {kDataForScanKey, 3}}, {1, 0, 3, 0}},
        {"key with document", {{kLaunchTypeKey, 2}, {kDataForScanKey, 0x10001}}, {2, 0, 0, 0x10001}},
        {"key status keeps all 32 bits", {{kLaunchTypeKey, 2}, {kDataForScanKey, qint64(0xFFFFFFFF)}},
         {2, 0, 0, 0xFFFFFFFFu}},
        {"plain start, scanner missing", {{kLaunchTypeKey, 0}, {kDataForScanKey, -1}}, {0, -1, 0, 0}},
        {"menu job number given as text", {{kLaunchTypeKey, 1}, {kDataForScanKey, QStringLiteral("7")}},
         {1, 0, 7, 0}},
        {"key status given as text is ignored", {{kLaunchTypeKey, 2}, {kDataForScanKey, QStringLiteral("5")}},
         {2, 0, 0, 0}},
        {"no type: plain start with the status", {{kDataForScanKey, 2}}, {0, 2, 0, 0}},
        {"unknown type reads no data", {{kLaunchTypeKey, 5}, {kDataForScanKey, 9}}, {5, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseLaunchRecord(xmlRecord(c.record)), c.expected) << c.name;
}

TEST(AgentLaunchRecord, BinaryListAndBadDataAreHandled) {
    const QVariantMap record{{kLaunchTypeKey, 1}, {kDataForScanKey, 4}};
    // The caller does not say which format the bytes are in; the same call reads binary and XML
    // lists.
    EXPECT_EQ(parseLaunchRecord(kd::PropertyList::toData(record, kd::PropertyList::Format::Binary)),
              (LaunchInfo{1, 0, 4, 0}));
    // Cut-off XML, a list at the top level and empty data all end in the default LaunchInfo, not
    // in a partly filled one.
    EXPECT_EQ(parseLaunchRecord(QByteArray("<plist><dict><key>")), LaunchInfo{});
    EXPECT_EQ(parseLaunchRecord(kd::PropertyList::toData(QVariantList{1, 2}, kd::PropertyList::Format::Xml)),
              LaunchInfo{});
    EXPECT_EQ(parseLaunchRecord(QByteArray()), LaunchInfo{});
}

class AgentLaunchQuery : public ::testing::Test {
protected:
    const QString kAgent = QStringLiteral("com.example.agent");
    // Listening under kAgent makes this process answer its own query. If it fails, the fatal
    // assertion keeps GoogleTest from running the test body, though TearDown still runs.
    void SetUp() override { ASSERT_EQ(AEManager::shared().startListening(kAgent), kd::carbon::noErr); }
    void TearDown() override {
        // The manager outlives the test, and one handler below captures a local by reference, so
        // it must be gone before another test can send the same event.
        AEManager::shared().removeEventHandler(kClassLaunch, kEventCheckStatus);
        AEManager::shared().stopListening();
    }
};

TEST_F(AgentLaunchQuery, AsksTheAgentAndReadsItsReply) {
    int queries = 0;
    AEManager::shared().installEventHandler(kClassLaunch, kEventCheckStatus, [&](const AppleEvent& e, AppleEvent& r) {
        ++queries;
        EXPECT_TRUE(e.wantsReply());
        EXPECT_EQ(e.sendMode(), kSendWaitReply);
        // The event class and ID alone carry the question; the answer comes back in the reply,
        // under kKeyReturn.
        EXPECT_TRUE(e.params().empty());
        r.putParam(kKeyReturn, AEDesc(kd::carbon::typeAppParameters,
                                      xmlRecord({{kLaunchTypeKey, 2}, {kDataForScanKey, 0x10001}})));
        return kd::carbon::noErr;
    });
    // The optional second argument receives the address the query was sent to, here the bundle
    // identifier as UTF-8 bytes.
    AEDesc target;
    EXPECT_EQ(queryLaunchInfo(kAgent, &target), (LaunchInfo{2, 0, 0, 0x10001}));
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(target.type(), kd::carbon::typeApplicationBundleID);
    EXPECT_EQ(target.data(), kAgent.toUtf8());
}

TEST_F(AgentLaunchQuery, ReplyWithoutRecordOrAbsentAgentGivesAPlainStart) {
    // This handler reports success but puts nothing into the reply. An agent that is not there and
    // an empty identifier must lead to the same default result.
    AEManager::shared().installEventHandler(kClassLaunch, kEventCheckStatus,
                                            [](const AppleEvent&, AppleEvent&) { return kd::carbon::noErr; });
    EXPECT_EQ(queryLaunchInfo(kAgent), LaunchInfo{});
    EXPECT_EQ(queryLaunchInfo(QStringLiteral("com.example.absent")), LaunchInfo{});
    EXPECT_EQ(queryLaunchInfo(QString()), LaunchInfo{});
}

TEST(AgentJobChoice, KeyStatusPicksTheFirstMatchingSlot) {
    JobSlots jobs = sampleJobs();
    EXPECT_EQ(slotForKeyStatus(jobs, 2), 3);        // key number 2
    EXPECT_EQ(slotForKeyStatus(jobs, 0x10001), 3);  // any key, first from slot 0 up
    EXPECT_EQ(slotForKeyStatus(jobs, 0x20002), 3);
    EXPECT_EQ(slotForKeyStatus(jobs, 1), 4);
    EXPECT_EQ(slotForKeyStatus(jobs, 7), -1);
    // With a key on slot 0 the any-key answer moves from 3 to 0, so the free scan takes part in
    // the search like a user job.
    jobs[0]->setJList_ScanBtnStatus(1);
    EXPECT_EQ(slotForKeyStatus(jobs, 0x10001), 0);
    // The separator slot never counts, whatever it holds.
    JobSlots odd(12);
    // The other eleven slots are null, so the search also has to step over empty pointers before
    // it answers -1.
    odd[1] = job(1, QStringLiteral("x"), 3);
    EXPECT_EQ(slotForKeyStatus(odd, 3), -1);
}

TEST(AgentJobChoice, MenuNumberPicksTheSlot) {
    const JobSlots jobs = sampleJobs();
    // The free scan fits the same rule as the user jobs: slot 0 has number 0 - 1 = -1. Number 20
    // would mean slot 21, beyond the twelve slots.
    EXPECT_EQ(slotForJobNumber(jobs, -1), 0);
    EXPECT_EQ(slotForJobNumber(jobs, 3), 4);  // job number = slot - 1
    EXPECT_EQ(slotForJobNumber(jobs, 1), 2);
    EXPECT_EQ(slotForJobNumber(jobs, 20), -1);
    EXPECT_EQ(slotForJobNumber(jobs, 0), -1);  // slot 1 is never a job
}

TEST(AgentJobChoice, StatesThatAcceptAScan) {
    struct Case {
        int state;
        bool modal, byKey, byMenu;
    };
    // The two checks are independent. States 104 and 105 accept the key but refuse the menu, and a
    // modal window in state 0 blocks the key while the menu, which is not told about it, still
    // accepts.
    const Case cases[] = {
        {0, false, true, true},     {99, false, true, true},   {101, false, false, false},
        {102, false, false, false}, {103, false, false, false}, {104, false, true, false},
        {105, false, true, false},  {200, false, false, false}, {305, false, false, false},
        {306, false, true, true},   {308, false, true, true},   {0, true, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isValidScanByDeviceBtn(c.state, c.modal), c.byKey) << c.state << " modal " << c.modal;
        EXPECT_EQ(isValidScanByMenu(c.state), c.byMenu) << c.state;
    }
}

TEST(AgentSettingRecord, ListsSlotZeroAndTitledJobsOnly) {
    const JobSlots jobs = sampleJobs();
    // The icon lookup is handed in, so no installed program is needed. It knows a path for
    // function type 1 only, which gives Mail an icon and leaves Save without one.
    const QVariantList entries = jobMdlArrayForLogin(jobs, [](const PelJobListSettingMdl& j) {
        return j.jList_FunctionType() == 1 ? QStringLiteral("/apps/mail.desktop") : QString();
    });
    ASSERT_EQ(entries.size(), 4);
    QList<qint64> numbers;
    for (const QVariant& e : entries) numbers << e.toMap().value(kMenuNumKey).toLongLong();
    // Slots 0, 2, 3 and 4 become -1, 1, 2 and 3, the numbers slotForJobNumber turns back into
    // slots. Both sides must keep the same offset or a menu choice would start the wrong job.
    EXPECT_EQ(numbers, (QList<qint64>{-1, 1, 2, 3}));
    const QVariantMap mail = entries[2].toMap();
    EXPECT_EQ(mail.value(kMenuTitleStrKey).toString(), QStringLiteral("Mail"));
    EXPECT_EQ(mail.value(kMenuFuncTypeKey).toLongLong(), 1);
    EXPECT_EQ(mail.value(kMenuBtnStateKey).toLongLong(), 2);
    EXPECT_EQ(mail.value(kMenuFuncIcnsPathKey).toString(), QStringLiteral("/apps/mail.desktop"));
    // No icon: the number 0.
    const QVariant noIcon = entries[1].toMap().value(kMenuFuncIcnsPathKey);
    // The type is checked as well because an empty string would also convert to 0.
    EXPECT_EQ(noIcon.typeId(), QMetaType::LongLong);
    EXPECT_EQ(noIcon.toLongLong(), 0);
}

TEST(AgentSettingRecord, FreeScanWithoutTitleIsListedWithNumberZeroTitle) {
    JobSlots jobs(12);
    jobs[0] = PelJobListSettingMdl::initWithBlankJobMdlIndex(0);
    // An unset title differs from an empty one, and slot 0 has to be listed even then.
    jobs[0]->setJList_Title(std::nullopt);
    const QVariantList entries = jobMdlArrayForLogin(jobs, {});
    ASSERT_EQ(entries.size(), 1);
    const QVariant title = entries[0].toMap().value(kMenuTitleStrKey);
    EXPECT_EQ(title.typeId(), QMetaType::LongLong);
    EXPECT_EQ(title.toLongLong(), 0);
}

TEST(AgentSettingRecord, IconPathsByFunction) {
    // The source of the path depends on the function type: type 3 with send type 1 reads the job's
    // own function settings, type 4 passes the plug-in ID to the callback, and type 0 yields an
    // empty string.
    auto app = job(2, QStringLiteral("App"), -1, 3);
    app->jList_FuncSettingMdl()->setSendAppType(1);
    app->jList_FuncSettingMdl()->setApplicationName(QStringLiteral("/usr/share/applications/viewer.desktop"));
    auto plugin = job(3, QStringLiteral("Plug"), -1, 4);
    plugin->setJList_PluginID(QStringLiteral("Cloud.plugin"));
    const auto pluginIcon = [](const QString& id) { return id == QLatin1String("Cloud.plugin") ? QStringLiteral("/p/icon.png") : QString(); };
    EXPECT_EQ(defaultIconPath(*app, pluginIcon), QStringLiteral("/usr/share/applications/viewer.desktop"));
    EXPECT_EQ(defaultIconPath(*plugin, pluginIcon), QStringLiteral("/p/icon.png"));
    EXPECT_EQ(defaultIconPath(*job(4, QStringLiteral("Save")), pluginIcon), QString());
}

TEST(AgentSettingRecord, StoredInDefaultsAndInTheOneKeyFile) {
    const QVariantMap record = appSettingForLogin(true, 102, false, true, jobMdlArrayForLogin(sampleJobs(), {}));
    EXPECT_EQ(record.value(kIsModalKey).toBool(), true);
    EXPECT_EQ(record.value(kAppStateKey).toLongLong(), 102);
    EXPECT_EQ(record.value(kStartAppPlugInScnKey).typeId(), QMetaType::Bool);
    EXPECT_EQ(record.value(kShowIcnLogInPCKey).toBool(), true);

    PelMemoryUserDefaults defaults;
    const QString file = oneKeyFilePath(QStringLiteral("com.example.pellora"));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_FALSE(file.endsWith(QStringLiteral(".plist")));
    ASSERT_TRUE(storeAppSetting(record, defaults, file));

    // The record is encoded to data first and then stored under a single key, in the defaults and
    // in the file alike, so each copy needs a second decoding step to give back the same map.
    const QByteArray stored = defaults.objectForKey(kAppSettingKey).toByteArray();
    EXPECT_EQ(PelUtilsMethod::decodeDataToDict(stored), record);
    const auto onDisk = kd::PropertyList::readDictionary(file);
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->keys(), QStringList{kAppSettingKey});
    EXPECT_EQ(PelUtilsMethod::decodeDataToDict(onDisk->value(kAppSettingKey).toByteArray()), record);
    // The mask keeps the group and other read bits; an empty result means neither may read the
    // file.
    EXPECT_EQ(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}
