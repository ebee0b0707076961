// The job model: numbering, factory and Evernote jobs, copying, icons and the stored form.
#include <gtest/gtest.h>

#include "ModelTestEnv.h"
#include "PelJobListSettingMdl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Exercises the job model through its static factories, its setters and its dictionary form. A job
// sits in one of twelve list slots, 0 to 11, but carries a number one below its slot, so slot 0
// has number -1; much of what is checked here follows from that offset. The fixture installs a
// controlled environment, and tests fill its strings, applications or locale before they create or
// load a job. Comparing two jobs is done by comparing their dictionaries, which also take in the
// nested output and scan models.
class JobListSettingMdlTest : public ModelEnvTest {};

// A directly constructed job differs from a blank one made for a slot: its function type is -1,
// while the blank factory gives 0. Both nested models exist from the start, so callers can reach
// through them at once.
TEST_F(JobListSettingMdlTest, NewJobDefaults)
{
    PelJobListSettingMdl job;
    EXPECT_EQ(job.jList_Num(), -1);
    EXPECT_EQ(job.jList_Title(), QString());
    EXPECT_EQ(job.jList_FunctionType(), -1);
    EXPECT_EQ(job.jList_ScanBtnStatus(), -1);
    EXPECT_FALSE(job.jList_IsContinueScan());
    EXPECT_FALSE(job.jList_IsConfirmOutput());
    ASSERT_TRUE(job.jList_FuncSettingMdl());
    ASSERT_TRUE(job.jList_ScanSettingMdl());
    EXPECT_EQ(job.jList_PluginID(), QString());
    EXPECT_EQ(job.jList_PluginGUID(), QString());
}

struct NumCase {
    // Slot the job is created for, so its number before the setter runs is start - 1.
    int start;
    int given;
    int expected;
};

void PrintTo(const NumCase& c, std::ostream* os)
{
    *os << "slot " << c.start << " given " << c.given;
}

class JobNumberTest : public JobListSettingMdlTest, public ::testing::WithParamInterface<NumCase> {};

// The setter takes a slot, not a number, and stores slot - 1. An argument outside 0 to 11 leaves
// the number as it was, so reading a number and passing it back does not preserve it.
TEST_P(JobNumberTest, SetNumberTakesAListSlot)
{
    auto job = PelJobListSettingMdl::initWithBlankJobMdlIndex(GetParam().start);
    ASSERT_TRUE(job);
    job->setJList_Num(GetParam().given);
    EXPECT_EQ(job->jList_Num(), GetParam().expected);
}

// Start slot 5 means the job begins with number 4. Given 11, the last slot, it becomes 10; given
// 12, -1 or the smallest int, it stays 4. The smallest int also guards the subtraction, which
// would overflow if it ran before the range check.
INSTANTIATE_TEST_SUITE_P(Arithmetic, JobNumberTest,
                         ::testing::Values(NumCase{5, 0, -1}, NumCase{5, 1, 0}, NumCase{5, 2, 1},
                                           NumCase{5, 11, 10}, NumCase{5, 12, 4}, NumCase{5, -1, 4},
                                           NumCase{5, INT32_MIN, 4},
                                           // its own number lowers it; number + 1 keeps it
                                           NumCase{5, 4, 3}, NumCase{5, 5, 4}));

// Covers both ends of the slot range: slot 0 gives number -1, slot 11 gives 10, and slots -1 and
// 12 give a null pointer. Callers that compute a slot therefore have to test the result before
// using it.
TEST_F(JobListSettingMdlTest, BlankJobOfEachSlot)
{
    for (int slot = 0; slot < 12; ++slot) {
        auto job = PelJobListSettingMdl::initWithBlankJobMdlIndex(slot);
        ASSERT_TRUE(job) << slot;
        EXPECT_EQ(job->jList_Num(), slot - 1);
        EXPECT_EQ(job->jList_Title(), QString());
        EXPECT_EQ(job->jList_FunctionType(), 0);
    }
    EXPECT_FALSE(PelJobListSettingMdl::initWithBlankJobMdlIndex(12));
    EXPECT_FALSE(PelJobListSettingMdl::initWithBlankJobMdlIndex(-1));
    EXPECT_FALSE(PelJobListSettingMdl::initWithJobIndex(12));
    EXPECT_FALSE(PelJobListSettingMdl::initEvernoteJob(-1, 0));
}

struct FactoryCase {
    int slot;
    const char* title;
    int function;
    int keyBinding;
    bool continueScan;
    // Index passed to fileFormatType(). The output model keeps separate formats by index, and the
    // cases here use index 0 with function type 0 and index 1 with function type 1.
    int formatSlot;  // -1: none checked
    int format;
};

void PrintTo(const FactoryCase& c, std::ostream* os)
{
    *os << "slot " << c.slot;
}

class FactoryJobTest : public JobListSettingMdlTest,
                       public ::testing::WithParamInterface<FactoryCase> {};

// Walks the factory list with no application registered in the environment, which decides what
// slot 4 holds.
TEST_P(FactoryJobTest, SlotHoldsItsFactoryJob)
{
    const FactoryCase& c = GetParam();
    // These go in before the job is created. A key without an entry comes back unchanged from the
    // environment's lookup, which is why other titles in the table are expected as raw keys.
    env.strings[QStringLiteral("JobList_Def01")] = QStringLiteral("Save as PDF");
    env.strings[QStringLiteral("JobList_Def02")] = QStringLiteral("Mail as PDF");
    auto job = PelJobListSettingMdl::initWithJobIndex(c.slot);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->jList_Num(), c.slot - 1);
    EXPECT_EQ(job->jList_Title(), QLatin1String(c.title));
    EXPECT_EQ(job->jList_FunctionType(), c.function);
    EXPECT_EQ(job->jList_ScanBtnStatus(), c.keyBinding);
    EXPECT_EQ(job->jList_IsContinueScan(), c.continueScan);
    EXPECT_FALSE(job->jList_IsConfirmOutput());
    EXPECT_TRUE(job->jList_ScanSettingMdl()->isFullAutoMode());
    if (c.formatSlot >= 0) {
        EXPECT_EQ(job->jList_FuncSettingMdl()->fileFormatType(c.formatSlot), c.format);
    }
}

// Slot 0 is the one case with key status 1 and continuous scanning. Slot 4 shows its fallback
// form, function type 0 with the title JobList_Def03_02, because no photo application is found.
// Slots 5 to 11 are untitled jobs of function type 0.
INSTANTIATE_TEST_SUITE_P(
    TwelveSlots, FactoryJobTest,
    ::testing::Values(FactoryCase{0, "FirstScanTitle", 0, 1, true, -1, 0},
                      FactoryCase{1, "JobsTitle", 0, -1, false, -1, 0},
                      FactoryCase{2, "Save as PDF", 0, -1, false, 0, 0},
                      FactoryCase{3, "Mail as PDF", 1, -1, false, 1, 0},
                      FactoryCase{4, "JobList_Def03_02", 0, -1, false, 0, 0},
                      FactoryCase{5, "", 0, -1, false, -1, 0}, FactoryCase{6, "", 0, -1, false, -1, 0},
                      FactoryCase{7, "", 0, -1, false, -1, 0}, FactoryCase{8, "", 0, -1, false, -1, 0},
                      FactoryCase{9, "", 0, -1, false, -1, 0}, FactoryCase{10, "", 0, -1, false, -1, 0},
                      FactoryCase{11, "", 0, -1, false, -1, 0}));

// The same slot 4 turns into a different job once the lookup for "iPhoto" returns a path: function
// type 3, its format at index 2, the found path as application name, and full auto mode off.
TEST_F(JobListSettingMdlTest, PhotoJobWhenThePhotoApplicationIsInstalled)
{
    env.apps[QStringLiteral("iPhoto")] = QStringLiteral("/usr/share/applications/photos.desktop");
    auto job = PelJobListSettingMdl::initWithJobIndex(4);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->jList_Title(), QStringLiteral("JobList_Def03_01"));
    EXPECT_EQ(job->jList_FunctionType(), 3);
    EXPECT_EQ(job->jList_FuncSettingMdl()->fileFormatType(2), 2);
    EXPECT_EQ(job->jList_FuncSettingMdl()->applicationName(),
              QStringLiteral("/usr/share/applications/photos.desktop"));
    EXPECT_FALSE(job->jList_ScanSettingMdl()->isFullAutoMode());
}

// The second argument selects the variant. Variant 0 expects format 0 with character direction
// recognition on, variant 1 expects format 2 with it off, and variant 2 yields an untitled job of
// function type 0. The slot sets the number as elsewhere: slot 5 gives 4.
TEST_F(JobListSettingMdlTest, EvernoteJobs)
{
    auto pdf = PelJobListSettingMdl::initEvernoteJob(5, 0);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->jList_Num(), 4);
    EXPECT_EQ(pdf->jList_Title(), QStringLiteral("JobList_Def04"));
    EXPECT_EQ(pdf->jList_FunctionType(), 3);
    EXPECT_EQ(pdf->jList_FuncSettingMdl()->fileFormatType(2), 0);
    EXPECT_EQ(pdf->jList_FuncSettingMdl()->sendAppType(), 0);
    EXPECT_FALSE(pdf->jList_ScanSettingMdl()->isFullAutoMode());
    EXPECT_TRUE(pdf->jList_ScanSettingMdl()->isRecCharDir());

    auto jpeg = PelJobListSettingMdl::initEvernoteJob(6, 1);
    EXPECT_EQ(jpeg->jList_Title(), QStringLiteral("JobList_Def05"));
    EXPECT_EQ(jpeg->jList_FuncSettingMdl()->fileFormatType(2), 2);
    EXPECT_EQ(jpeg->jList_FuncSettingMdl()->sendAppType(), 0);
    EXPECT_FALSE(jpeg->jList_ScanSettingMdl()->isRecCharDir());

    auto other = PelJobListSettingMdl::initEvernoteJob(7, 2);
    EXPECT_EQ(other->jList_Title(), QString());
    EXPECT_EQ(other->jList_FunctionType(), 0);
}

// A copy has to be deep, with its own output and scan models, and must keep the number exactly.
TEST_F(JobListSettingMdlTest, CopyKeepsTheNumberAndCopiesBothModels)
{
    // With print information present the copied output model stores the same entries.
    env.printInfo = QVariantMap{{QStringLiteral("Copies"), 1}};
    auto job = PelJobListSettingMdl::initWithJobIndex(3);
    job->setJList_PluginID(QStringLiteral("Cloud.plugin"));
    job->setJList_PluginGUID(QStringLiteral("1234"));
    job->setJList_IsConfirmOutput(true);
    job->jList_ScanSettingMdl()->setScnStResType(5);
    auto copy = job->copy();
    // Slot 3 has number 2. Handing that 2 to setJList_Num() on the copy would store 1, because the
    // setter subtracts one, so the number has to be carried over as it is.
    EXPECT_EQ(copy->jList_Num(), 2);
    EXPECT_EQ(copy->jobListMdlToDict(), job->jobListMdlToDict());
    // Equal dictionaries alone would also hold if both jobs shared their models. The pointers show
    // they are separate objects, and the change to the copy below shows that it does not reach the
    // original.
    EXPECT_NE(copy->jList_ScanSettingMdl(), job->jList_ScanSettingMdl());
    EXPECT_NE(copy->jList_FuncSettingMdl(), job->jList_FuncSettingMdl());
    copy->jList_ScanSettingMdl()->setScnStResType(1);
    EXPECT_EQ(job->jList_ScanSettingMdl()->scnStResType(), 5);

    // The free-scan job's number -1 survives copying too.
    EXPECT_EQ(PelJobListSettingMdl::initWithJobIndex(0)->copy()->jList_Num(), -1);
}

// Sets values that differ from the factory job of slot 2 before storing, so a field that was
// written but not read back would show up as a difference.
TEST_F(JobListSettingMdlTest, StoredFormRoundTrips)
{
    auto job = PelJobListSettingMdl::initWithJobIndex(2);
    job->setJList_Title(QStringLiteral("Receipts"));
    job->setJList_FunctionType(4);
    job->setJList_ScanBtnStatus(1);
    job->setJList_IsContinueScan(true);
    job->setJList_PluginID(QStringLiteral("Cloud.plugin"));
    job->setJList_PluginGUID(QStringLiteral("abc"));
    job->jList_ScanSettingMdl()->setCAP_XFERCOUNT(-1);
    job->jList_FuncSettingMdl()->setStartNum(17, 3);

    const QVariantMap d = job->jobListMdlToDict();
    // The dictionary holds the number itself, 1 for slot 2, and not the slot.
    EXPECT_EQ(d.value(QStringLiteral("JLMdlJList_NumKey")).toInt(), 1);
    // The size is fixed on purpose: adding or dropping a stored scan setting changes the stored
    // form and fails here.
    EXPECT_EQ(d.value(QStringLiteral("JLMdlJList_ScanSettingMdlKey")).toMap().size(), 85);
    const auto loaded = PelJobListSettingMdl::initWithJobListMdlDict(d, false);
    EXPECT_EQ(loaded->jobListMdlToDict(), d);
}

// A missing part is stored by leaving its key out, not by writing an empty value. A title of
// nullopt is thus distinct from an empty string, which is stored under its key in other tests.
TEST_F(JobListSettingMdlTest, JobWithoutModelsStoresNoDictionaryForThem)
{
    PelJobListSettingMdl job;
    job.setJList_FuncSettingMdl(nullptr);
    job.setJList_ScanSettingMdl(nullptr);
    job.setJList_Title(std::nullopt);
    const QVariantMap d = job.jobListMdlToDict();
    EXPECT_FALSE(d.contains(QStringLiteral("JLMdlJList_FuncSettingMdlKey")));
    EXPECT_FALSE(d.contains(QStringLiteral("JLMdlJList_ScanSettingMdlKey")));
    EXPECT_FALSE(d.contains(QStringLiteral("JLMdlJList_TitleKey")));
    // Loading gives it new default models.
    const auto loaded = PelJobListSettingMdl::initWithJobListMdlDict(d, false);
    EXPECT_TRUE(loaded->jList_FuncSettingMdl());
    EXPECT_TRUE(loaded->jList_ScanSettingMdl());
    // Loading from no dictionary gives the same stored form as a default constructed job.
    EXPECT_EQ(PelJobListSettingMdl::initWithJobListMdlDict(nullptr, false)->jobListMdlToDict(),
              PelJobListSettingMdl().jobListMdlToDict());
}

// Stored values are numbers, so the accepted range is -1 to 10 and nothing is subtracted: 10 stays
// 10. The value 11 would be a valid slot for the setter but is no valid number, and it falls back
// to -1.
TEST_F(JobListSettingMdlTest, StoredNumbersOutsideTheListReloadAsMinusOne)
{
    for (const auto& [stored, expected] : {std::pair{-1, -1}, {10, 10}, {4, 4}, {11, -1}, {-2, -1}}) {
        QVariantMap d{{QStringLiteral("JLMdlJList_NumKey"), stored}};
        EXPECT_EQ(PelJobListSettingMdl::initWithJobListMdlDict(d, false)->jList_Num(), expected) << stored;
    }
}

// An empty title makes the loader treat a user job as blank and take its date type and printer
// from the current surroundings instead of the stored output settings. The second argument, true
// for the free-scan job, turns this off.
TEST_F(JobListSettingMdlTest, UntitledEntriesLoadTheirOutputAsBlankJobs)
{
    env.locale = QStringLiteral("Japanese");
    env.printer = QStringLiteral("Office");
    // Both stored values differ from what the environment gives, so it is visible which source
    // won.
    QVariantMap func{{QStringLiteral("FncMdlDateTimeTypeKey0"), 1},
                     {QStringLiteral("FncMdlPrinterNameKey"), QStringLiteral("Old")}};
    QVariantMap d{{QStringLiteral("JLMdlJList_TitleKey"), QString()},
                  {QStringLiteral("JLMdlJList_FuncSettingMdlKey"), func}};

    // Untitled and not free scan: the stored date type 1 becomes 3 under the Japanese locale, and
    // the stored printer "Old" gives way to "Office".
    const auto user = PelJobListSettingMdl::initWithJobListMdlDict(d, false);
    EXPECT_EQ(user->jList_FuncSettingMdl()->dateTimeType(0), 3);
    EXPECT_EQ(user->jList_FuncSettingMdl()->printerName(), QStringLiteral("Office"));

    const auto freeScan = PelJobListSettingMdl::initWithJobListMdlDict(d, true);
    EXPECT_EQ(freeScan->jList_FuncSettingMdl()->dateTimeType(0), 1);
    EXPECT_EQ(freeScan->jList_FuncSettingMdl()->printerName(), QStringLiteral("Old"));

    // A title is enough to keep the stored value, with the same flag of false as in the first
    // load.
    d.insert(QStringLiteral("JLMdlJList_TitleKey"), QStringLiteral("Named"));
    EXPECT_EQ(PelJobListSettingMdl::initWithJobListMdlDict(d, false)->jList_FuncSettingMdl()->dateTimeType(0), 1);
}

// Loading does not convert between types: a number stored as text, a bool in place of an int or an
// int in place of a bool is ignored. Function type 5 has the right type but is rejected by value.
// The result must equal a fresh job, so a bad entry does no more than leave its default.
TEST_F(JobListSettingMdlTest, WrongTypedEntriesKeepDefaults)
{
    const QVariantMap d{
        {QStringLiteral("JLMdlJList_NumKey"), QStringLiteral("3")},
        {QStringLiteral("JLMdlJList_TitleKey"), 42},
        {QStringLiteral("JLMdlJList_FunctionTypeKey"), 5},
        {QStringLiteral("JLMdlJList_ScanBtnStatusKey"), true},
        {QStringLiteral("JLMdlJList_IsContinueScanKey"), 1},
        {QStringLiteral("JLMdlJList_FuncSettingMdlKey"), QByteArray("x")},
        {QStringLiteral("JLMdlJList_ScanSettingMdlKey"), QVariantList{1, 2}},
        {QStringLiteral("JLMdlJList_PluginIDKey"), QVariantMap()},
    };
    PelJobListSettingMdl fresh;
    EXPECT_EQ(PelJobListSettingMdl::initWithJobListMdlDict(d, false)->jobListMdlToDict(),
              fresh.jobListMdlToDict());
}

// The first argument is the function type, and it decides how the second is read: as a name to
// look up for type 2, as a path for type 3, as an image file for type 4. A null image stands for
// "no icon".
TEST_F(JobListSettingMdlTest, FunctionIcons)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString iconPath = dir.filePath(QStringLiteral("icon.png"));
    // Neither square nor 16 pixels wide, so the 16 by 16 result further down proves scaling. The
    // colour is sampled in the middle, away from the edges.
    QImage source(40, 20, QImage::Format_ARGB32);
    source.fill(Qt::red);
    ASSERT_TRUE(source.save(iconPath));

    EXPECT_EQ(PelJobListSettingMdl::createFuncTypeImg(0, QString(), true).size(), QSize(16, 16));
    EXPECT_TRUE(PelJobListSettingMdl::createFuncTypeImg(1, QString(), true).isNull());  // no mail app
    env.mailApp = QStringLiteral("/usr/share/applications/mail.desktop");
    EXPECT_EQ(PelJobListSettingMdl::createFuncTypeImg(1, QString(), true).size(), QSize(16, 16));
    // The environment has no entry under this name, so the lookup gives an empty path and no icon.
    // Registering "Office" afterwards makes the same call form succeed.
    EXPECT_TRUE(PelJobListSettingMdl::createFuncTypeImg(2, QStringLiteral("Nowhere"), true).isNull());
    env.apps[QStringLiteral("Office")] = QStringLiteral("/usr/share/applications/office.desktop");
    EXPECT_FALSE(PelJobListSettingMdl::createFuncTypeImg(2, QStringLiteral("Office"), true).isNull());
    EXPECT_TRUE(PelJobListSettingMdl::createFuncTypeImg(3, QString(), false).isNull());
    EXPECT_FALSE(PelJobListSettingMdl::createFuncTypeImg(3, QStringLiteral("/opt/app"), false).isNull());
    EXPECT_TRUE(PelJobListSettingMdl::createFuncTypeImg(4, dir.filePath(QStringLiteral("gone.png")), true).isNull());
    const QImage plugin = PelJobListSettingMdl::createFuncTypeImg(4, iconPath, true);
    EXPECT_EQ(plugin.size(), QSize(16, 16));
    EXPECT_EQ(QColor(plugin.pixel(8, 8)), QColor(Qt::red));
    // The icon file is readable, so the null results for 5 and -1 come from the function type
    // alone.
    EXPECT_TRUE(PelJobListSettingMdl::createFuncTypeImg(5, iconPath, true).isNull());
    EXPECT_TRUE(PelJobListSettingMdl::createFuncTypeImg(-1, iconPath, true).isNull());
}

TEST_F(JobListSettingMdlTest, KeyBadgeOnlyForStatusOne)
{
    QImage badge(16, 16, QImage::Format_ARGB32);
    badge.fill(Qt::yellow);
    // Index 3 is the single theme icon present, so getting this image back shows that status 1
    // asks for that index.
    env.themeIcons[3] = badge;
    EXPECT_EQ(PelJobListSettingMdl::createScanBtnImg(1, true), badge);
    EXPECT_TRUE(PelJobListSettingMdl::createScanBtnImg(2, true).isNull());
    EXPECT_TRUE(PelJobListSettingMdl::createScanBtnImg(-1, false).isNull());
}

}  // namespace
