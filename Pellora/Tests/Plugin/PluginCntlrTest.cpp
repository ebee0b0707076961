// The plug-in host as the main controller runs it: loading at start, menu entries, jobs of a
// missing plug-in, uninstalling, and handing the written files to a plug-in.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "LinkCntlrFixture.h"
#include "Foundation/Bundle.h"
#include "PelFuncSettingMdl.h"
#include "PelPluginHost.h"
#include "PluginTestSupport.h"

namespace {

// Runs the controller against an application folder of its own in the temporary directory, set as
// the main bundle so that PlugIns is looked up there. Tests either lay out bundles and call
// createPluginArray, or put fakes straight into the host; checkPluginAndSetup then brings the jobs
// and the plug-in data into line.
class PluginCntlr : public LinkCntlrTest {
protected:
    void SetUp() override {
        LinkCntlrTest::SetUp();
        app = QDir::tempPath() + QStringLiteral("/plugin-app-%1").arg(++sRun);
        QDir().mkpath(app + QStringLiteral("/PlugIns"));
        kd::PropertyList::writeDictionary(app + QStringLiteral("/Info.plist"),
                                          {{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.app")}});
        kd::Bundle::setMainBundlePath(app);
        makeJobs(4);
    }
    void TearDown() override {
        // The fakes hold a raw pointer to log, which is destroyed before the members of the base
        // fixture. Releasing the plug-ins here lets their disconnect calls still write to it.
        cntlr->releasePluginArray();
        // The main bundle path is global to the process, so it is reset lest the next test see
        // this folder.
        kd::Bundle::setMainBundlePath(QString());
        LinkCntlrTest::TearDown();
    }
    // Skips the folder scan. The id is the name plus .plugin, so A is found as A.plugin, while its
    // log lines start with plain A.
    std::shared_ptr<FakePlugin> addFake(const QString& name) {
        auto p = std::make_shared<FakePlugin>(name, &log);
        cntlr->plugins().pluginHost().add(name + QStringLiteral(".plugin"), p);
        return p;
    }
    void makePluginJob(int slot, const QString& plugin, const QString& jobID) {
        job(slot)->setJList_FunctionType(PelFuncSettingMdl::FuncPlugin);
        job(slot)->setJList_PluginID(plugin);
        job(slot)->setJList_PluginGUID(jobID);
    }
    // Written files of the run, made on disk.
    QStringList writeFiles(int count) {
        // Starts a fresh list of written files; the loop then registers each path with the
        // controller's writers, which is where sendFileToPlugin gets them.
        cntlr->initWriteFilePathArray();
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString path = app + QStringLiteral("/out_%1.pdf").arg(i);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("%PDF");
            cntlr->outputWriters().addWriteFilePath(path);
            paths << path;
        }
        return paths;
    }

    static inline int sRun = 0;
    QString app;
    QStringList log;
};

}  // namespace

TEST_F(PluginCntlr, BundlesOfTheApplicationsPluginFolderAreLoaded) {
    makePluginBundle(app + QStringLiteral("/PlugIns"), QStringLiteral("Test.plugin"));
    cntlr->createPluginArray();
    ASSERT_EQ(cntlr->countOfPluginArray(), 1);
    EXPECT_EQ(cntlr->pluginIDAtIndex(0), QStringLiteral("Test.plugin"));
    // An index past the end gives an empty id instead of failing.
    EXPECT_TRUE(cntlr->pluginIDAtIndex(1).isEmpty());
    EXPECT_EQ(cntlr->indexOfPluginArrayByPluginID(QStringLiteral("Test.plugin")), 0);
    EXPECT_EQ(cntlr->indexOfPluginArrayByPluginID(QStringLiteral("Other.plugin")), -1);
    EXPECT_EQ(cntlr->pluginObjectByID(QStringLiteral("Other.plugin")), nullptr);
    EXPECT_EQ(cntlr->pluginObjectAtIndex(0), cntlr->pluginObjectByID(QStringLiteral("Test.plugin")));
}

TEST_F(PluginCntlr, NoPluginFolderGivesNoEntries) {
    QDir(app + QStringLiteral("/PlugIns")).removeRecursively();
    cntlr->createPluginArray();
    cntlr->checkPluginAndSetup();
    EXPECT_EQ(cntlr->countOfPluginArray(), 0);
    EXPECT_TRUE(cntlr->pluginMenuEntries().isEmpty());
}

TEST_F(PluginCntlr, MenuEntriesFollowTheFourBuiltInFunctions) {
    auto a = addFake(QStringLiteral("A"));
    auto b = addFake(QStringLiteral("B"));
    b->answers = {{QStringLiteral("pdf"), false}, {QStringLiteral("tiff"), true}, {QStringLiteral("jpg"), false}};
    // A plug-in without a title still gets its menu entry, with an empty text.
    b->title = std::nullopt;
    cntlr->checkPluginAndSetup();
    const auto entries = cntlr->pluginMenuEntries();
    ASSERT_EQ(entries.size(), 2);
    // A tag is 4 plus the plug-in's index, so A has 4 + 0 = 4 and B has 4 + 1 = 5.
    EXPECT_EQ(entries[0].tag, 4);
    EXPECT_EQ(entries[0].title, QStringLiteral("Fake"));
    EXPECT_EQ(entries[0].formats, (QList<int>{0, 1, 2}));
    EXPECT_EQ(entries[1].tag, 5);
    EXPECT_EQ(entries[1].title, QString());
    EXPECT_EQ(entries[1].formats, QList<int>{1});
    // Working data exists for a known plug-in after checkPluginAndSetup and is null for an unknown
    // id.
    ASSERT_TRUE(cntlr->pluginModData(QStringLiteral("B.plugin")));
    EXPECT_FALSE(cntlr->pluginModData(QStringLiteral("C.plugin")));
}

TEST_F(PluginCntlr, JobWhosePluginIsGoneBecomesASaveJobAtLaunch) {
    addFake(QStringLiteral("A"));
    makePluginJob(2, QStringLiteral("A.plugin"), QStringLiteral("a1"));
    makePluginJob(3, QStringLiteral("Removed.plugin"), QStringLiteral("r1"));
    cntlr->checkPluginAndSetup();
    EXPECT_EQ(job(2)->jList_FunctionType(), PelFuncSettingMdl::FuncPlugin);
    EXPECT_EQ(job(3)->jList_FunctionType(), PelFuncSettingMdl::FuncSave);
}

TEST_F(PluginCntlr, UninstallingTheSecondOfThree) {
    addFake(QStringLiteral("A"));
    addFake(QStringLiteral("B"));
    addFake(QStringLiteral("C"));
    makePluginJob(2, QStringLiteral("B.plugin"), QStringLiteral("b1"));
    cntlr->checkPluginAndSetup();
    cntlr->removeFromPluginArray(QStringLiteral("B.plugin"));
    EXPECT_EQ(cntlr->countOfPluginArray(), 2);
    EXPECT_EQ(job(2)->jList_FunctionType(), PelFuncSettingMdl::FuncSave);
    const auto entries = cntlr->pluginMenuEntries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].pluginID, QStringLiteral("C.plugin"));
    // C moved from index 2 to 1, so its tag drops from 6 to 5. A tag therefore can't be kept
    // across an uninstall, while the plug-in id can.
    EXPECT_EQ(entries[1].tag, 5);
    EXPECT_TRUE(log.contains(QStringLiteral("B disconnect")));
}

TEST_F(PluginCntlr, CopyAndDeleteOfPerJobSettings) {
    auto a = addFake(QStringLiteral("A"));
    makePluginJob(2, QStringLiteral("A.plugin"), QStringLiteral("a1"));
    QString copy;
    EXPECT_EQ(cntlr->copyPluginJobID(*job(2), &copy), 0);
    EXPECT_EQ(copy, QStringLiteral("a1-copy"));
    // The fake writes a new id even when it returns an error, so the empty copy below shows that
    // the controller discards it.
    a->copyResult = 7;
    EXPECT_EQ(cntlr->copyPluginJobID(*job(2), &copy), 7);
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(alerts.all().size(), 1);  // "Err_NotPossibleContinue" with the code
    cntlr->deletePluginJobID(*job(2));
    EXPECT_TRUE(log.contains(QStringLiteral("A deleteID a1")));
    // A job of a plug-in that is not loaded copies nothing.
    makePluginJob(3, QStringLiteral("Gone.plugin"), QStringLiteral("g"));
    // Success with an empty copy: the caller has to look at the text as well as the result to know
    // whether there is a new id.
    EXPECT_EQ(cntlr->copyPluginJobID(*job(3), &copy), 0);
    EXPECT_TRUE(copy.isEmpty());
}

TEST_F(PluginCntlr, BackupReconnectsAndCarriesThePluginSettings) {
    EXPECT_FALSE(cntlr->pluginsData());  // no plug-ins
    addFake(QStringLiteral("A"));
    EXPECT_FALSE(cntlr->pluginsData());  // no stored settings
    defaults->setObject(QStringLiteral("Plugins"), QVariantMap{{QStringLiteral("A"), QStringLiteral("token")}});
    // Drops the connect line from adding the fake, so the list below holds only what pluginsData
    // causes.
    log.clear();
    const auto data = cntlr->pluginsData();
    ASSERT_TRUE(data);
    // Each plug-in is disconnected and then connected again while the data is gathered; the exact
    // order matters.
    EXPECT_EQ(log, (QStringList{QStringLiteral("A disconnect"), QStringLiteral("A connect")}));

    // Wipes the stored settings, so the token found below can only come from the loaded data.
    defaults->setObject(QStringLiteral("Plugins"), QVariant());
    cntlr->loadPluginsData(*data);
    EXPECT_EQ(defaults->objectForKey(QStringLiteral("Plugins")).toMap().value(QStringLiteral("A")).toString(),
              QStringLiteral("token"));
}

TEST_F(PluginCntlr, FilesGoToTheJobsPluginAndAreDeletedWhenNotKept) {
    addFake(QStringLiteral("A"));
    makePluginJob(2, QStringLiteral("A.plugin"), QStringLiteral("a1"));
    // Not keeping the files turns into fileDelete true in the plug-in call, which the fake logs as
    // delete. The next test sets the opposite and expects keep.
    job(2)->jList_FuncSettingMdl()->setIsLeaveFile(false);
    // sendFileToPlugin works for the job selected in the table, so the selection has to come
    // before it.
    ui->selectRowOfJobTable(2);
    const QStringList files = writeFiles(2);
    cntlr->sendFileToPlugin();
    // The paths are passed in the order they were written, joined by commas in the log. The fake
    // deletes nothing itself.
    EXPECT_TRUE(log.contains(QStringLiteral("A execute a1 [%1] delete").arg(files.join(QLatin1Char(',')))));
    EXPECT_EQ(cntlr->appState(), 306);
    EXPECT_FALSE(cntlr->isShowedPluginWin());
    EXPECT_TRUE(alerts.all().isEmpty());
}

TEST_F(PluginCntlr, PluginErrorCodeFailsTheOutput) {
    auto a = addFake(QStringLiteral("A"));
    // A result other than 0 is an error: the plug-in was called, yet the output counts as failed
    // and one alert is shown.
    a->executeResult = 5;
    makePluginJob(2, QStringLiteral("A.plugin"), QStringLiteral("a1"));
    job(2)->jList_FuncSettingMdl()->setIsLeaveFile(true);
    ui->selectRowOfJobTable(2);
    writeFiles(1);
    cntlr->sendFileToPlugin();
    EXPECT_TRUE(log.last().endsWith(QStringLiteral("keep")));
    EXPECT_TRUE(cntlr->isErrInFinalOutput());  // 308, back to the confirm view
    EXPECT_EQ(alerts.all().size(), 1);
}

TEST_F(PluginCntlr, NothingToHandOnOrNoPlugin) {
    makePluginJob(2, QStringLiteral("A.plugin"), QStringLiteral("a1"));
    ui->selectRowOfJobTable(2);
    writeFiles(1);
    cntlr->sendFileToPlugin();  // the plug-in is not loaded
    EXPECT_TRUE(cntlr->isErrInFinalOutput());
    ASSERT_EQ(alerts.all().size(), 1);

    addFake(QStringLiteral("A"));
    cntlr->setWriteFilePathArray(QStringList());  // no files
    // Clears the flag left by the first failure, so the check below proves that the second call
    // sets it again. The alerts are not cleared, so their count goes from 1 to 2.
    cntlr->setIsErrInFinalOutput(false);
    cntlr->sendFileToPlugin();
    EXPECT_TRUE(cntlr->isErrInFinalOutput());
    EXPECT_EQ(alerts.all().size(), 2);
    // Neither failure may reach the plug-in: without a loaded plug-in or without files, no execute
    // line is written.
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QStringLiteral("execute")));
}
