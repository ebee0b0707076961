// The page reader, the TIFF writer and the JPEG writer each built alone on fakes of the
// narrow interfaces they take (PelConcernPorts.h): no controller, no window, no device.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <unistd.h>

#include "KdTestEnv.h"
#include "PelError.h"
#include "PelFuncSettingMdl.h"
#include "PelJPEGWriter.h"
#include "PelModelEnv.h"
#include "PelConcernPorts.h"
#include "PelPageImageReader.h"
#include "PelTIFFWriter.h"
#include "PelUtilsMethod.h"

namespace {

// A job source with one function and one format. The format is stored in the slot of that
// function, where a reader of the settings looks for it. The settings object is shared, so a later
// change through func is seen by the writer.
class FakeJobs : public PelJobSource {
public:
    FakeJobs(int function, int format) : function(function), func(std::make_shared<PelFuncSettingMdl>())
    {
        func->setFileFormatType(format, PelFuncSettingMdl::fIndexByFType(function));
    }
    int curFuncTypeApp() const override { return function; }
    std::shared_ptr<PelFuncSettingMdl> curFuncMdlApp() const override { return func; }
    int function;
    std::shared_ptr<PelFuncSettingMdl> func;
};

class FakePages : public PelPageStore {
public:
    std::optional<QVariantMap> imgInfoAtIndex(int index) const override
    {
        // The sign is tested first, as the cast below would turn a negative index into a huge one.
        if (index < 0 || index >= static_cast<int>(records.size()))
            return std::nullopt;
        return records[static_cast<size_t>(index)];
    }
    std::vector<QVariantMap> records;
};

// Records every page-written event and answers `stop`.
class FakePageWritten : public PelPageWrittenSink {
public:
    bool pageFileWritten(int index, const QString& path) override
    {
        // The event is kept even when the answer is to stop, so a test can count the page that
        // caused the stop.
        events.emplace_back(index, path);
        return stop;
    }
    std::vector<std::pair<int, QString>> events;
    bool stop = false;
};

// Builds a file under "<final>.building" and moves it to its final name on commit.
class FakeOutputFiles : public PelOutputFileStore {
public:
    QString beginOutputFile(const QString& finalPath) override
    {
        // Only the name is handed out. Creating the file is left to the writer.
        begun.append(finalPath);
        return finalPath + QStringLiteral(".building");
    }
    QString pendingOutputPath(const QString& finalPath) const override
    {
        // A path counts as begun for the rest of the test, also after its commit; an unknown path
        // gives an empty string.
        return begun.contains(finalPath) ? finalPath + QStringLiteral(".building") : QString();
    }
    bool commitOutputFile(const QString& finalPath) override
    {
        committed.append(finalPath);
        // The rename fails when the final name is taken, since QFile::rename does not overwrite.
        // The commit is listed above either way, so committed shows the attempts.
        return QFile::rename(finalPath + QStringLiteral(".building"), finalPath);
    }
    void discardOutputFile(const QString& finalPath) override { QFile::remove(finalPath + QStringLiteral(".building")); }
    QString writeFilePathAtIndex(int index) const override { return index < begun.size() ? begun.at(index) : QString(); }
    QStringList begun;
    QStringList committed;
};

class FakeRun : public PelRunState {
public:
    bool isExecuteScnState() const override { return scanning; }
    bool scanning = false;
};

// Runs fn and answers the name of the PelError it threw, or an empty string when it returned
// normally.
template <typename Fn>
QString errorOf(Fn&& fn)
{
    try {
        fn();
    } catch (const PelError& e) {
        return e.name();
    }
    return QString();
}

// Gives the fakes the little they still need: model settings in memory, an output folder per test
// and the temporary folder for raw pages.
class AloneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PelModelEnv env;
        env.userDefaults = std::make_shared<PelMemoryUserDefaults>();
        env.localizedString = [](const QString& key) { return key; };
        // Must be in place before a test builds FakeJobs, which creates a settings model.
        envScope = std::make_unique<PelModelEnvScope>(env);
        static int counter = 0;
        outDir = QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/alone%1").arg(++counter);
        QDir().mkpath(outDir);
        ASSERT_TRUE(PelUtilsMethod::createTmpFolder(true));
    }
    void TearDown() override { envScope.reset(); }

    // Writes raw page file `index` and its record into the fake page list.
    void addRawPage(FakePages& pages, int bpp, int width, int height, int rotate, const QByteArray& rows)
    {
        // File number and list position have to agree. A second FakePages in one test would start
        // at 0 again and ask for a file that already exists.
        const int index = static_cast<int>(pages.records.size());
        const int fd = PelUtilsMethod::createTmpImageFile(index);
        // On failure only this helper is left, without a record for the page.
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, rows.constData(), static_cast<size_t>(rows.size())), rows.size());
        ::close(fd);
        // The two resolutions differ on purpose: with equal values a quarter turn could not be
        // seen to swap them.
        pages.records.push_back({{QStringLiteral("ImgInfo_NameKey"), QStringLiteral("tmpImg_%1").arg(index)},
                                 {QStringLiteral("ImgInfo_bppKey"), bpp},
                                 {QStringLiteral("ImgInfo_WidthKey"), width},
                                 {QStringLiteral("ImgInfo_HeightKey"), height},
                                 {QStringLiteral("ImgInfo_XResKey"), 300.0},
                                 {QStringLiteral("ImgInfo_YResKey"), 200.0},
                                 {QStringLiteral("ImgInfo_RotateKey"), rotate}});
    }
    QString out(const QString& name) const { return outDir + u'/' + name; }

    std::unique_ptr<PelModelEnvScope> envScope;
    QString outDir;
};

TEST_F(AloneTest, PageReaderReadsTheRecordedPageAndTurnsIt)
{
    FakePages pages;
    FakeJobs jobs(PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatPDF);
    // The length is given because the data starts with a zero byte, which would otherwise end the
    // string at once. The rows are 00 10 20 and 30 40 50.
    const QByteArray rows("\x00\x10\x20\x30\x40\x50", 6);
    addRawPage(pages, 8, 3, 2, 0, rows);
    // The same pixels again with one quarter turn in the record, so both results can be compared.
    addRawPage(pages, 8, 3, 2, 1, rows);
    PelPageImageReader reader(pages, jobs);

    int bpp = 0, w = 0, h = 0, rot = 0;
    float xr = 0, yr = 0;
    const QImage upright = reader.imageRepByIndex(0, &bpp, &w, &h, &xr, &yr, &rot);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(3, 2));
    // Pixels are compared one by one because QImage pads its rows to four bytes while the raw rows
    // are packed. Pixel (1,1) is byte 1 * 3 + 1 = 4, which is 0x40.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(qGray(upright.pixel(x, y)), static_cast<uint8_t>(rows[y * 3 + x])) << x << "," << y;

    const QImage turned = reader.imageRepByIndex(1, &bpp, &w, &h, &xr, &yr, &rot);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(2, 3)) << "a quarter turn swaps the sizes";
    EXPECT_EQ(std::make_pair(xr, yr), std::make_pair(200.0f, 300.0f)) << "and the resolutions";
    // The turn changes the sizes and resolutions it is given, so it gets copies that start with
    // the upright values.
    int uw = 3, uh = 2;
    float uxr = 300, uyr = 200;
    EXPECT_EQ(turned, PelPageImageReader::rotateImageRep(upright, 8, &uw, &uh, &uxr, &uyr, 1));

    // Two pages were added, so 2 is the first index past the end.
    EXPECT_EQ(errorOf([&] { (void)reader.imageRepByIndex(2, &bpp, &w, &h, &xr, &yr, &rot); }),
              QString::fromLatin1(PelError::kOnlyThrow))
        << "a page the list does not hold";
}

TEST_F(AloneTest, PageReaderTakesBlackFromTheJobsFormat)
{
    struct Row { int function; int format; bool oneIsBlack; };
    // A set bit is black only for TIFF that is saved or mailed. Printing reads a set bit as white
    // even when the format says TIFF, so the function has to be looked at as well as the format.
    const Row table[] = {
        {PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatTIFF, true},
        {PelFuncSettingMdl::FuncMail, PelFuncSettingMdl::FormatTIFF, true},
        {PelFuncSettingMdl::FuncPrint, PelFuncSettingMdl::FormatTIFF, false},
        {PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatPDF, false},
    };
    FakePages pages;
    // One page serves all rows of the table: the raw bytes stay the same and only the meaning of a
    // bit changes.
    addRawPage(pages, 1, 8, 1, 0, QByteArray(1, '\x0F'));
    for (const Row& r : table) {
        FakeJobs jobs(r.function, r.format);
        PelPageImageReader reader(pages, jobs);
        // The page values are optional; null is passed for each one that is not wanted.
        const QImage page = reader.imageRepByIndex(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        // The colour table read next has a meaning only for an indexed image, hence the ASSERT.
        ASSERT_EQ(page.format(), QImage::Format_Mono);
        EXPECT_EQ(qGray(page.color(1)) == 0, r.oneIsBlack) << r.function << "/" << r.format;
    }
}

TEST_F(AloneTest, JpegWriterTellsEveryPageWrittenAndStopsWhenTold)
{
    FakeJobs jobs(PelFuncSettingMdl::FuncMail, PelFuncSettingMdl::FormatJPEG);
    FakePageWritten written;
    PelJPEGWriter writer(jobs, written);
    const QImage grey = PelPageImageReader::makeImageRep(8, 8, 8, false);

    // The page index 3 is not used for the name; it comes back in the event together with the
    // path.
    EXPECT_TRUE(writer.writeToJPEG(grey, out(QStringLiteral("a.jpg")), 3));
    ASSERT_EQ(written.events.size(), 1u);
    EXPECT_EQ(written.events[0], std::make_pair(3, out(QStringLiteral("a.jpg"))));
    EXPECT_FALSE(QImage(out(QStringLiteral("a.jpg"))).isNull());

    // From here the sink asks to stop. The order shows in the checks: the file is written, the
    // event is sent, and then the writer throws.
    written.stop = true;
    EXPECT_EQ(errorOf([&] { writer.writeToJPEG(grey, out(QStringLiteral("b.jpg")), 4); }),
              QString::fromLatin1(PelError::kMailSizeOver));
    EXPECT_EQ(written.events.size(), 2u);
    EXPECT_TRUE(QFileInfo::exists(out(QStringLiteral("b.jpg")))) << "the page that passed the limit is kept";
}

TEST_F(AloneTest, TiffWriterCompletesAFileOnlyWhenNoScanIsUnderWay)
{
    struct Row { bool scanning; bool complete; };
    // Each round has its own fakes and its own file name, so the second cannot find what the first
    // one left.
    for (const Row& r : {Row{false, true}, Row{true, false}}) {
        FakeJobs jobs(PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatTIFF);
        FakeOutputFiles files;
        FakePageWritten written;
        FakeRun run;
        run.scanning = r.scanning;
        PelTIFFWriter writer(jobs, files, written, run);
        QImage page = PelPageImageReader::makeImageRep(8, 4, 4, false);
        const QString path = out(QStringLiteral("scan%1.tiff").arg(r.scanning));

        EXPECT_TRUE(writer.writeToTIFF(page, 8, path, 0, true));
        // The writer begins the file itself, once, under its final path.
        EXPECT_EQ(files.begun, QStringList{path});
        ASSERT_EQ(written.events.size(), 1u);
        // The event names the building file even when the TIFF is completed, so the sink is told
        // before the move. A sink that looks at the file must use the path it is given.
        EXPECT_EQ(written.events[0], std::make_pair(0, path + QStringLiteral(".building")));
        // One of the two names exists and not both: the commit moves the file, and during a scan
        // it stays open for further pages under the building name.
        EXPECT_EQ(QFileInfo::exists(path), r.complete) << "scanning " << r.scanning;
        EXPECT_EQ(QFileInfo::exists(path + QStringLiteral(".building")), !r.complete) << "scanning " << r.scanning;
        if (r.complete) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The little-endian TIFF mark: II, then 42, which is the asterisk, in two bytes. The
            // length of 4 keeps the closing zero byte in the comparison.
            EXPECT_EQ(file.read(4), QByteArray("II*\0", 4));
        }
    }
}

}  // namespace
