// Output writing: pages of a run become PDF, TIFF or JPEG files in the function's folder,
// one file or a new file every N pages; the written-file list, the next state, the failure
// paths of the free-scan and job-scan writers, and rename-and-move.
#include "OutputFixture.h"

#include <tiffio.h>

#include <chrono>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QRegularExpression>
#include <QUrl>

#include "Foundation/MainThread.h"
#include "KD_Func.h"

namespace {

// What readTiff() collects from one TIFF directory. The tag fields keep the raw libtiff values, so
// they compare directly with its constants.
struct TiffPage {
    uint32_t width = 0, height = 0;
    uint16_t compression = 0, photometric = 0, bits = 0;
    float xRes = 0, yRes = 0;
    std::vector<uint8_t> rows;  // packed rows as stored
};

// Gives one entry for each directory, in file order. A file that cannot be opened gives an empty
// list, which the callers' checks on the pages turn into a failure.
std::vector<TiffPage> readTiff(const QString& path) {
    std::vector<TiffPage> pages;
    TIFFSetWarningHandler(nullptr);
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!t) return pages;
    do {
        TiffPage p;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &p.width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &p.height);
        TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &p.compression);
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &p.photometric);
        TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &p.bits);
        TIFFGetField(t, TIFFTAG_XRESOLUTION, &p.xRes);
        TIFFGetField(t, TIFFTAG_YRESOLUTION, &p.yRes);
        const tmsize_t line = TIFFScanlineSize(t);
        p.rows.resize(static_cast<std::size_t>(line) * p.height);
        for (uint32_t y = 0; y < p.height; ++y)
            if (TIFFReadScanline(t, p.rows.data() + y * line, y, 0) != 1) p.rows.clear();
        pages.push_back(std::move(p));
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return pages;
}

// The rows a one-bit page should have in a TIFF, where 1 is black: the raw bits flipped.
std::vector<uint8_t> invertedRows(const RawPage& p) {
    std::vector<uint8_t> out(p.rows.begin(), p.rows.end());
    for (auto& b : out) b = static_cast<uint8_t>(~b);
    // Bits after the last pixel carry no image; the coder writes them as white (0).
    const int used = p.width % 8;
    // Flipping may have set the unused bits, so they are cleared in the last byte of each row. For
    // width 45, used is 5 and 0xFF00 >> 5 = 0x7F8, whose low byte 0xF8 keeps the top five bits.
    if (used)
        for (int y = 0; y < p.height; ++y) out[static_cast<std::size_t>((y + 1) * p.rowBytes() - 1)] &= static_cast<uint8_t>(0xFF00 >> used);
    return out;
}

// Base for the writing tests: it adds the file grouping settings and a free-scan run that finishes
// on the calling thread.
class WriteTest : public OutputTest {
protected:
    // Waits up to 10 s for the count of running page writers to reach 0 before the base class
    // teardown starts.
    void TearDown() override {
        // Job-scan pages added by the fixture start (empty) writer threads of the scan run.
        kd::MainThread::runEventLoopUntil([this] { return cntlr->readImgFileForJobScnCount() == 0; }, 10.0, 0.005);
        OutputTest::TearDown();
    }
    // An n of 0 puts all pages into one file; any other n starts a new file after n pages. A
    // format other than TIFF sets the PDF values. The settings go to the current slot(), and the
    // tests here call this after useJob().
    void grouping(int format, int n) {
        if (format == PelFuncSettingMdl::FormatTIFF) {
            func()->setFF_MultiType_TIFF(n ? 1 : 0, slot());
            func()->setMultiPageNum_TIFF(n ? n : 1, slot());
        } else {
            func()->setFF_MultiType_PDF(n ? 1 : 0, slot());
            func()->setMultiPageNum_PDF(n ? n : 1, slot());
        }
    }
    // The free scan's output: state 300, then the writer of 301 on this thread.
    void runFreeScanOutput() {
        cntlr->setAppState(AppMainCntlr::kStateOutputStarted);
        cntlr->setAppState(AppMainCntlr::kStateWriteAll);
        // addWriteFilePath() ignores paths while there is no list, so the list is created before
        // the writer runs.
        cntlr->initWriteFilePathArray();
        cntlr->readImgFiles();
    }
};

// ---- Points -----------------------------------------------------------------------------------------

TEST(WriteFilesSize, PixelsBecomePointsByTheResolution) {
    struct Row { int w, h; float xr, yr; double wPt, hPt; };
    // Points are pixels / resolution * 72: 2550 / 300 * 72 = 612. In the last row 300 / 150 and
    // 100 / 50 are both 2 inches, so different resolutions make a square page.
    const Row rows[] = {{2550, 3300, 300, 300, 612, 792}, {2480, 3508, 300, 300, 595.2, 841.92}, {300, 100, 150, 50, 144, 144}};
    for (const Row& r : rows) {
        QImage image(r.w, r.h, QImage::Format_Mono);
        PelOutputWriters::setImageRepSizeByResolution(image, r.xr, r.yr);
        const QSizeF size = PelOutputWriters::imageRepSizeInPoints(image);
        EXPECT_NEAR(size.width(), r.wPt, 1e-3) << r.w;
        EXPECT_NEAR(size.height(), r.hPt, 1e-3) << r.h;
        double xr = 0, yr = 0;
        // The resolution must come back exactly. QImage stores whole dots per metre, where 300 dpi
        // becomes 11811, which converted straight back is 299.9994.
        ASSERT_TRUE(AppMainCntlr::imageRepResolution(image, &xr, &yr));
        EXPECT_DOUBLE_EQ(xr, r.xr);
        EXPECT_DOUBLE_EQ(yr, r.yr);
    }
}

// ---- TIFF ------------------------------------------------------------------------------------------

TEST(WriteFilesTiff, CompressionByDepthAndRows) {
    struct Row { int bpp, rows, compression; };
    // The values are TIFF compression codes: 1 is none, 3 and 4 are the two CCITT fax codings.
    // One-bit pages use 4 up to 10000 rows and 3 from 10001 on; the other depths stay uncompressed
    // whatever their height.
    const Row rows[] = {{1, 12000, 3}, {1, 11000, 3}, {1, 10001, 3}, {1, 10000, 4}, {1, 10, 4}, {8, 12000, 1}, {24, 10, 1}};
    for (const Row& r : rows) EXPECT_EQ(PelTIFFWriter::tiffCompressionFor(r.bpp, r.rows), r.compression) << r.bpp << "/" << r.rows;
}

TEST_F(WriteTest, ATiffPageKeepsItsPixelsResolutionAndBlackBits) {
    useJob(kJobRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatTIFF);
    // Width 45 leaves 5 pixels in the last byte of a row, so the clearing of unused bits is tested
    // too. The x and y resolutions of the first two pages differ to catch a swap.
    const RawPage pages[] = {RawPage::pattern(1, 45, 30, 1, 300, 200), RawPage::pattern(8, 20, 10, 2, 150, 75),
                             RawPage::pattern(24, 9, 7, 3, 600, 600)};
    for (const RawPage& p : pages) addPage(p);
    runFreeScanOutput();
    ASSERT_EQ(written().size(), 1);
    const auto read = readTiff(written().at(0));
    ASSERT_EQ(read.size(), 3u);
    const uint16_t compression[] = {COMPRESSION_CCITTFAX4, COMPRESSION_NONE, COMPRESSION_NONE};
    const uint16_t photometric[] = {PHOTOMETRIC_MINISWHITE, PHOTOMETRIC_MINISBLACK, PHOTOMETRIC_RGB};
    for (int i = 0; i < 3; ++i) {
        const RawPage& p = pages[i];
        EXPECT_EQ(read[i].width, static_cast<uint32_t>(p.width)) << i;
        EXPECT_EQ(read[i].compression, compression[i]) << i;
        EXPECT_EQ(read[i].photometric, photometric[i]) << i;
        EXPECT_FLOAT_EQ(read[i].xRes, static_cast<float>(p.xRes)) << i;
        EXPECT_FLOAT_EQ(read[i].yRes, static_cast<float>(p.yRes)) << i;
        // A bi-level page is stored inverted (1 black, "white is zero"); the others as scanned.
        const std::vector<uint8_t> want = p.bpp == 1 ? invertedRows(p) : std::vector<uint8_t>(p.rows.begin(), p.rows.end());
        // Comparing the whole buffer also covers the height, since readTiff() sizes it as row
        // length times height.
        EXPECT_TRUE(read[i].rows == want) << "pixels of page " << i;
    }
}

TEST_F(WriteTest, OneTiffForAllPagesAppendsEachFromItsPartFile) {
    useJob(kJobRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatTIFF);
    grouping(PelFuncSettingMdl::FormatTIFF, 0);
    for (int i = 0; i < 3; ++i) addPage(RawPage::pattern(8, 10 + i, 4, 10 + i));
    runFreeScanOutput();
    EXPECT_EQ(outFiles(), QStringList{QStringLiteral("Page_01.tiff")});
    ASSERT_EQ(written(), QStringList{out(QStringLiteral("Page_01.tiff"))});
    const auto read = readTiff(written().at(0));
    ASSERT_EQ(read.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(read[i].width, 10 + i);
    const QString multi = PelUtilsMethod::createAndMultiFolderPath();
    EXPECT_TRUE(QDir(multi).entryList(QDir::Files).isEmpty()) << "part files are removed after the append";
    EXPECT_EQ(cntlr->appState(), AppMainCntlr::kStateDone);
}

TEST_F(WriteTest, ANewTiffEveryTwoPages) {
    useJob(kJobRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatTIFF);
    grouping(PelFuncSettingMdl::FormatTIFF, 2);
    for (int i = 0; i < 5; ++i) addPage(RawPage::pattern(8, 20 + i, 3, 20 + i));
    runFreeScanOutput();
    const QStringList files = written();
    ASSERT_EQ(files, (QStringList{out(QStringLiteral("Page_01.tiff")), out(QStringLiteral("Page_02.tiff")),
                                  out(QStringLiteral("Page_03.tiff"))}));
    // Five pages in groups of two give files of 2, 2 and 1 pages. The widths show that no page is
    // lost, doubled or put in the wrong file.
    const std::vector<std::vector<uint32_t>> widths = {{20, 21}, {22, 23}, {24}};
    for (int f = 0; f < 3; ++f) {
        const auto read = readTiff(files.at(f));
        std::vector<uint32_t> got;
        for (const auto& p : read) got.push_back(p.width);
        EXPECT_EQ(got, widths[static_cast<std::size_t>(f)]) << "file " << f;
    }
}

TEST_F(WriteTest, AContinuingTiffPageWhoseFileIsGoneIsNotFound) {
    useJob(kJobRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatTIFF);
    cntlr->initWriteFilePathArray();
    QImage page = PelPageImageReader::makeImageRep(8, 4, 4, false);
    // Page index 1 with an empty path is a page that continues an earlier file. The list was just
    // created and is empty, so there is nothing to append to.
    EXPECT_EQ(errorOf([&] { tiffWriter->writeToTIFF(page, 8, QString(), 1, false); }), QStringLiteral("Err_NotFoundFile"));
    // The argument assigns a null image to page before the call, so here a path is given and the
    // image is what makes the write fail.
    EXPECT_EQ(errorOf([&] { tiffWriter->writeToTIFF(page = QImage(), 8, out(QStringLiteral("x.tiff")), 0, false); }),
              QStringLiteral("Err_FileCreateFailed"));
}

// ---- Folders and names -------------------------------------------------------------------------------

TEST_F(WriteTest, JpegPagesEachGetANumberedFileAndTheStateMovesOn) {
    for (int i = 0; i < 3; ++i) addPage(RawPage::pattern(24, 8, 8, 30 + i));
    useJob(kFreeRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatJPEG);
    // With Page_02 taken beforehand, three pages must get the numbers 01, 03 and 04: the numbering
    // skips a used name and goes on from there.
    QFile taken(out(QStringLiteral("Page_02.jpg")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    runFreeScanOutput();
    EXPECT_EQ(written(), (QStringList{out(QStringLiteral("Page_01.jpg")), out(QStringLiteral("Page_03.jpg")),
                                      out(QStringLiteral("Page_04.jpg"))}));
    EXPECT_EQ(taken.size(), 0) << "an existing file is never replaced";
    EXPECT_EQ(cntlr->appState(), AppMainCntlr::kStateDone);
    EXPECT_EQ(cntlr->cpyWriteFileNameArray(),
              (QStringList{QStringLiteral("Page_01"), QStringLiteral("Page_03"), QStringLiteral("Page_04")}));
}

TEST_F(WriteTest, AFreeScanUsesTheFreeNameUnlessTheRuleIsChosen) {
    addPage(RawPage::pattern(8, 8, 8, 40));
    useJob(kFreeRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatJPEG);
    func()->setIsUseFNSetting(false, slot());
    func()->setFreeFileName(QStringLiteral("Letter"), slot());
    runFreeScanOutput();
    EXPECT_EQ(written(), QStringList{out(QStringLiteral("Letter.jpg"))});
}

TEST_F(WriteTest, FoldersByFunction) {
    // The temporary page folder must exist first, because the mail and plug-in work folders depend
    // on it.
    ASSERT_TRUE(PelUtilsMethod::createTmpFolder(true));
    const QString pictures = KD_Func::defaultPictureFolder();
    const QString mail = PelUtilsMethod::createAndMailFolderPath();
    const QString plugin = PelUtilsMethod::createAndSendPluginFolderPath(false);
    ASSERT_FALSE(mail.isEmpty());
    ASSERT_FALSE(plugin.isEmpty());
    PelFuncSettingMdl f;
    // Slots 0 and 3 get the same save folder, so a result of outDir means the slot's own setting
    // was used and not a work folder.
    f.setSaveType(PelFuncSettingMdl::SaveFolder, 0);
    f.setFileSavePath(outDir, 0);
    f.setSaveType(PelFuncSettingMdl::SaveFolder, 3);
    f.setFileSavePath(outDir, 3);
    EXPECT_EQ(AppMainCntlr::outputFolderForFunc(PelFuncSettingMdl::FuncSave, &f, 0), outDir);
    EXPECT_EQ(AppMainCntlr::outputFolderForFunc(PelFuncSettingMdl::FuncMail, &f, 1), mail);
    // This flag decides where plug-in files go: when set, they land in the slot's save folder;
    // when cleared, in the plug-in work folder.
    f.setIsLeaveFile(true);
    EXPECT_EQ(AppMainCntlr::outputFolderForFunc(PelFuncSettingMdl::FuncPlugin, &f, 3), outDir);
    f.setIsLeaveFile(false);
    EXPECT_EQ(AppMainCntlr::outputFolderForFunc(PelFuncSettingMdl::FuncPlugin, &f, 3), plugin);
    EXPECT_TRUE(AppMainCntlr::outputFolderForFunc(PelFuncSettingMdl::FuncPrint, &f, -1).isEmpty());
    // The path stored for slot 0 is still outDir; the save type alone switches the result to
    // Pictures.
    f.setSaveType(PelFuncSettingMdl::SavePictures, 0);
    EXPECT_EQ(AppMainCntlr::outputFolderForFunc(PelFuncSettingMdl::FuncSave, &f, 0), pictures);
    f.setSaveType(PelFuncSettingMdl::SaveDocuments, 0);
    EXPECT_EQ(AppMainCntlr::outputFolderForFunc(PelFuncSettingMdl::FuncSave, &f, 0), KD_Func::defaultDocumentFolder());

    // Without the temporary page folder the work folders fall back to Pictures.
    PelUtilsMethod::removeTmpFolder();
    QDir(plugin).removeRecursively();
    EXPECT_EQ(AppMainCntlr::outputFolderForFunc(PelFuncSettingMdl::FuncMail, &f, 1), pictures);
    EXPECT_EQ(AppMainCntlr::outputFolderForFunc(PelFuncSettingMdl::FuncPlugin, &f, 3), pictures);
}

TEST_F(WriteTest, APageIsWrittenOnlyWithEverythingItNeeds) {
    QImage page = PelPageImageReader::makeImageRep(8, 4, 4, false);
    cntlr->initWriteFilePathArray();
    struct Row { const char* name; int bpp, w, h; float xr, yr; int function; };
    // Each row spoils one condition, while the image itself stays a valid 4 x 4 page, so the
    // values passed along decide. A missing value or the print function leads to a quiet return,
    // not an error.
    const Row rows[] = {{"no depth", 0, 4, 4, 300, 300, 0}, {"no width", 8, 0, 4, 300, 300, 0},
                        {"no x resolution", 8, 4, 4, 0, 300, 0}, {"print", 8, 4, 4, 300, 300, 2}};
    for (const Row& r : rows) {
        useJob(kJobRow, r.function, PelFuncSettingMdl::FormatJPEG);
        EXPECT_EQ(errorOf([&] { cntlr->outputWriters().exeWriteImgFiles(0, page, r.bpp, r.w, r.h, r.xr, r.yr, true, {}, std::nullopt); }),
                  QString()) << r.name;
        EXPECT_TRUE(outFiles().isEmpty()) << r.name;
        EXPECT_EQ(cntlr->appState(), 0) << r.name << ": the state stays";
    }
}

TEST_F(WriteTest, AFreeScanWithNoPagesWritesNothingAndKeepsItsState) {
    useJob(kFreeRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatJPEG);
    runFreeScanOutput();
    EXPECT_TRUE(outFiles().isEmpty());
    EXPECT_EQ(cntlr->appState(), AppMainCntlr::kStateWriteAll);
    EXPECT_TRUE(alerts.all().isEmpty());
}

// ---- Failures --------------------------------------------------------------------------------------

TEST_F(WriteTest, AMissingSaveFolderStopsTheFreeScanWithNotFound) {
    addPage(RawPage::pattern(8, 8, 8, 50));
    useJob(kFreeRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatJPEG);
    func()->setFileSavePath(outDir + QStringLiteral("/gone"), slot());
    runFreeScanOutput();
    EXPECT_EQ(alerts.all(), QStringList{QStringLiteral("Err_NotFoundFile")});
    EXPECT_EQ(cntlr->appState(), 200) << "307 falls back to the confirm view";
    EXPECT_TRUE(cntlr->isErrInFinalOutput());
    EXPECT_TRUE(cntlr->isWriteFileCancel());
}

TEST_F(WriteTest, AFreeScanFailingAtTheThirdPageKeepsTwoFilesAndSaysSo) {
    for (int i = 0; i < 4; ++i) addPage(RawPage::pattern(8, 8, 8, 60 + i));
    // The record and the file both remain, but without bytes the reader throws
    // Err_FileDecodeFailed. Index 2 is the third page.
    QFile(rawPath(2)).resize(0);  // unreadable third page
    useJob(kFreeRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatJPEG);
    runFreeScanOutput();
    EXPECT_EQ(outFiles(), (QStringList{QStringLiteral("Page_01.jpg"), QStringLiteral("Page_02.jpg")}));
    const QStringList texts = alerts.all();
    ASSERT_EQ(texts.size(), 1);
    // One alert carries both facts: it begins with the message about the saved files and includes
    // the cause.
    EXPECT_TRUE(texts.at(0).startsWith(QStringLiteral("Err_SavedFileCount"))) << texts.at(0).toStdString();
    EXPECT_TRUE(texts.at(0).contains(QStringLiteral("Err_FileDecodeFailed"))) << texts.at(0).toStdString();
    EXPECT_EQ(cntlr->appState(), 200);
}

TEST_F(WriteTest, AFreeScanWhoseRawFileVanishedStopsSilently) {
    addPage(RawPage::pattern(8, 8, 8, 70));
    // A missing raw file makes the reader throw NoErr_OnlyThrow, a key that ends the run without
    // an alert. The state still goes back to 200.
    QFile::remove(rawPath(0));
    useJob(kFreeRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatJPEG);
    runFreeScanOutput();
    EXPECT_TRUE(outFiles().isEmpty());
    EXPECT_TRUE(alerts.all().isEmpty());
    EXPECT_EQ(cntlr->appState(), 200);
}

// ---- Job scan ---------------------------------------------------------------------------------------

class JobScanTest : public WriteTest {
protected:
    // Brings the controller into the scanning state through kStateReady and creates the path list,
    // so a test can call writePage() right away.
    void SetUp() override {
        WriteTest::SetUp();
        useJob(kJobRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatJPEG);
        cntlr->setAppState(AppMainCntlr::kStateReady);
        cntlr->setAppState(AppMainCntlr::kStateScanning);
        cntlr->initWriteFilePathArray();
    }
    // The page writer of the scan run, run here instead of on its own thread.
    void writePage(int index) { cntlr->readImgFileForJobScn(index, QImage(4, 4, QImage::Format_RGB32), QImage()); }
};

TEST_F(JobScanTest, PagesAreWrittenAsTheyArriveAndTheLastOneFinishesTheScan) {
    for (int i = 0; i < 3; ++i) addPage(RawPage::pattern(8, 8, 8, 80 + i));
    // Shown as they arrived, before any was written.
    EXPECT_EQ(ui->previewed, (std::vector<int>{0, 1, 2}));
    writePage(0);
    writePage(1);
    // Two written pages do not end the scan, since the device has not yet reported its last page.
    EXPECT_EQ(cntlr->appState(), AppMainCntlr::kStateScanning);
    cntlr->isFinScanAndWritedFile(true, -1);  // the device controller delivered its last page
    cntlr->setAppState(AppMainCntlr::kStateWriting);
    // With the scan already marked finished, the writer of the last outstanding page is the one
    // that moves the state on. The two calls above must therefore come first.
    writePage(2);
    EXPECT_EQ(cntlr->appState(), AppMainCntlr::kStateScanFinished);
    EXPECT_EQ(written().size(), 3);
    // The writers never show a page again.
    EXPECT_EQ(ui->previewed, (std::vector<int>{0, 1, 2}));
}

// Waits without running the main thread's event loop; false after 10 s.
bool waitPlain(const std::function<bool()>& done) {
    for (int i = 0; i < 10000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

TEST_F(JobScanTest, PagesWaitingForTheWriterEnterTheFileInPageOrder) {
    useJob(kJobRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatTIFF);
    for (int i = 0; i < 3; ++i) addPage(RawPage::pattern(8, 10 + i, 4, 120 + i));
    // The first writer is held as it starts writing, inside the page-write lock; meanwhile
    // page 2's writer, then page 1's, wait for the lock.
    std::mutex gateLock;
    std::condition_variable gateCond;
    bool firstHeld = false, open = false;
    PelOutputWriters::setPageWriteGateForTesting([&](int index, bool written) {
        std::unique_lock lock(gateLock);
        // The gate is called with written false before a page is written and true afterwards; the
        // hold applies to page 0 before its write. firstHeld then tells the test thread that this
        // writer has the page-write lock.
        if (index != 0 || written) return;
        firstHeld = true;
        // Waiting gives up gateLock, so the test thread can read firstHeld and set open. The 30 s
        // limit keeps a failing test from hanging.
        gateCond.wait_for(lock, std::chrono::seconds(30), [&] { return open; });
    });
    auto release = [&] {
        std::lock_guard lock(gateLock);
        open = true;
        gateCond.notify_all();
    };
    std::thread first([this] { writePage(0); });
    ASSERT_TRUE(waitPlain([&] {
        std::lock_guard lock(gateLock);
        return firstHeld;
    }));
    // Page 2 is started before page 1 on purpose, and the pending count is awaited after each
    // start, so the writers arrive in the order 0, 2, 1.
    std::thread third([this] { writePage(2); });
    EXPECT_TRUE(waitPlain([this] { return cntlr->outputWriters().pendingJobScnPageCount() == 1; }));
    std::thread second([this] { writePage(1); });
    EXPECT_TRUE(waitPlain([this] { return cntlr->outputWriters().pendingJobScnPageCount() == 2; }));
    release();
    first.join();
    second.join();
    third.join();
    // The gate outlives this test and refers to local variables here, so it is removed before they
    // go out of scope, and after the threads have ended.
    PelOutputWriters::setPageWriteGateForTesting(nullptr);
    ASSERT_EQ(written().size(), 1);
    // A job scan never knows its last page: the file is still being built, under another
    // name, until the output starts.
    EXPECT_FALSE(QFileInfo::exists(written().at(0)));
    // Despite its name this also finishes a TIFF: after it, the file is found under its listed
    // path.
    cntlr->checkClosePDF();
    std::vector<uint32_t> widths;
    for (const auto& p : readTiff(written().at(0))) widths.push_back(p.width);
    EXPECT_EQ(widths, (std::vector<uint32_t>{10, 11, 12}));
}

TEST_F(JobScanTest, AFailingThirdPageStopsTheScanDropsItsFileAndKeepsTheFirstTwo) {
    for (int i = 0; i < 4; ++i) addPage(RawPage::pattern(8, 8, 8, 90 + i));
    // Throwing with written set means the third page's file already exists, so the failure path
    // has to delete that file and keep its path off the list.
    PelOutputWriters::setPageWriteGateForTesting([](int index, bool written) {
        if (index == 2 && written) throw PelError(QStringLiteral("Err_UnknownError"));  // after its file
    });
    writePage(0);
    writePage(1);
    writePage(2);
    writePage(3);  // the writers stop after a failure
    PelOutputWriters::setPageWriteGateForTesting(nullptr);
    EXPECT_EQ(outFiles(), (QStringList{QStringLiteral("Page_01.jpg"), QStringLiteral("Page_02.jpg")}));
    EXPECT_EQ(written(), (QStringList{out(QStringLiteral("Page_01.jpg")), out(QStringLiteral("Page_02.jpg"))}));
    EXPECT_GE(device->cancelRequests.load(), 1);
    EXPECT_EQ(cntlr->countOfImgInfoDict(), 2u) << "the failing page and later ones are dropped";
    const QStringList texts = alerts.all();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.at(0).startsWith(QStringLiteral("Err_SavedFileCount"))) << texts.at(0).toStdString();
    EXPECT_EQ(cntlr->appState(), AppMainCntlr::kStateScanFailed);
}

TEST_F(JobScanTest, AWriterFindingTheCancelFlagWritesNothing) {
    addPage(RawPage::pattern(8, 8, 8, 95));
    cntlr->setIsWriteFileCancel(true);
    writePage(0);
    EXPECT_TRUE(outFiles().isEmpty());
    EXPECT_TRUE(alerts.all().isEmpty());
    EXPECT_EQ(cntlr->appState(), AppMainCntlr::kStateScanning);
}

TEST_F(JobScanTest, PassingTheMailLimitKeepsThePageThatCrossedItAndDropsTheRest) {
    useJob(kJobRow, PelFuncSettingMdl::FuncMail, PelFuncSettingMdl::FormatJPEG);
    func()->setCompRate_JPEG(1, slot());
    prefs->setIsShowMsgLimitOver(true);
    prefs->setMailAttachLimit(1);
    // Small pages, then noise at the best quality that passes 1 MB on its own.
    addPage(RawPage::pattern(24, 8, 8, 100));
    addPage(RawPage::pattern(24, 8, 8, 101));
    // 800 x 800 x 3 = 1,920,000 raw bytes, and noise compresses badly, so this page alone crosses
    // the limit.
    addPage(RawPage::pattern(24, 800, 800, 102));
    addPage(RawPage::pattern(24, 8, 8, 103));
    alerts.answers = {0};  // "Cancel": do not attach more
    for (int i = 0; i < 4; ++i) writePage(i);
    // The page at index 2, which crossed the limit, is kept, and the one at index 3 is not written
    // after the answer "Cancel". The page records shrink to the same three.
    EXPECT_EQ(written().size(), 3);
    EXPECT_EQ(cntlr->countOfImgInfoDict(), 3u);
    const QStringList texts = alerts.all();
    ASSERT_EQ(texts.size(), 1) << "only the question; the limit itself is no alert";
    EXPECT_EQ(texts.at(0), QStringLiteral("Cnfm_JobMailSizeOverYesOrNo"));
    EXPECT_EQ(cntlr->appState(), AppMainCntlr::kStateScanFailed);
}

// ---- Next state -----------------------------------------------------------------------------------

TEST_F(WriteTest, TheNextStateAfterWriting) {
    struct Row { const char* name; int row; int function; int state; bool confirm; bool errBefore; int next; };
    // From an output state a save goes on to 306, mail and application to 305. A job that
    // confirms, or an earlier output error, leads to 304 instead, and a job still scanning goes to
    // 104.
    const Row rows[] = {
        {"free scan, save", kFreeRow, 0, 301, false, false, 306},
        {"free scan, mail", kFreeRow, 1, 301, false, false, 305},
        {"job scan after confirm, save", kJobRow, 0, 303, false, false, 306},
        {"job scan after confirm, application", kJobRow, 3, 303, false, false, 305},
        {"job scan that confirms", kJobRow, 0, 303, true, false, 304},
        {"job scan after an output error", kJobRow, 1, 303, false, true, 304},
        {"job scan still scanning", kJobRow, 0, 102, false, false, 104},
    };
    for (const Row& r : rows) {
        useJob(r.row, r.function, PelFuncSettingMdl::FormatJPEG);
        cntlr->jobListMdlAtIndex(r.row)->setJList_IsConfirmOutput(r.confirm);
        // Starting again from 0 and passing through 101 or 300, the entry state of the phase,
        // keeps a row free of what the previous one left behind.
        cntlr->setAppState(0);
        cntlr->setAppState(r.state < 200 ? 101 : 300);
        cntlr->setAppState(r.state);
        cntlr->setIsErrInFinalOutput(r.errBefore);
        cntlr->sendAppState();
        EXPECT_EQ(cntlr->appState(), r.next) << r.name;
    }
}

TEST_F(WriteTest, TheNextStateAfterAFailure) {
    struct Row { const char* name; int row; int state; int next; };
    // A failure during scanning ends in 105. In the output phase it ends in 200, the confirm view,
    // for both kinds of scan.
    const Row rows[] = {{"job scan while scanning", kJobRow, 102, 105},
                        {"job scan in its output", kJobRow, 303, 200},
                        {"free scan output", kFreeRow, 301, 200}};
    for (const Row& r : rows) {
        useJob(r.row, 0, PelFuncSettingMdl::FormatJPEG);
        cntlr->setAppState(0);
        cntlr->setAppState(r.state < 200 ? 101 : 300);
        cntlr->setAppState(r.state);
        // Cleared first so that a true value afterwards can come from sendAppStateByErr() alone;
        // the scanning row must leave it false.
        cntlr->setIsErrInFinalOutput(false);
        cntlr->outputWriters().sendAppStateByErr();
        EXPECT_EQ(cntlr->appState(), r.next) << r.name;
        EXPECT_EQ(cntlr->isErrInFinalOutput(), r.next == 200) << r.name << ": 307 marks the output failed";
    }
}

// ---- The written-file list --------------------------------------------------------------------------

TEST_F(WriteTest, TheWrittenFileList) {
    cntlr->outputWriters().addWriteFilePath(out(QStringLiteral("ignored.pdf")));  // no list yet
    EXPECT_FALSE(cntlr->cpyWriteFilePathArray().has_value());
    cntlr->initWriteFilePathArray();
    const QString a = out(QStringLiteral("a.pdf")), b = out(QStringLiteral("b.v2.tiff"));
    // Creates an empty file and closes it at once, as the temporary QFile ends with the statement.
    // Having a on disk and b not separates the calls that look at the disk from those that use the
    // list.
    QFile(a).open(QIODevice::WriteOnly);
    cntlr->outputWriters().addWriteFilePath(a);
    cntlr->outputWriters().addWriteFilePath(b);  // listed but never made
    cntlr->outputWriters().addWriteFilePath(QString());
    EXPECT_EQ(written(), (QStringList{a, b}));
    EXPECT_EQ(cntlr->writeFilePathAtIndex(1), b);
    // Indexes outside the list give an empty string, so callers need no range check of their own.
    EXPECT_TRUE(cntlr->writeFilePathAtIndex(2).isEmpty());
    EXPECT_TRUE(cntlr->writeFilePathAtIndex(-1).isEmpty());
    // Just the last suffix is cut, so b.v2.tiff becomes b.v2.
    EXPECT_EQ(cntlr->cpyWriteFileNameArray(), (QStringList{QStringLiteral("a"), QStringLiteral("b.v2")}));
    // Here the disk counts: b is listed but missing, so it is left out of the URLs.
    EXPECT_EQ(cntlr->outputWriters().filePathUrls(), QList<QUrl>{QUrl::fromLocalFile(a)});
    // The argument says whether the files go with the list: false leaves a in place, while true,
    // further down, deletes it.
    cntlr->releaseWriteFilePathArray(false);
    EXPECT_TRUE(QFile::exists(a));
    cntlr->initWriteFilePathArray();
    cntlr->outputWriters().addWriteFilePath(a);
    cntlr->releaseWriteFilePathArray(true);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(cntlr->cpyWriteFilePathArray().has_value());
}

// ---- Rename and move --------------------------------------------------------------------------------

class RenameTest : public WriteTest {
protected:
    void SetUp() override {
        WriteTest::SetUp();
        useJob(kJobRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatPDF);
        cntlr->initWriteFilePathArray();
        // A file holds its own first name as content, so after a rename the tests can tell which
        // file ended up where.
        for (const char* name : {"Page_01.pdf", "Page_02.pdf", "Page_03.pdf"}) {
            QFile f(out(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(name);
            cntlr->outputWriters().addWriteFilePath(out(QString::fromLatin1(name)));
        }
        cntlr->setAppState(AppMainCntlr::kStateOutputStarted);
        cntlr->setAppState(AppMainCntlr::kStateRenameAndMove);
    }
    // A missing file and an empty one both read as an empty array; the files made here are not
    // empty, so a match also proves that the file exists.
    QByteArray contents(const QString& name) {
        QFile f(out(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(RenameTest, FilesTakeTheEditedNamesWithoutReplacingAnything) {
    QFile existing(out(QStringLiteral("Invoice.pdf")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("older");
    existing.close();
    // Names belong to files by position and carry no extension. The second equals its present
    // name, which must not count as taken, or that file would get a number added.
    cntlr->setTmpWriteFileNameArray(QStringList{QStringLiteral("Invoice"), QStringLiteral("Page_02"), QStringLiteral("Receipt")});
    cntlr->renameAndMoveFiles();
    // Invoice.pdf exists, so the first file becomes Invoice_001.pdf, and the list has to hold the
    // name really used.
    EXPECT_EQ(written(), (QStringList{out(QStringLiteral("Invoice_001.pdf")), out(QStringLiteral("Page_02.pdf")),
                                      out(QStringLiteral("Receipt.pdf"))}));
    EXPECT_EQ(contents(QStringLiteral("Invoice.pdf")), QByteArray("older"));
    EXPECT_EQ(contents(QStringLiteral("Invoice_001.pdf")), QByteArray("Page_01.pdf"));
    EXPECT_EQ(contents(QStringLiteral("Page_02.pdf")), QByteArray("Page_02.pdf"));
    EXPECT_EQ(contents(QStringLiteral("Receipt.pdf")), QByteArray("Page_03.pdf"));
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("Page_01.pdf"))));
    EXPECT_EQ(cntlr->appState(), AppMainCntlr::kStateDone);
    EXPECT_TRUE(alerts.all().isEmpty());
}

TEST_F(RenameTest, MailGoesOnToTheHandOver) {
    useJob(kJobRow, PelFuncSettingMdl::FuncMail, PelFuncSettingMdl::FormatPDF);
    // The mail folder holds the written files in a mail job.
    const QString mail = PelUtilsMethod::createAndMailFolderPath();
    QStringList moved;
    for (const QString& p : written()) {
        const QString to = mail + u'/' + QFileInfo(p).fileName();
        ASSERT_TRUE(QFile::rename(p, to));
        moved.append(to);
    }
    // The controller works on the listed paths, so the list must follow the files moved to the
    // mail folder before the rename starts.
    cntlr->setWriteFilePathArray(moved);
    cntlr->setTmpWriteFileNameArray(QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    cntlr->renameAndMoveFiles();
    EXPECT_EQ(written(), (QStringList{mail + QStringLiteral("/A.pdf"), mail + QStringLiteral("/B.pdf"),
                                      mail + QStringLiteral("/C.pdf")}));
    EXPECT_EQ(cntlr->appState(), AppMainCntlr::kStateHandOver);
}

TEST_F(RenameTest, FailuresReportTheirKeyAndEndInTheFailedState) {
    struct Row { const char* name; std::optional<QStringList> names; bool removeFolder; bool removeSecond; const char* key; int moved; };
    // In the row with "../escape" the bad name is second, yet moved is 0: the names are checked
    // before the first file is renamed. A missing file is found during the renaming, so there the
    // first file has already moved.
    const Row rows[] = {
        {"no edited names", std::nullopt, false, false, "Err_NotFoundFile", 0},
        {"more names than files", QStringList{"a", "b", "c", "d"}, false, false, "Err_UnknownError", 0},
        {"fewer names than files", QStringList{"a", "b"}, false, false, "Err_NotMakePath", 0},
        {"a name with a folder in it", QStringList{"x", "../escape", "z"}, false, false, "Err_NotMakePath", 0},
        {"a written file is gone", QStringList{"One", "Two", "Three"}, false, true, "Err_NotFoundFile", 1},
        {"the folder was deleted", QStringList{"One", "Two", "Three"}, true, false, "Err_NotFoundFile", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Gives every row a fresh folder and file set. The pair keeps the framework's own SetUp()
        // and TearDown() around the test balanced.
        TearDown();
        SetUp();
        if (r.removeSecond) QFile::remove(out(QStringLiteral("Page_02.pdf")));
        if (r.removeFolder) QDir(outDir).removeRecursively();
        cntlr->setTmpWriteFileNameArray(r.names);
        alerts.texts.clear();
        cntlr->renameAndMoveFiles();
        EXPECT_EQ(alerts.all(), QStringList{QString::fromLatin1(r.key)});
        EXPECT_EQ(cntlr->appState(), 200) << "308 falls back to the confirm view";
        if (r.moved) {
            // Files moved before the failure keep their new names and the list follows them.
            EXPECT_EQ(written().at(0), out(QStringLiteral("One.pdf")));
            EXPECT_TRUE(QFile::exists(out(QStringLiteral("One.pdf"))));
        } else if (!r.removeFolder) {
            EXPECT_EQ(written().at(0), out(QStringLiteral("Page_01.pdf")));
            EXPECT_TRUE(QFile::exists(out(QStringLiteral("Page_01.pdf"))));
        }
        EXPECT_FALSE(QFile::exists(outDir + QStringLiteral("/../escape.pdf")));
    }
}

TEST_F(WriteTest, ThePassingStateAfterConfirmWritesNothingAndMovesOn) {
    useJob(kJobRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatPDF);
    cntlr->jobListMdlAtIndex(kJobRow)->setJList_IsConfirmOutput(true);
    cntlr->setAppState(AppMainCntlr::kStateOutputStarted);
    cntlr->setAppState(AppMainCntlr::kStateAfterConfirm);
    // No pages were added here, so there is nothing to remake and the call just moves on to the
    // rename step.
    cntlr->checkRotateAndRemakeImg();
    EXPECT_EQ(cntlr->appState(), AppMainCntlr::kStateRenameAndMove);
    EXPECT_TRUE(outFiles().isEmpty());
}

}  // namespace

// ---- PDF ------------------------------------------------------------------------------------------

namespace {

// Gives -1 for a file that cannot be opened or lacks the PDF header or end marker, so a
// half-written file does not pass as one with pages.
int pdfPageCount(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // Latin-1 maps each byte to one character, so binary streams in the file cannot break the text
    // search.
    const QString text = QString::fromLatin1(f.readAll());
    if (!text.startsWith(QStringLiteral("%PDF")) || !text.trimmed().endsWith(QStringLiteral("%%EOF"))) return -1;
    // Counts page objects; the lookahead keeps /Type /Pages, the page tree nodes, out of the
    // count. This works while the page objects are not inside compressed object streams.
    return static_cast<int>(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s\\w])"))));
}

TEST_F(WriteTest, PdfPagesGoIntoANewFileEveryTwoPages) {
    useJob(kFreeRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatPDF);
    func()->setIsAddOCR(false, slot());
    grouping(PelFuncSettingMdl::FormatPDF, 2);
    addPage(RawPage::pattern(24, 30, 20, 110));
    addPage(RawPage::pattern(8, 30, 20, 111));
    addPage(RawPage::pattern(1, 30, 20, 112));
    runFreeScanOutput();
    ASSERT_EQ(written(), (QStringList{out(QStringLiteral("Page_01.pdf")), out(QStringLiteral("Page_02.pdf"))}));
    EXPECT_EQ(pdfPageCount(written().at(0)), 2);
    EXPECT_EQ(pdfPageCount(written().at(1)), 1);
    EXPECT_TRUE(alerts.all().isEmpty());
    EXPECT_EQ(cntlr->appState(), AppMainCntlr::kStateDone);
}

}  // namespace
