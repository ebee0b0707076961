// A main controller over a recording window, a scripted device and peers that start no
// work, with user defaults in memory, a job list whose jobs write into a fresh folder, and
// raw page files written the way the device controller writes them (PelUtilsMethod's
// exclusive creation in the temporary page folder, tightly packed rows, no header) with the
// same page record.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

#include <deque>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "AppMainCntlr.h"
#include "KD_Message.h"
#include "KdAlertPresenter.h"
#include "KdTestEnv.h"
#include "PelError.h"
#include "PelJPEGWriter.h"
#include "PelPageImageReader.h"
#include "PelTIFFWriter.h"
#include "PelModelEnv.h"
#include "PelUtilsMethod.h"

// Stands in for the user at alerts: keeps each text and answers from a queue the test fills
// beforehand. The mutex covers both lists, so an alert may come from another thread than the
// test's.
class OutputAlerts : public KdAlertPresenter {
public:
    std::optional<int> runModal(const KdAlertRequest& request) override {
        std::lock_guard lock(mutex);
        texts.append(request.informativeText);
        // With no answer queued the alert is answered with 1, so a test only queues answers when
        // it wants something else.
        if (answers.empty()) return 1;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    // Answers a copy made under the lock, which stays steady while further alerts arrive.
    QStringList all() const {
        std::lock_guard lock(mutex);
        return texts;
    }
    mutable std::mutex mutex;
    QStringList texts;
    std::deque<int> answers;
};

// Keeps what the controller shows, in order: the index of each previewed page and each status
// line.
class OutputUI : public AppMainCntlrHeadlessUI {
public:
    explicit OutputUI(std::shared_ptr<PelPrefsSettingMdl> prefs) : AppMainCntlrHeadlessUI(std::move(prefs)) {}
    void displayOfPreview(int index, const QImage&, const QImage&) override {
        previewed.push_back(index);
    }
    void setStateInfoStrForProcWin(const QString& state, const QString& info) override {
        // Both parts are joined with a bar so that a test can compare one string.
        statusLines.append(state + u'|' + info);
    }
    std::vector<int> previewed;
    QStringList statusLines;
};

// A device that opens at once and does no work. The test steers it through the flags below, which
// are atomic so that other threads may read them meanwhile.
class OutputDevice : public AppMainCntlrDevice {
public:
    uint32_t curDSState() const override { return 30; }
    bool isOpenScnPanel() const override { return false; }
    bool openDS(std::shared_ptr<PelScanSettingMdl>, bool) override { return true; }
    void setIsScanCancel(bool cancel) override {
        // Only requests to cancel are counted. Clearing the flag leaves the count, so a test can
        // still see that a cancel was asked for.
        if (cancel) ++cancelRequests;
        scanCancel = cancel;
    }
    bool isScanCancel() const override { return scanCancel; }
    bool isRunningMemXfer() const override { return false; }
    bool isFinishMSGReset() const override { return finished; }
    bool wasSentCancelToDS() const override { return false; }
    void resetTmpFileIndex() override {}
    std::atomic<bool> scanCancel{false};
    std::atomic<int> cancelRequests{0};
    std::atomic<bool> finished{true};
};

// One raw page: depth, size, resolutions, turn and its rows as the scanner delivered them.
struct RawPage {
    int bpp = 8;
    int width = 0;
    int height = 0;
    double xRes = 300;
    double yRes = 300;
    int rotate = 0;
    QByteArray rows;

    // Depths under 8 are taken as one bit per pixel, rounded up to whole bytes: 10 pixels need 2
    // bytes. At 24 bits the same width needs 30 bytes. There is no further row padding.
    int rowBytes() const { return bpp < 8 ? (width + 7) / 8 : bpp / 8 * width; }
    static RawPage pattern(int bpp, int width, int height, unsigned seed, double xRes = 300, double yRes = 300) {
        RawPage p;
        p.bpp = bpp;
        p.width = width;
        p.height = height;
        p.xRes = xRes;
        p.yRes = yRes;
        p.rows.resize(static_cast<qsizetype>(p.rowBytes()) * height);
        // The same seed gives the same bytes on each run, so a failure can be repeated. Unsigned
        // arithmetic wraps by definition, which the generator relies on.
        unsigned s = seed * 747796405u + 2891336453u;
        for (qsizetype i = 0; i < p.rows.size(); ++i) {
            s = s * 1664525u + 1013904223u;
            // The top byte is used because the low bits of such a generator repeat after a short
            // period.
            p.rows[i] = static_cast<char>(s >> 24);
        }
        // Pad bits after the last pixel of a 1-bit row are white (set) as a scanner sends them.
        const int used = bpp < 8 ? width % 8 : 0;
        // For a width of 10, used is 2 and the mask 0x3F sets the last six bits of each row. A
        // width that fills its last byte must be left out, as the mask would then be 0xFF and wipe
        // eight real pixels.
        if (used)
            for (int y = 0; y < height; ++y) p.rows[(y + 1) * p.rowBytes() - 1] |= static_cast<char>(0xFF >> used);
        return p;
    }
};

class OutputTest : public ::testing::Test {
protected:
    static constexpr int kFreeRow = 0;
    static constexpr int kJobRow = 2;

    void SetUp() override {
        defaults = std::make_shared<PelMemoryUserDefaults>();
        PelModelEnv env;
        env.userDefaults = defaults;
        // Texts come back as their keys, so tests compare keys and need no strings table.
        env.localizedString = [](const QString& key) { return key; };
        // A fixed clock makes names and records that hold a date predictable.
        env.now = [] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); };
        // The environment goes in before the models are made and comes out last in TearDown.
        envScope = std::make_unique<PelModelEnvScope>(env);
        KD_Message::setPresenter(&alerts);
        KD_Message::setThemedPresenter(&alerts);
        prefs = std::make_shared<PelPrefsSettingMdl>();
        ui = std::make_shared<OutputUI>(prefs);
        device = std::make_shared<OutputDevice>();
        cntlr = std::make_unique<AppMainCntlr>(ui, device, std::make_shared<AppMainCntlrPeers>());
        // The reader and the writers over the controller's own concerns, as it wires them.
        pageReader = std::make_unique<PelPageImageReader>(cntlr->scanRun(), cntlr->jobTable());
        // The controller itself is passed last, as the one who knows whether a scan is under way.
        tiffWriter = std::make_unique<PelTIFFWriter>(cntlr->jobTable(), cntlr->outputWriters(), cntlr->mailLimit(), *cntlr);
        jpegWriter = std::make_unique<PelJPEGWriter>(cntlr->jobTable(), cntlr->mailLimit());

        static int counter = 0;
        // The counter gives each test in the process another folder, so files of one test cannot
        // collide with names in the next.
        outDir = QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/out%1").arg(++counter);
        QDir().mkpath(outDir);
        std::vector<std::shared_ptr<PelJobListSettingMdl>> list;
        for (int slot = 0; slot < PelJobListSettingMdl::kSlotCount; ++slot) {
            std::shared_ptr<PelJobListSettingMdl> job(PelJobListSettingMdl::initWithBlankJobMdlIndex(slot));
            job->setJList_Title(QStringLiteral("Job %1").arg(slot));
            list.push_back(job);
        }
        cntlr->setJobListMdlArray(list);
        // The page folder and the page list are set up together, because addPage numbers its files
        // by the length of the list.
        ASSERT_TRUE(PelUtilsMethod::createTmpFolder(true));
        cntlr->scanRun().initImgInfoArray();
        useJob(kJobRow, PelFuncSettingMdl::FuncSave, PelFuncSettingMdl::FormatJPEG);
    }

    void TearDown() override {
        // The gate is static and would otherwise stay in force for the tests that follow.
        PelOutputWriters::setPageWriteGateForTesting(nullptr);
        // The writers and the reader were built over parts of the controller, so they go before
        // it.
        jpegWriter.reset();
        tiffWriter.reset();
        pageReader.reset();
        cntlr.reset();
        // The presenters point at a member of this fixture and must be taken back before it is
        // destroyed.
        KD_Message::setPresenter(nullptr);
        KD_Message::setThemedPresenter(nullptr);
        envScope.reset();
    }

    // Selects the row and gives its job the function and format, saving into outDir under
    // the rule name "Page" with a two-digit number and no date.
    void useJob(int row, int function, int format) {
        cntlr->selectJobRow(row);
        auto job = cntlr->jobListMdlAtIndex(row);
        job->setJList_FunctionType(function);
        auto f = job->jList_FuncSettingMdl();
        // Settings are kept per function, so the slot has to come from the function given here.
        // Using another slot would change settings the job does not use.
        const int slot = PelFuncSettingMdl::fIndexByFType(function);
        f->setFileFormatType(format, slot);
        f->setSaveType(PelFuncSettingMdl::SaveFolder, slot);
        f->setFileSavePath(outDir, slot);
        f->setIsUseFNSetting(true, slot);
        f->setPartFileName(QStringLiteral("Page"), slot);
        f->setIsAddDateTime(false, slot);
        f->setIsAddNumber(true, slot);
        // Type 1 means two digits, so the first JPEG name is Page_01.jpg.
        f->setDigitType(1, slot);
        f->setStartNum(1, slot);
    }
    // This and slot() follow the selected job at the time of the call; after useJob they refer to
    // the new one.
    std::shared_ptr<PelFuncSettingMdl> func() const { return cntlr->curFuncMdlApp(); }
    int slot() const { return PelFuncSettingMdl::fIndexByFType(cntlr->curFuncTypeApp()); }

    // Writes the raw page file with the next number and hands its record to the page list.
    int addPage(const RawPage& page) {
        // Read before the record is added, so the file number equals the page's place in the list.
        const int index = static_cast<int>(cntlr->countOfImgInfoDict());
        const int fd = PelUtilsMethod::createTmpImageFile(index);
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value. After a
        // failure the record is still added.
        EXPECT_GE(fd, 0);
        if (fd >= 0) {
            EXPECT_EQ(::write(fd, page.rows.constData(), static_cast<size_t>(page.rows.size())), page.rows.size());
            ::close(fd);
        }
        PelScannedPage scanned;
        scanned.record = {
            {QStringLiteral("ImgInfo_NameKey"), QStringLiteral("tmpImg_%1").arg(index)},
            {QStringLiteral("ImgInfo_bppKey"), page.bpp},
            {QStringLiteral("ImgInfo_WidthKey"), page.width},
            {QStringLiteral("ImgInfo_HeightKey"), page.height},
            {QStringLiteral("ImgInfo_XResKey"), page.xRes},
            {QStringLiteral("ImgInfo_YResKey"), page.yRes},
            {QStringLiteral("ImgInfo_RotateKey"), page.rotate},
        };
        // Only the presence of the two images counts: their pixels are not set and their sizes
        // have nothing to do with the page.
        scanned.preview = QImage(4, 4, QImage::Format_RGB32);
        scanned.thumbnail = QImage(2, 2, QImage::Format_RGB32);
        cntlr->addImgInfo(scanned);
        return index;
    }
    QString rawPath(int index) const { return PelUtilsMethod::tmpImageFilePath(index); }

    QStringList outFiles() const {
        // Hidden and system entries are listed too, so a leftover dot file or dangling link shows
        // up.
        return QDir(outDir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    QString out(const QString& name) const { return outDir + u'/' + name; }
    // No list and an empty list look the same here.
    QStringList written() const { return cntlr->cpyWriteFilePathArray().value_or(QStringList()); }

    // Runs `fn` and answers the name of the PelError it threw ("" when none).
    template <typename Fn>
    static QString errorOf(Fn&& fn) {
        // Any other exception passes through and fails the test.
        try {
            fn();
        } catch (const PelError& e) {
            return e.name();
        }
        return QString();
    }

    std::shared_ptr<PelMemoryUserDefaults> defaults;
    std::unique_ptr<PelModelEnvScope> envScope;
    OutputAlerts alerts;
    std::shared_ptr<PelPrefsSettingMdl> prefs;
    std::shared_ptr<OutputUI> ui;
    std::shared_ptr<OutputDevice> device;
    std::unique_ptr<AppMainCntlr> cntlr;
    std::unique_ptr<PelPageImageReader> pageReader;
    std::unique_ptr<PelTIFFWriter> tiffWriter;
    std::unique_ptr<PelJPEGWriter> jpegWriter;
    QString outDir;
};
