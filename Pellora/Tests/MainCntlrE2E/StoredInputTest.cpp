// What the headless job makes of stored input that is not what it should be: settings
// files that are no files to read (a pipe, a device, a huge file) or do not read, its own
// and the data source's. The run never waits on them or eats its memory on them: each is
// kept aside whole as "<name>.damaged", the run says so and goes on from fresh settings.
#include <gtest/gtest.h>

#include <QFileInfo>

#include <sys/stat.h>

#include "PelJobHarness.h"

namespace {

using namespace peljob;

const QString kDataSourceIdentifier = QStringLiteral("com.kestoElectronics.t20");

class StoredInput : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(daemon.start({})) << "the virtual scanner did not start";
        bundle = writeBundle();
    }
    JobRun runJob(int timeoutSeconds = 60)
    {
        return runPellora(bundle, {QStringLiteral("--job"), QStringLiteral("2")}, timeoutSeconds);
    }

    ScannerDaemon daemon;
    QString bundle;
};

struct Planted {
    const char* name;
    std::function<void(const QString& path)> plant;
};

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

const Planted kPlanted[] = {
    {"a pipe nobody writes to",
     [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
    {"a link to /dev/zero",
     [](const QString& path) { ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(path).constData()), 0); }},
    {"a 2 GB file",
     [](const QString& path) {
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         ASSERT_TRUE(file.resize(qint64(2) * 1024 * 1024 * 1024));  // sparse: nothing of it is on disk
     }},
    {"garbage", [](const QString& path) { writeBytes(path, QByteArray("bplist00\x01\x02 not a property list", 30)); }},
};

// The application's settings and the data source's: whatever is planted there, the job
// starts at once on fresh settings (the factory job of the slot ends on the empty feeder),
// the thing is kept aside whole, and the run names it.
TEST_F(StoredInput, SettingsThatAreNoFileToReadAreKeptAsideAndTheRunGoesOn)
{
    const QString appSettings = kd::UserDefaults::pathForIdentifier(kIdentifier);
    const QString dsSettings = kd::UserDefaults::pathForIdentifier(kDataSourceIdentifier);
    QDir().mkpath(QFileInfo(appSettings).absolutePath());
    for (const QString& settings : {appSettings, dsSettings}) {
        for (const Planted& planted : kPlanted) {
            // Both files go through one reader: the data source's is shown with two kinds.
            if (settings == dsSettings && &planted != &kPlanted[0] && &planted != &kPlanted[3])
                continue;
            SCOPED_TRACE(std::string(planted.name) + " at " + settings.toStdString());
            for (const QString& path : {appSettings, dsSettings, settings + QStringLiteral(".damaged")})
                ::unlink(QFile::encodeName(path).constData());
            planted.plant(settings);
            struct stat before {};
            ASSERT_EQ(::lstat(QFile::encodeName(settings).constData(), &before), 0);

            const int timeout = 60;
            const JobRun run = runJob(timeout);
            ASSERT_TRUE(run.normalExit) << run.log.toStdString();
            EXPECT_EQ(run.exitCode, 1) << run.log.toStdString();
            EXPECT_TRUE(run.log.contains(QStringLiteral("No document was fed"))) << run.log.toStdString();
            // Never its time-out: nothing waited on the planted thing.
            EXPECT_LT(run.seconds, timeout) << run.log.toStdString();
            EXPECT_TRUE(run.log.contains(settings + QStringLiteral(".damaged"))) << run.log.toStdString();

            // Kept aside as it was (the same file, pipe or link), nothing of it lost.
            struct stat aside {};
            ASSERT_EQ(::lstat(QFile::encodeName(settings + QStringLiteral(".damaged")).constData(), &aside), 0);
            EXPECT_EQ(aside.st_ino, before.st_ino);
            EXPECT_EQ(aside.st_size, before.st_size);
            // What is at the name now is settings again, or nothing.
            if (QFileInfo::exists(settings)) {
                EXPECT_TRUE(kd::PropertyList::readDictionary(settings).has_value());
            }
        }
    }
}

}  // namespace

namespace {

// The stored job list as the application keeps it, the user's job in slot 2 writing a PDF
// into `output`, and slot 3 holding another job of the user.
QByteArray storeUsersJobList(const QString& output, const QString& markerInSlot3)
{
    storeJobList(3, [&](PelJobListSettingMdl& job) {
        job.setJList_Title(QStringLiteral("Second"));
        job.jList_FuncSettingMdl()->setFileSavePath(markerInSlot3, 0);
    });
    auto& defaults = kd::UserDefaults::forIdentifier(kIdentifier);
    auto list = PelJobList::jobListFromData(defaults.dataForKey(QStringLiteral("MainJobJLMdlKey")));
    EXPECT_TRUE(list.has_value());
    std::shared_ptr<PelJobListSettingMdl> job(PelJobListSettingMdl::initWithBlankJobMdlIndex(2));
    job->setJList_Title(QStringLiteral("End to end"));
    job->setJList_FunctionType(0);
    auto scan = job->jList_ScanSettingMdl();
    scan->setIsFullAutoMode(false);
    scan->setIsUseDriverSetting(false);
    scan->setScnStColType(PelScanSettingMdl::ColGray);
    scan->setScnStResType(PelScanSettingMdl::Res150);
    scan->setScnStReaderSideType(PelScanSettingMdl::SideOne);
    scan->setScnStPapSizeType(PelScanSettingMdl::PapA4);
    scan->setIsRecCharDir(false);
    auto func = job->jList_FuncSettingMdl();
    func->setFileFormatType(0, 0);
    func->setIsAddOCR(false, 0);
    func->setSaveType(3, 0);
    func->setFileSavePath(output, 0);
    (*list)[2] = job;
    return PelJobList::jobListToData(*list);
}

void storeJobListData(const QByteArray& data)
{
    auto& defaults = kd::UserDefaults::forIdentifier(kIdentifier);
    defaults.setObject(QStringLiteral("FileVerKey"), kVersion);
    defaults.setObject(QStringLiteral("MainJobJLMdlKey"), data);
    defaults.synchronize();
}

}  // namespace

// A part of the stored job list that does not read costs only that part: the user's other
// jobs stay (the job of slot 2 runs as the user set it), and the run names what it left out.
// A list of which nothing reads gives the factory jobs, but the user's settings file is
// copied aside first, so the next save cannot destroy the list.
TEST_F(StoredInput, ABadPartOfTheJobListCostsOnlyThatPart)
{
    const QString output = home() + QStringLiteral("/scans");
    QDir(output).removeRecursively();
    QDir().mkpath(output);
    const QString settings = kd::UserDefaults::pathForIdentifier(kIdentifier);

    // A value inside slot 3's job that no reader knows: its string object, found by its
    // text, turned into a UID object (a binary property list's kind the settings never hold).
    const QByteArray marker("QQGARBAGEQQ");
    QByteArray data = storeUsersJobList(output, QString::fromLatin1(marker));
    const qsizetype at = data.indexOf(char(0x50 | marker.size()) + marker);
    ASSERT_GT(at, 0) << "the marker is stored as one ASCII string object";
    data[at] = char(0x80);  // a one-byte UID
    storeJobListData(data);

    ASSERT_TRUE(daemon.start({"gen:text"}));
    JobRun run = runPellora(bundle, {QStringLiteral("--job"), QStringLiteral("2")}, 90);
    ASSERT_EQ(run.exitCode, 0) << run.log.toStdString();
    EXPECT_EQ(finalFiles(output).size(), 1) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("MainJobJLMdlKey"))) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("3/JLMdlJList_FuncSettingMdlKey/"))) << run.log.toStdString();

    // Nothing of it reads.
    const QByteArray garbage("bplist00 this is no job list at all");
    storeJobListData(garbage);
    QFile::remove(settings + QStringLiteral(".damaged"));
    run = runJob();
    ASSERT_TRUE(run.normalExit) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(settings + QStringLiteral(".damaged"))) << run.log.toStdString();
    const auto copy = kd::PropertyList::readDictionary(settings + QStringLiteral(".damaged"));
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->value(QStringLiteral("MainJobJLMdlKey")).toByteArray(), garbage);
}

// Part files that killed runs left in the output folder go when the next job writes there:
// only those of this user and host whose process has ended. A running process's part file,
// another host's and a file not named as a part file stay.
TEST_F(StoredInput, PartFilesOfKilledRunsAreClearedByTheNextJob)
{
    const QString output = home() + QStringLiteral("/scans");
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const QString tag = QString::fromLocal8Bit(host).replace(QLatin1Char('.'), QLatin1Char('_'));
    for (const int format : {0, 1}) {  // PDF, TIFF
        SCOPED_TRACE(format == 0 ? "PDF" : "TIFF");
        QDir(output).removeRecursively();
        QDir().mkpath(output);
        storeJobList(2, [&](PelJobListSettingMdl& job) {
            job.setJList_FunctionType(0);
            job.jList_ScanSettingMdl()->setScnStResType(PelScanSettingMdl::Res150);
            job.jList_ScanSettingMdl()->setIsRecCharDir(false);
            auto func = job.jList_FuncSettingMdl();
            func->setFileFormatType(format, 0);
            func->setIsAddOCR(false, 0);
            func->setSaveType(3, 0);
            func->setFileSavePath(output, 0);
        });
        const pid_t ended = [] {
            const pid_t pid = ::fork();
            if (pid == 0)
                ::_exit(0);
            int status = 0;
            ::waitpid(pid, &status, 0);
            return pid;
        }();
        const QString dead = QStringLiteral(".Scan.pdf.%1-%2.3.part").arg(ended).arg(tag);
        const QStringList stay{
            QStringLiteral(".Scan.pdf.%1-%2.0.part").arg(::getpid()).arg(tag),
            QStringLiteral(".Scan.pdf.%1-elsewhere.0.part").arg(ended),
            QStringLiteral(".draft.part"),
        };
        const QStringList planted = QStringList(stay) << dead;
        for (const QString& name : planted)
            writeBytes(output + QLatin1Char('/') + name, "part");

        ASSERT_TRUE(daemon.start({"gen:text"}));
        const JobRun run = runJob(90);
        ASSERT_EQ(run.exitCode, 0) << run.log.toStdString();
        EXPECT_EQ(finalFiles(output).size(), 1);
        EXPECT_FALSE(QFileInfo::exists(output + QLatin1Char('/') + dead));
        for (const QString& name : stay)
            EXPECT_TRUE(QFileInfo::exists(output + QLatin1Char('/') + name)) << name.toStdString();
    }
}

namespace {

// A value planted inside the stored job of slot 2, and what the job's model reads in its
// place (the field's default).
struct BadValue {
    const char* what;
    QStringList path;  // dictionaries inside the job's, then the key
    QVariant planted;
    const char* inWords;  // the refused value as the run names it
    QVariant readInstead;
};

const BadValue kBadValues[] = {
    {"an output format that does not exist",
     {QStringLiteral("JLMdlJList_FuncSettingMdlKey"), QStringLiteral("FncMdlFileFormatTypeKey0")},
     QVariant(99), "99", QVariant(0)},
    {"a resolution far out of range",
     {QStringLiteral("JLMdlJList_ScanSettingMdlKey"), QStringLiteral("ScnMdlScnStResTypeKey")},
     QVariant(1e30), "1e+30", QVariant(2)},
    {"text where a number belongs",
     {QStringLiteral("JLMdlJList_ScanSettingMdlKey"), QStringLiteral("ScnMdlScnStColTypeKey")},
     QVariant(QStringLiteral("grey")), "\"grey\"", QVariant(1)},
};

QVariant valueAt(const QVariantMap& dict, const QStringList& path)
{
    QVariant at = dict;
    for (const QString& key : path)
        at = at.toMap().value(key);
    return at;
}

void setValueAt(QVariantMap& dict, const QStringList& path, const QVariant& value)
{
    if (path.size() == 1) {
        dict.insert(path.first(), value);
        return;
    }
    QVariantMap inner = dict.value(path.first()).toMap();
    setValueAt(inner, path.mid(1), value);
    dict.insert(path.first(), inner);
}

QVariantMap storedJobList()
{
    kd::UserDefaults::forIdentifier(kIdentifier).synchronize();
    const auto settings = kd::PropertyList::readDictionary(kd::UserDefaults::pathForIdentifier(kIdentifier));
    if (!settings)
        return {};
    return kd::PropertyList::unarchive(settings->value(QStringLiteral("MainJobJLMdlKey")).toByteArray())
        .value_or(QVariantMap());
}

}  // namespace

// A value inside a stored job that does not fit its field (of a wrong type, or out of its
// range) costs only that value: the job runs with the field's default and the rest of its
// settings (it writes a PDF into the user's folder), the log names the job, the key and the
// refused value when the list is read, the job's result says it ran with a default for it,
// and what the program stores at its end is the default, not the refused value.
TEST_F(StoredInput, AStoredValueThatDoesNotFitCostsOnlyThatValueAndIsNamed)
{
    const QString output = home() + QStringLiteral("/scans");
    for (const BadValue& bad : kBadValues) {
        SCOPED_TRACE(bad.what);
        QDir(output).removeRecursively();
        QDir().mkpath(output);
        storeJobList(2, [&](PelJobListSettingMdl& job) { configureQuickDuplexJob(job, 0, output); });
        QVariantMap list = storedJobList();
        ASSERT_TRUE(list.contains(QStringLiteral("2")));
        QVariantMap job = list.value(QStringLiteral("2")).toMap();
        ASSERT_TRUE(valueAt(job, bad.path).isValid()) << "the planted key is one the job stores";
        setValueAt(job, bad.path, bad.planted);
        list.insert(QStringLiteral("2"), job);
        storeJobListData(kd::PropertyList::archive(list));

        ASSERT_TRUE(daemon.start({"gen:text"}));
        const JobRun run = runJob(90);
        ASSERT_EQ(run.exitCode, 0) << run.log.toStdString();
        const QStringList files = finalFiles(output);
        ASSERT_EQ(files.size(), 1) << run.log.toStdString();
        EXPECT_TRUE(files.first().endsWith(QStringLiteral(".pdf"))) << files.first().toStdString();

        const QString named = QStringLiteral("%1: %2").arg(bad.path.last(), QString::fromLatin1(bad.inWords));
        const QString job2 = QStringLiteral("the job in slot 2 (\"End to end\")");
        EXPECT_TRUE(run.log.contains(QStringLiteral("the stored job list (MainJobJLMdlKey): %1: %2 refused; its default is used")
                                         .arg(job2, named)))
            << run.log.toStdString();
        EXPECT_TRUE(run.log.contains(QStringLiteral("%1 ran with a default: its stored %2 was refused").arg(job2, named)))
            << run.log.toStdString();
        // Only the planted value was refused.
        EXPECT_EQ(run.log.count(QStringLiteral("refused; its default is used")), 1) << run.log.toStdString();

        const QVariantMap stored = storedJobList().value(QStringLiteral("2")).toMap();
        EXPECT_EQ(valueAt(stored, bad.path), bad.readInstead);
        EXPECT_EQ(valueAt(stored, {QStringLiteral("JLMdlJList_FuncSettingMdlKey"), QStringLiteral("FncMdlFileSavePathKey0")})
                      .toString(),
                  output);
        EXPECT_EQ(stored.value(QStringLiteral("JLMdlJList_TitleKey")).toString(), QStringLiteral("End to end"));
    }
}
