/*
 * Tests the plug-in host on its own, without the controller. The PluginHost tests add in-process
 * fakes under an id and read the effects from three places: the shared call log, the values the
 * host returns and the job objects it changes. The PluginBundles tests lay out real bundle folders
 * and let the host load their shared object, whose own log is then read through the dynamic
 * loader. Default and working data exist only after setupAndAddData, so tests that use them call
 * it after adding the plug-ins.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <dlfcn.h>

#include "PelFuncSettingMdl.h"
#include "PelJobListSettingMdl.h"
#include "PelPluginHost.h"
#include "PluginTestSupport.h"

namespace {

// Gives one blank job for each slot, pushed in slot order so that jobs[n] is the job made with
// index n.
PelPluginHost::JobSlots blankJobs() {
    PelPluginHost::JobSlots jobs;
    for (int slot = 0; slot < PelJobListSettingMdl::kSlotCount; ++slot)
        jobs.push_back(PelJobListSettingMdl::initWithBlankJobMdlIndex(slot));
    return jobs;
}

void makePluginJob(const std::shared_ptr<PelJobListSettingMdl>& job, const QString& plugin, const QString& jobID) {
    job->setJList_Title(QStringLiteral("Plug-in job"));
    job->setJList_FunctionType(PelFuncSettingMdl::FuncPlugin);
    job->setJList_PluginID(plugin);
    job->setJList_PluginGUID(jobID);
}

// Reads the log kept inside a loaded plug-in binary. An empty result means that the binary is not
// loaded, that it lacks the log function or that nothing was logged.
QString pluginLog(const QString& binary) {
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so asking for the
    // log can't load it by accident. A handle still counts as a reference, hence the dlclose
    // below.
    void* handle = ::dlopen(QFile::encodeName(binary).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return {};
    auto log = reinterpret_cast<const char* (*)()>(::dlsym(handle, "TestOutputPlugin_log"));
    // The text is copied into a QString before dlclose, because the returned pointer refers to
    // memory of the library.
    const QString text = log ? QString::fromUtf8(log()) : QString();
    ::dlclose(handle);
    return text;
}

// The fakes write through a raw pointer to log. It is declared before host, so it is destroyed
// after it and still exists while the host lets go of the plug-ins.
class PluginHost : public ::testing::Test {
protected:
    std::shared_ptr<FakePlugin> fake(const QString& name) { return std::make_shared<FakePlugin>(name, &log); }
    QStringList log;
    PelPluginHost host;
};

}  // namespace

TEST_F(PluginHost, FormatListAsksFromTheLastTypeAndDropsTheRefused) {
    auto tiffOnly = fake(QStringLiteral("T"));
    tiffOnly->answers = {{QStringLiteral("pdf"), false}, {QStringLiteral("tiff"), true}, {QStringLiteral("jpg"), false}};
    host.add(QStringLiteral("T.plugin"), tiffOnly);
    EXPECT_EQ(host.supportedFileTypeList(QStringLiteral("T.plugin")), QStringList{QStringLiteral("tiff")});
    // The host asks in the reverse of the list order, and the next test depends on that.
    EXPECT_EQ(tiffOnly->asked, (QStringList{QStringLiteral("jpg"), QStringLiteral("tiff"), QStringLiteral("pdf")}));
    EXPECT_EQ(host.supportedFileTypeValueList(QStringLiteral("T.plugin")), QList<int>{1});
}

TEST_F(PluginHost, AnAnswerThatIsNeverSetCarriesOver) {
    auto lazy = fake(QStringLiteral("L"));
    // The answer word is shared by the successive questions. jpg is asked first and sets it to
    // true; tiff and pdf leave it alone, so they count as supported too and the full list comes
    // back.
    lazy->answers = {{QStringLiteral("jpg"), true}};  // never touches the word for the others
    host.add(QStringLiteral("L.plugin"), lazy);
    EXPECT_EQ(host.supportedFileTypeList(QStringLiteral("L.plugin")), PelPluginHost::fileTypes());
    auto none = fake(QStringLiteral("N"));
    none->answers = {};  // the word stays NO
    host.add(QStringLiteral("N.plugin"), none);
    // With no supported type the result is no list at all rather than an empty one, for the names
    // and for the values.
    EXPECT_FALSE(host.supportedFileTypeList(QStringLiteral("N.plugin")));
    EXPECT_FALSE(host.supportedFileTypeValueList(QStringLiteral("N.plugin")));
}

TEST_F(PluginHost, ValuesByType) {
    auto p = fake(QStringLiteral("V"));
    p->icon = QStringLiteral("/icons/v.png");
    host.add(QStringLiteral("V.plugin"), p);
    const QString id = QStringLiteral("V.plugin");
    EXPECT_EQ(host.valueForPluginIDWithType(id, 0).toString(), QStringLiteral("V"));
    EXPECT_EQ(host.valueForPluginIDWithType(id, 1).toString(), QStringLiteral("Fake"));
    EXPECT_FALSE(host.valueForPluginIDWithType(id, 2).isValid());  // the plug-in answers none
    EXPECT_EQ(host.valueForPluginIDWithType(id, 3).toString(), QStringLiteral("2.1"));
    EXPECT_EQ(host.valueForPluginIDWithType(id, 4).toString(), QStringLiteral("/icons/v.png"));
    // Types 5 to 7 are yes or no values, and a no is still a valid QVariant. That differs from
    // type 8 and from an unknown plug-in, which give an invalid one.
    EXPECT_EQ(host.valueForPluginIDWithType(id, 5), QVariant(true));
    EXPECT_EQ(host.valueForPluginIDWithType(id, 6), QVariant(false));
    EXPECT_EQ(host.valueForPluginIDWithType(id, 7), QVariant(true));
    EXPECT_FALSE(host.valueForPluginIDWithType(id, 8).isValid());
    EXPECT_FALSE(host.valueForPluginIDWithType(QStringLiteral("none.plugin"), 0).isValid());
}

TEST_F(PluginHost, DefaultDataWritesTheFirstSupportedFormat) {
    auto tiffOnly = fake(QStringLiteral("T"));
    tiffOnly->answers = {{QStringLiteral("pdf"), false}, {QStringLiteral("tiff"), true}, {QStringLiteral("jpg"), false}};
    host.add(QStringLiteral("T.plugin"), tiffOnly);
    host.setupAndAddData(blankJobs());
    const auto& entry = host.entries().front();
    ASSERT_TRUE(entry.defData && entry.modData);
    const int slot = PelFuncSettingMdl::fIndexByFType(PelFuncSettingMdl::FuncPlugin);
    // tiff has the value 1, as in the value list above, and it is the first type this fake
    // accepts, so 1 is what the default data must hold.
    EXPECT_EQ(entry.defData->jList_FuncSettingMdl()->fileFormatType(slot), 1);
    // Compares the pointers: edits to the working data must not reach the defaults.
    EXPECT_NE(entry.modData, entry.defData);  // a copy
    EXPECT_EQ(entry.modData->jList_FuncSettingMdl()->fileFormatType(slot), 1);
}

TEST_F(PluginHost, UnsavedPerJobIdIsDeletedWhenTheDataIsRebuilt) {
    host.add(QStringLiteral("A.plugin"), fake(QStringLiteral("A")));
    auto jobs = blankJobs();
    host.setupAndAddData(jobs);
    // The job settings made an id in the working copy and never saved it in a job.
    host.modData(QStringLiteral("A.plugin"))->setJList_PluginID(QStringLiteral("A.plugin"));
    host.modData(QStringLiteral("A.plugin"))->setJList_PluginGUID(QStringLiteral("draft"));
    // No job holds the id draft, so the rebuild has to tell the plug-in to delete it.
    host.setupAndAddData(jobs);
    EXPECT_TRUE(log.contains(QStringLiteral("A deleteID draft")));
    // An id a job keeps is left alone.
    log.clear();
    makePluginJob(jobs[3], QStringLiteral("A.plugin"), QStringLiteral("kept"));
    // The working data is fetched again, because the setup call above has rebuilt it.
    host.modData(QStringLiteral("A.plugin"))->setJList_PluginID(QStringLiteral("A.plugin"));
    host.modData(QStringLiteral("A.plugin"))->setJList_PluginGUID(QStringLiteral("kept"));
    host.setupAndAddData(jobs);
    EXPECT_FALSE(log.contains(QStringLiteral("A deleteID kept")));
}

TEST_F(PluginHost, RemovingOnePluginTurnsItsJobsIntoSaveJobs) {
    host.add(QStringLiteral("A.plugin"), fake(QStringLiteral("A")));
    host.add(QStringLiteral("B.plugin"), fake(QStringLiteral("B")));
    host.add(QStringLiteral("C.plugin"), fake(QStringLiteral("C")));
    auto jobs = blankJobs();
    makePluginJob(jobs[2], QStringLiteral("B.plugin"), QStringLiteral("b1"));
    makePluginJob(jobs[3], QStringLiteral("C.plugin"), QStringLiteral("c1"));
    // Drops the connect lines written by add, so the exact comparison below sees only what remove
    // causes.
    log.clear();
    // The result is the index the plug-in had, here 1. C then moves from index 2 to 1, and a
    // second removal finds nothing and gives -1.
    EXPECT_EQ(host.remove(QStringLiteral("B.plugin"), jobs), 1);
    EXPECT_EQ(host.count(), 2);
    EXPECT_EQ(host.idAt(1), QStringLiteral("C.plugin"));
    EXPECT_EQ(jobs[2]->jList_FunctionType(), PelFuncSettingMdl::FuncSave);
    EXPECT_EQ(jobs[3]->jList_FunctionType(), PelFuncSettingMdl::FuncPlugin);
    // Removal only disconnects; it does not ask the plug-in to delete the id b1 that its job used.
    EXPECT_EQ(log, QStringList{QStringLiteral("B disconnect")});
    EXPECT_EQ(host.remove(QStringLiteral("B.plugin"), jobs), -1);
}

TEST_F(PluginHost, JobsOfAGonePluginBecomeSaveJobs) {
    host.add(QStringLiteral("A.plugin"), fake(QStringLiteral("A")));
    auto jobs = blankJobs();
    makePluginJob(jobs[0], QStringLiteral("Gone.plugin"), QStringLiteral("x"));
    makePluginJob(jobs[2], QStringLiteral("A.plugin"), QStringLiteral("a"));
    makePluginJob(jobs[4], QStringLiteral("Gone.plugin"), QStringLiteral("y"));
    jobs[5]->setJList_PluginID(QStringLiteral("Gone.plugin"));  // a save job that once had a plug-in
    // Only jobs 0 and 4 count. Job 5 names the missing plug-in too, but its function type is not
    // the plug-in one, so it is not converted.
    EXPECT_EQ(host.checkJobFunctionTypeByPluginID(jobs), 2);
    EXPECT_EQ(jobs[0]->jList_FunctionType(), PelFuncSettingMdl::FuncSave);
    EXPECT_EQ(jobs[2]->jList_FunctionType(), PelFuncSettingMdl::FuncPlugin);
    EXPECT_EQ(jobs[4]->jList_FunctionType(), PelFuncSettingMdl::FuncSave);
}

TEST_F(PluginHost, ReleaseDisconnectsEveryPlugin) {
    host.add(QStringLiteral("A.plugin"), fake(QStringLiteral("A")));
    host.add(QStringLiteral("B.plugin"), fake(QStringLiteral("B")));
    host.add(QStringLiteral("A.plugin"), fake(QStringLiteral("A2")));  // the same id twice: ignored
    host.release();
    EXPECT_EQ(host.count(), 0);
    // The exact list also shows that the second A.plugin was not connected: A2 appears nowhere.
    // Plug-ins are disconnected in the order they were added.
    EXPECT_EQ(log, (QStringList{QStringLiteral("A connect"), QStringLiteral("B connect"), QStringLiteral("A disconnect"),
                               QStringLiteral("B disconnect")}));
}

class PluginBundles : public ::testing::Test {
protected:
    void SetUp() override {
        folder = QDir::tempPath() + QStringLiteral("/bundles-%1").arg(++sRun);
        QDir().mkpath(folder);
    }
    static inline int sRun = 0;
    QString folder;
};

TEST_F(PluginBundles, LoadsEveryPluginBundleAndSkipsTheRest) {
    makePluginBundle(folder, QStringLiteral("Good.plugin"));
    // Three bundles that must be skipped: one without NSPrincipalClass, one naming a class its
    // binary doesn't have, and one whose folder doesn't end in .plugin.
    makePluginBundle(folder, QStringLiteral("NoClass.plugin"), QString());
    makePluginBundle(folder, QStringLiteral("WrongClass.plugin"), QStringLiteral("Missing"));
    makePluginBundle(folder, QStringLiteral("Other.bundle"));
    PelPluginHost host;
    host.load(folder);
    ASSERT_EQ(host.count(), 1);
    EXPECT_EQ(host.idAt(0), QStringLiteral("Good.plugin"));
    EXPECT_EQ(host.valueForPluginIDWithType(QStringLiteral("Good.plugin"), 1).toString(), QStringLiteral("Send to Test"));
    EXPECT_EQ(host.supportedFileTypeList(QStringLiteral("Good.plugin")), QStringList{QStringLiteral("tiff")});
    const QString binary = folder + QStringLiteral("/Good.plugin/plugin.so");
    EXPECT_TRUE(pluginLog(binary).startsWith(QStringLiteral("connect\n")));
    host.release();
    // The log can still be read here only if the library stays loaded after release; otherwise
    // pluginLog would return an empty string.
    EXPECT_TRUE(pluginLog(binary).endsWith(QStringLiteral("disconnect\n")));
}

TEST_F(PluginBundles, NothingIsLoadedFromPlacesOthersMayWrite) {
    makePluginBundle(folder, QStringLiteral("Open.plugin"));
    // Only the bundle folder gains group write. The folder around it keeps 0755, so the refusal
    // comes from the bundle's own permissions.
    QFile::setPermissions(folder + QStringLiteral("/Open.plugin"),
                          QFile::permissions(folder + QStringLiteral("/Open.plugin")) | QFile::WriteGroup);
    PelPluginHost host;
    host.load(folder);
    EXPECT_EQ(host.count(), 0);

    const QString other = folder + QStringLiteral("/shared");
    QDir().mkpath(other);
    makePluginBundle(other, QStringLiteral("Good.plugin"));
    // This must come after makePluginBundle, which sets the folder's permissions back to 0755.
    QFile::setPermissions(other, QFile::permissions(other) | QFile::WriteOther);
    host.load(other);
    EXPECT_EQ(host.count(), 0);
    // The binary's own permissions are strict; the open folder two levels above it is enough to
    // refuse the path.
    EXPECT_FALSE(PelPluginHost::isTrustedPath(other + QStringLiteral("/Good.plugin/plugin.so")));

    // A link to a bundle elsewhere is not followed.
    const QString linked = folder + QStringLiteral("/linked");
    QDir().mkpath(linked);
    // Gives the folder the same permissions as its parent, so that the link is the only thing left
    // to refuse.
    QFile::setPermissions(linked, QFile::permissions(folder));
    makePluginBundle(folder, QStringLiteral("Real.plugin"));
    QFile::link(folder + QStringLiteral("/Real.plugin"), linked + QStringLiteral("/Link.plugin"));
    host.load(linked);
    EXPECT_EQ(host.count(), 0);
}

TEST_F(PluginBundles, MissingFolderLoadsNothing) {
    PelPluginHost host;
    host.load(folder + QStringLiteral("/absent"));
    host.load(QString());
    EXPECT_EQ(host.count(), 0);
}
