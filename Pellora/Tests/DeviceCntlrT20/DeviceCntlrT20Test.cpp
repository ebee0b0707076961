// The device controller scans from the virtual scanner through the staged data source
// module and the Data Source Manager: three generated text sheets in grey at 300 dpi into
// raw page files with their records, previews and thumbnails, a cancel in the middle of a
// page that leaves no partial file behind, and pages of their own sheets' sizes with the
// automatic paper size.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Foundation/Bundle.h"
#include "Foundation/MainThread.h"
#include "Foundation/PropertyList.h"
#include "KD_Message.h"
#include "KdAlertPresenter.h"
#include "KdTestEnv.h"
#include "PelDeviceCntlr.h"
#include "PelScanSettingMdl.h"
#include "PelUtilsMethod.h"
#include "RecordingWorkflow.h"
#include "KdTestProcess.h"
#include "TWAIN/DataSourceManager.h"

namespace {

std::vector<std::string> sSourceAlerts;

using kdtest::spawn;
using kdtest::reap;

class RecordingPresenter : public KdAlertPresenter {
public:
    QStringList messages;
    std::optional<int> runModal(const KdAlertRequest& request) override {
        messages.append(request.informativeText);
        return 1;
    }
};

// The application bundle names the staged data source as its scanner's.
void installMainBundle() {
    const QString path = QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/stage/share/Pellora");
    QDir().mkpath(path + QStringLiteral("/Resources/en.lproj"));
    const QVariantMap info{
        {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.kestoElectronics.Pellora")},
        {QStringLiteral("CFBundleDevelopmentRegion"), QStringLiteral("en")},
        {QStringLiteral("KDDeviceName"), QStringLiteral("T20")},
        {QStringLiteral("KDDSManufacturer"), QStringLiteral("Copyright Kesto Electronics 2013")},
        {QStringLiteral("KDDSProductFamily"), QStringLiteral("Kesto T-20 Driver")},
        {QStringLiteral("KDDSProductName"), QStringLiteral("Kesto T-20 TWAIN")},
    };
    kd::PropertyList::writeDictionary(path + QStringLiteral("/Info.plist"), info);
    QFile strings(path + QStringLiteral("/Resources/en.lproj/Localizable.strings"));
    if (strings.open(QIODevice::WriteOnly)) strings.write("\"Error\" = \"Error\";\n\"OK\" = \"OK\";\n");
    kd::Bundle::setMainBundlePath(path);
}

qint64 fileSize(int index) {
    const QFileInfo info(PelUtilsMethod::tmpImageFilePath(index));
    return info.exists() ? info.size() : -1;
}

QByteArray fileBytes(int index) {
    QFile file(PelUtilsMethod::tmpImageFilePath(index));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A job's simple-mode settings: grey, 300 dpi, A4, the front side of every sheet.
std::shared_ptr<PelScanSettingMdl> greyJob() {
    auto model = std::make_shared<PelScanSettingMdl>();
    model->setIsFullAutoMode(false);
    model->setIsUseDriverSetting(false);
    model->setScnStColType(PelScanSettingMdl::ColGray);
    model->setScnStResType(PelScanSettingMdl::Res300);
    model->setScnStReaderSideType(PelScanSettingMdl::SideOne);
    model->setScnStPapSizeType(PelScanSettingMdl::PapA4);
    return model;
}

// The workflow that asks for the preview boxes once a page's file has been created and
// before its pixels arrive; `onPageStart` runs there with the page's number.
class PageWatchingWorkflow : public RecordingWorkflow {
public:
    std::function<void(int)> onPageStart;
    QSizeF previewSizeByMainWindow(bool atMinimum) const override {
        if (atMinimum && onPageStart) onPageStart(pagesStarted);
        if (atMinimum) ++pagesStarted;
        return RecordingWorkflow::previewSizeByMainWindow(atMinimum);
    }

private:
    mutable int pagesStarted = 0;
};

class DeviceCntlrT20 : public ::testing::Test {
protected:
    static std::string socketPath() {
        return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/kesto-virtual-scanner/scanner.sock";
    }

    void SetUp() override {
        ::unlink(socketPath().c_str());
        daemon = spawn({KD_VIRTUAL_SCANNER_PATH, "serve", "gen:text", "gen:text", "gen:text"});
        struct stat st {};
        for (int i = 0; i < 100 && ::stat(socketPath().c_str(), &st) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(::stat(socketPath().c_str(), &st), 0) << "the virtual scanner did not start";
        KdDSMSetDataSourceFolder((std::string(KD_STAGE_DIR) + "/lib/twain").c_str());
        installMainBundle();
        KD_Message::setPresenter(&alerts);
        sSourceAlerts.clear();
        PelDeviceCntlr::setManagerEntryForTesting(nullptr);
        PelDeviceCntlr::setDelegate(&workflow);
        controller = PelDeviceCntlr::sharedDeviceCntlr();
        PelUtilsMethod::removeTmpFolder();
    }

    void TearDown() override {
        if (controller) {
            kd::MainThread::runEventLoopUntil([this] { return !controller->isRunningMemXfer(); }, 10.0, 0.01);
            kd::MainThread::runEventLoopFor(0.05);
            controller->closeDSForAppQuit();
        }
        PelDeviceCntlr::terminateDeviceCntlr();
        PelDeviceCntlr::setDelegate(nullptr);
        KD_Message::setPresenter(nullptr);
        PelUtilsMethod::removeTmpFolder();
        reap(daemon, SIGTERM);
    }

    // Runs the event loop until the scan has ended and no transfer thread runs; false on
    // time-out.
    bool waitForScanEnd(double seconds) {
        const bool ended = kd::MainThread::runEventLoopUntil(
            [this] { return controller->isFinishMSGReset() && !controller->isRunningMemXfer(); }, seconds, 0.005);
        kd::MainThread::runEventLoopFor(0.05);
        return ended;
    }

    pid_t daemon = -1;
    PageWatchingWorkflow workflow;
    RecordingPresenter alerts;
    PelDeviceCntlr* controller = nullptr;
};

}  // namespace

// The data source's own alerts reach this host through the function it exports.
extern "C" __attribute__((visibility("default"))) int32_t KdAlert_runModal(const void* request) {
    struct Request {
        uint32_t size;
        const char* messageText;
    };
    const char* text = static_cast<const Request*>(request)->messageText;
    sSourceAlerts.emplace_back(text ? text : "");
    return 1;
}

TEST_F(DeviceCntlrT20, ThreeSheetsIntoRawPageFiles) {
    ASSERT_TRUE(controller->openDS(greyJob(), false)) << KdDSMLastLoadError();
    ASSERT_TRUE(waitForScanEnd(40.0)) << "the scan did not end";

    EXPECT_TRUE(alerts.messages.isEmpty()) << alerts.messages.join(", ").toStdString();
    EXPECT_TRUE(sSourceAlerts.empty()) << sSourceAlerts.front();
    EXPECT_FALSE(workflow.callsOffMainThread);
    ASSERT_EQ(workflow.pages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QVariantMap& record = workflow.pages[i].record;
        EXPECT_EQ(record.value("ImgInfo_NameKey").toString(), QStringLiteral("tmpImg_%1").arg(i));
        EXPECT_EQ(record.value("ImgInfo_bppKey").toInt(), 8) << "grey";
        EXPECT_NEAR(record.value("ImgInfo_XResKey").toDouble(), 300.0, 0.01);
        EXPECT_NEAR(record.value("ImgInfo_YResKey").toDouble(), 300.0, 0.01);
        const int width = record.value("ImgInfo_WidthKey").toInt();
        const int height = record.value("ImgInfo_HeightKey").toInt();
        // A4 at 300 dpi.
        EXPECT_NEAR(width, 2480, 2);
        EXPECT_NEAR(height, 3508, 2);

        const QByteArray raw = fileBytes(i);
        ASSERT_EQ(raw.size(), qint64(width) * height) << "one byte a pixel, unpadded rows";
        // Printed text on white paper, through the sensor's noise: mostly light pixels,
        // and dark strokes.
        qint64 light = 0, dark = 0;
        for (const char c : raw) {
            const auto v = static_cast<unsigned char>(c);
            if (v >= 180) ++light;
            if (v < 100) ++dark;
        }
        EXPECT_GT(light, raw.size() * 7 / 10) << "paper";
        EXPECT_GT(dark, raw.size() / 1000) << "text";
        EXPECT_LT(dark, raw.size() / 4) << "text, not a dark page";

        // The preview is the page reduced into the preview box at the window's minimum size.
        int pw = width, ph = height, dw = width, dh = height;
        PelDeviceCntlr::sizeForPreImg(&pw, &ph, workflow.previewAtMinimum);
        PelDeviceCntlr::sizeForPreImg(&dw, &dh, workflow.previewNow);
        const QImage& preview = workflow.pages[i].preview;
        ASSERT_FALSE(preview.isNull());
        EXPECT_EQ(preview.size(), QSize(pw, ph));
        EXPECT_EQ(workflow.pages[i].previewDisplaySize, QSize(dw, dh));
        const QImage previewGrey = preview.convertToFormat(QImage::Format_Grayscale8);
        qint64 previewLight = 0;
        for (int y = 0; y < previewGrey.height(); ++y)
            for (int x = 0; x < previewGrey.width(); ++x)
                if (previewGrey.constScanLine(y)[x] >= 180) ++previewLight;
        EXPECT_GT(previewLight, qint64(pw) * ph / 2) << "the preview shows the white page";

        const QImage& thumb = workflow.pages[i].thumbnail;
        ASSERT_FALSE(thumb.isNull());
        EXPECT_LE(thumb.width(), 50);
        EXPECT_LE(thumb.height(), 50);
        EXPECT_EQ(std::max(thumb.width(), thumb.height()), 50) << "fitted into 50 x 50";
        const QImage thumbGrey = thumb.convertToFormat(QImage::Format_Grayscale8);
        qint64 thumbLight = 0;
        for (int y = 0; y < thumbGrey.height(); ++y)
            for (int x = 0; x < thumbGrey.width(); ++x)
                if (thumbGrey.constScanLine(y)[x] >= 180) ++thumbLight;
        EXPECT_GT(thumbLight, qint64(thumbGrey.width()) * thumbGrey.height() / 2) << "the thumbnail shows the page";
    }
    EXPECT_NE(fileBytes(0), fileBytes(1)) << "every sheet has its own text";
    EXPECT_EQ(fileSize(3), -1) << "no fourth page";

    // Ready for paper, the scanner's scan-start event, done.
    EXPECT_EQ(workflow.states, (QList<int>{101, 102, 104}));
    EXPECT_EQ(controller->curDSState(), KD_TWAINHandler::kStateSourceClosed);
    EXPECT_TRUE(controller->isFinishMSGReset());
    EXPECT_FALSE(controller->isScanCancel());
}

TEST_F(DeviceCntlrT20, CancelInMidPageLeavesNoPartialFile) {
    ASSERT_TRUE(controller->openDS(greyJob(), false)) << KdDSMLastLoadError();
    // The user presses cancel while the second page is under way: its file has been
    // created and its pixels are still to come.
    qint64 sizeAtCancel = -1;
    workflow.onPageStart = [&](int page) {
        if (page != 1) return;
        sizeAtCancel = fileSize(1);
        workflow.cancelOnMain = true;
        controller->setIsScanCancel(true);
    };
    const bool ended = waitForScanEnd(40.0);
    ASSERT_TRUE(ended) << "the scan did not end";
    ASSERT_EQ(sizeAtCancel, 0) << "the page's file was open and empty when the user cancelled";

    ASSERT_EQ(workflow.pages.size(), 1) << "no record for the cancelled page";
    const QVariantMap& first = workflow.pages[0].record;
    EXPECT_EQ(fileSize(0), qint64(first.value("ImgInfo_WidthKey").toInt()) * first.value("ImgInfo_HeightKey").toInt())
        << "the finished page stays whole";
    EXPECT_EQ(fileSize(1), -1) << "the partial file is gone";
    EXPECT_EQ(fileSize(2), -1);
    EXPECT_EQ(workflow.states, (QList<int>{101, 102, 105}));
    EXPECT_GE(workflow.scanCancelCalls.load(), 1);
    EXPECT_TRUE(controller->wasSentCancelToDS());
    EXPECT_EQ(controller->curDSState(), KD_TWAINHandler::kStateSourceClosed);
    EXPECT_TRUE(alerts.messages.isEmpty()) << alerts.messages.join(", ").toStdString();
}

// A white sheet of `width` x `height` pixels at 300 dpi with dark marks, as a grey PNM file.
static std::string writeSheet(const std::string& name, int width, int height) {
    const std::string path = kdtest::privateHome() + "/" + name;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return std::string();
    file.write(QByteArray("P5\n") + QByteArray::number(width) + " " + QByteArray::number(height) + "\n255\n");
    QByteArray pixels(qsizetype(width) * height, char(235));
    for (int y = height / 8; y < height * 7 / 8; y += 40)
        for (int x = width / 8; x < width * 7 / 8; ++x)
            for (int t = 0; t < 6; ++t) pixels[qsizetype(y + t) * width + x] = char(30);
    file.write(pixels);
    return path;
}

// With the automatic paper size (the job's default) every page has its own sheet's size.
TEST_F(DeviceCntlrT20, AutomaticPaperSizeGivesEachPageItsSheetsSize) {
    reap(daemon, SIGTERM);
    const std::string small = writeSheet("small.pgm", 1200, 1600);
    ASSERT_FALSE(small.empty());
    ::unlink(socketPath().c_str());
    daemon = spawn({KD_VIRTUAL_SCANNER_PATH, "serve", "gen:text:7", small});
    struct stat st {};
    for (int i = 0; i < 100 && ::stat(socketPath().c_str(), &st) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::stat(socketPath().c_str(), &st), 0);

    auto job = greyJob();
    job->setScnStPapSizeType(PelScanSettingMdl::PapAuto);
    ASSERT_TRUE(controller->openDS(job, false)) << KdDSMLastLoadError();
    ASSERT_TRUE(waitForScanEnd(60.0)) << "the scan did not end";
    EXPECT_TRUE(alerts.messages.isEmpty()) << alerts.messages.join(", ").toStdString();
    EXPECT_TRUE(sSourceAlerts.empty()) << sSourceAlerts.front();
    ASSERT_EQ(workflow.pages.size(), 2);

    const struct {
        int width, height;
    } sheets[] = {{2480, 3508}, {1200, 1600}};  // A4 and the small sheet, at 300 dpi
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QVariantMap& record = workflow.pages[i].record;
        const int width = record.value("ImgInfo_WidthKey").toInt();
        const int height = record.value("ImgInfo_HeightKey").toInt();
        EXPECT_NEAR(width, sheets[i].width, 8);
        EXPECT_NEAR(height, sheets[i].height, 8);
        const QByteArray raw = fileBytes(i);
        ASSERT_EQ(raw.size(), qint64(width) * height) << "the whole page arrived";
        // Cut to the sheet: its edges are paper, not the scanner's dark backing.
        auto rowMean = [&](int y) {
            qint64 sum = 0;
            for (int x = 0; x < width; ++x) sum += static_cast<unsigned char>(raw[qsizetype(y) * width + x]);
            return double(sum) / width;
        };
        EXPECT_GT(rowMean(4), 150.0) << "top edge";
        EXPECT_GT(rowMean(height - 5), 150.0) << "bottom edge";
        EXPECT_GT(rowMean(height / 2), 100.0) << "paper in the middle";
    }
    EXPECT_EQ(workflow.states, (QList<int>{101, 102, 104}));
}

