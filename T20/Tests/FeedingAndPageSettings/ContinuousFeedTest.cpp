// Continuous (jam-less) feeding at the end of each transfer, with a scanner scripted image by
// image: a jam, a cover opening or a double feed kept at the end of a batch offers retry,
// continue and stop; retry starts the scan again with the same settings, continue keeps the
// image, stop ends the batch with the error; blank images are dropped on the way. Also the
// image information of pages whose size the scan finds.
#include "DataSourceTestSupport.h"

#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <QFile>

#include "Capability/CDataSourcePreferences.h"
#include "Capability/CapValueFunctions.h"
#include "DeviceFault.h"
#include "VirtualSheet.h"
#include "Core/ZQDriverFactory.h"
#include "Foundation/NotificationCenter.h"
#include "Host/DataSourceNotifications.h"
#include "ScriptedDriver.h"
#include "TWAIN/MemoryHandles.h"
#include "kd/ScannerErrors.h"
#include "kd/TwainCustom.h"
#include "kd/TwainUtil.h"

namespace se = kd::scanerr;

namespace {

// One image the scanner will deliver: its error (0, a feed error, or the double feed kept
// at the end of a batch), whether the library judged it blank, and a tag its pixels carry.
struct ScriptedImage {
    uint32_t error = 0;
    uint8_t blank = 0;
    uint8_t tag = 0;
    // The finished page's size as the library found it; 0: not reported.
    uint32_t width = 0, height = 0;
};

struct BatchScript {
    std::deque<ScriptedImage> images;  // an empty queue ends the batch
    std::vector<tagScanParam> starts;  // every StartScan with parameters
    int scanCompletes = 0;
    int finishes = 0;
    uint32_t scannerError = 0;
    std::vector<uint32_t> scannerErrorsSet;
};

BatchScript& Batch() {
    static BatchScript script;
    return script;
}

// A scanner that feeds the script's images in order, one SCAN for the whole batch. Like the
// model driver, ScanPage keeps answering the image it holds until ScanComplete drops it.
class BatchDriver : public ScriptedDriver {
public:
    uint32_t StartScan(tagScanParam* param) override {
        if (param != nullptr) {
            Batch().starts.push_back(*param);
            mParam = *param;
            mBatch = param->batchFeeding != 0;
            mHeld = false;
        }
        return 0;
    }
    uint32_t FinishScan() override {
        ++Batch().finishes;
        mBatch = false;
        mHeld = false;
        return 0;
    }
    uint32_t GetStatus(const char* key, void* value) override {
        const std::string k = key;
        uint32_t word = 0;
        if (k == kStatusDocumentReady) word = Batch().images.empty() ? 0 : kDocumentsInFeeder;
        if (k == "BatchTransferCount") word = uint32_t(Batch().images.size());
        if (k == kStatusMaxScanLength) word = 355600;  // 14 inches in 1/25400 inch
        if (k == kStatusMaxScanWidth) word = 10208;
        if (k == kStatusServiceData) {
            std::memset(value, 0, 16);
            return 0;
        }
        std::memcpy(value, &word, 4);
        return 0;
    }
    uint32_t GetState() const override { return 1; }
    void SetScannerError(uint32_t error) override {
        Batch().scannerError = error;
        Batch().scannerErrorsSet.push_back(error);
    }
    uint32_t GetScannerError() const override { return Batch().scannerError; }
    uint32_t ScanPage(tagScanParam* param) override {
        // The driver answers with its scan's settings whatever the outcome.
        if (param != nullptr) *param = mParam;
        if (!mHeld) {
            if (Batch().images.empty()) {
                mBatch = false;
                return se::StopWithoutMessage;
            }
            mImage = Batch().images.front();
            Batch().images.pop_front();
            // A feed error loses the image; a kept double feed holds it like a good one.
            if (mImage.error != 0 && mImage.error != se::EndOfBatch) return mImage.error;
            mHeld = true;
        }
        if (param != nullptr) {
            param->blankPage = mImage.blank;
            if (mImage.width != 0) {
                param->imageWidth = mImage.width;
                param->imageHeight = mImage.height;
            }
        }
        return mImage.error;
    }
    uint32_t ReadLines(uint8_t* dst, uint32_t bytesPerLine, uint32_t* lines) override {
        std::memset(dst, mImage.tag, size_t(bytesPerLine) * *lines);
        return 0;
    }
    uint32_t ScanComplete() override {
        ++Batch().scanCompletes;
        mHeld = false;
        return 0;
    }
    bool IsBatchFeedingRunning() const override { return mBatch; }

private:
    tagScanParam mParam;
    ScriptedImage mImage;
    bool mBatch = false;
    bool mHeld = false;
};

std::unique_ptr<IZQDriver> MakeBatchDriver(const SScannerDesc&) { return std::make_unique<BatchDriver>(); }

// The settings window's continuous-feeding alert, answered from a queue (1 retry, 3
// continue, 2 stop) and recorded.
struct ContinueAlert {
    bool endOfBatchDoubleFeed;
    QString message;
};
std::vector<ContinueAlert> sContinueAlerts;
std::deque<int> sContinueAnswers;

class AnsweringUI : public ScriptedUI {
public:
    int runModalContinueModeAlert(bool endOfBatchDoubleFeed, const QString& message) override {
        sContinueAlerts.push_back({endOfBatchDoubleFeed, message});
        if (sContinueAnswers.empty()) return 2;  // stop: never loop for ever
        const int answer = sContinueAnswers.front();
        sContinueAnswers.pop_front();
        return answer;
    }
};

std::unique_ptr<IZQUIController> MakeAnsweringUI() { return std::make_unique<AnsweringUI>(); }

constexpr int kRetry = 1;
constexpr int kStop = 2;
constexpr int kContinue = 3;

class ContinuousFeedTest : public DataSourceTest {
protected:
    void SetUp() override {
        DataSourceTest::SetUp();
        Batch() = BatchScript{};
        sContinueAlerts.clear();
        sContinueAnswers.clear();
        SetZQDriverFactory(&MakeBatchDriver);
        RegisterZQUIControllerClass(kZQUIControllerClassName, &MakeAnsweringUI);
        // Every test starts from the default settings, not from those an earlier one saved.
        QFile::remove(CDataSourcePreferences::FilePath());
    }


    // An open batch fed automatically, grey at 100 dpi, with continuous feeding.
    void StartBatch(const std::vector<ScriptedImage>& images, bool blankSkip = false) {
        Batch().images.assign(images.begin(), images.end());
        ASSERT_EQ(Open(), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(ICAP_PIXELTYPE, TWPT_GRAY, TWTY_UINT16), TWRC_SUCCESS);
        const TW_INT32 res = TW_INT32(kd::twain::fix32ToWord(kd::twain::floatToFix32(100.0f)));
        ASSERT_EQ(SetOneValue(ICAP_XRESOLUTION, res, TWTY_FIX32), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(ICAP_YRESOLUTION, res, TWTY_FIX32), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, -1, TWTY_INT16), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CAP_AUTOFEED, 1, TWTY_BOOL), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CCAP_KDI_FEEDER_JAMLESS, 1), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CCAP_KDI_BLANKSKIP, blankSkip ? 1 : 0), TWRC_SUCCESS);
        ASSERT_EQ(Enable(false), TWRC_SUCCESS);
        ASSERT_EQ(Source()->State(), CDataSource::kStateXferReady);
    }

    // Every page of the batch by memory transfer: the tag of each page and the pending
    // count after it.
    struct Transferred {
        std::vector<int> tags;
        std::vector<int> pendingAfter;
        TW_UINT16 lastEndRc = TWRC_SUCCESS;
    };
    Transferred TransferAll() {
        Transferred out;
        for (int page = 0; page < 20; ++page) {
            TW_IMAGEINFO info{};
            if (Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) {
                ADD_FAILURE() << "image information of page " << page << ": " << Status();
                break;
            }
            std::vector<uint8_t> buffer(size_t(Source()->BytesPerLine()) * size_t(info.ImageLength));
            TW_IMAGEMEMXFER xfer{};
            xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
            xfer.Memory.Length = uint32_t(buffer.size());
            xfer.Memory.TheMem = buffer.data();
            const TW_UINT16 rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
            if (rc != TWRC_XFERDONE) {
                ADD_FAILURE() << "page " << page << " ended with " << rc;
                break;
            }
            out.tags.push_back(buffer.front());
            TW_PENDINGXFERS pending{};
            out.lastEndRc = Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
            out.pendingAfter.push_back(int16_t(pending.Count));
            if (pending.Count == 0) break;
        }
        return out;
    }
};

TEST_F(ContinuousFeedTest, RetryAfterAJamStartsTheScanAgainWithTheSameSettings) {
    StartBatch({{0, 0, 1}, {se::PaperJam, 0, 2}, {0, 0, 3}, {0, 0, 4}});
    sContinueAnswers = {kRetry};
    const Transferred pages = TransferAll();
    EXPECT_EQ(pages.tags, (std::vector<int>{1, 3, 4})) << "the jammed sheet is fed again";
    EXPECT_EQ(pages.pendingAfter, (std::vector<int>{-1, -1, 0}));
    ASSERT_EQ(sContinueAlerts.size(), 1u);
    EXPECT_FALSE(sContinueAlerts[0].endOfBatchDoubleFeed);
    ASSERT_EQ(Batch().starts.size(), 2u) << "the first scan and the retry";
    EXPECT_EQ(Batch().starts[1].resolution, Batch().starts[0].resolution);
    EXPECT_EQ(Batch().starts[1].width, Batch().starts[0].width);
    EXPECT_EQ(Batch().starts[1].length, Batch().starts[0].length);
    EXPECT_EQ(Batch().starts[1].pixelType, Batch().starts[0].pixelType);
    EXPECT_EQ(Batch().starts[1].batchFeeding, 1u);
    EXPECT_EQ(Batch().starts[1].jamlessFeeding, 1u);
    EXPECT_TRUE(alerts.shown.empty()) << "no ordinary alert besides the continuous one";
    EXPECT_EQ(Source()->State(), CDataSource::kStateEnabled);
}

TEST_F(ContinuousFeedTest, RetryRepeatsTheAlertWhileTheSheetStillJams) {
    StartBatch({{0, 0, 1}, {se::PaperJam, 0, 2}, {se::CoverOpen, 0, 3}, {0, 0, 4}});
    sContinueAnswers = {kRetry, kRetry};
    const Transferred pages = TransferAll();
    EXPECT_EQ(pages.tags, (std::vector<int>{1, 4}));
    EXPECT_EQ(sContinueAlerts.size(), 2u) << "a jam, then a cover opening";
    EXPECT_EQ(Batch().starts.size(), 3u);
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(ContinuousFeedTest, StopAfterAJamEndsTheBatchQuietlyWithTheJam) {
    StartBatch({{0, 0, 1}, {se::PaperJam, 0, 2}, {0, 0, 3}});
    sContinueAnswers = {kStop};
    const Transferred pages = TransferAll();
    EXPECT_EQ(pages.tags, (std::vector<int>{1}));
    EXPECT_EQ(pages.pendingAfter, (std::vector<int>{0}));
    EXPECT_EQ(sContinueAlerts.size(), 1u);
    EXPECT_TRUE(alerts.shown.empty()) << "the user already answered; the jam is not shown again";
    ASSERT_FALSE(Batch().scannerErrorsSet.empty());
    EXPECT_EQ(Batch().scannerErrorsSet.back(), uint32_t(se::PaperJam));
    EXPECT_TRUE(Source()->StopFlag());
    EXPECT_EQ(Source()->State(), CDataSource::kStateEnabled);
    EXPECT_GE(Batch().finishes, 1) << "the driver's scan is closed";
}

TEST_F(ContinuousFeedTest, DoubleFeedKeptAtTheEndOfABatchIsOfferedEvenAfterItsImage) {
    struct Case {
        const char* name;
        int answer;
        std::vector<int> tags;
        uint32_t reported;
    } const cases[] = {
        {"continue keeps the double-fed image", kContinue, {1, 2, 3}, 0},
        {"stop reports a double feed", kStop, {1}, se::DoubleFeed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (CDataSource::ExistingDataSource() != nullptr) {
            Disable();
            Close();
        }
        Batch() = BatchScript{};
        sContinueAlerts.clear();
        sContinueAnswers = {c.answer};
        StartBatch({{0, 0, 1}, {se::EndOfBatch, 0, 2}, {0, 0, 3}});
        const Transferred pages = TransferAll();
        EXPECT_EQ(pages.tags, c.tags);
        ASSERT_EQ(sContinueAlerts.size(), 1u);
        EXPECT_TRUE(sContinueAlerts[0].endOfBatchDoubleFeed);
        EXPECT_TRUE(alerts.shown.empty());
        if (c.reported != 0) {
            ASSERT_FALSE(Batch().scannerErrorsSet.empty());
            EXPECT_EQ(Batch().scannerErrorsSet.back(), c.reported) << "never the internal end-of-batch code";
        }
    }
}

TEST_F(ContinuousFeedTest, BlankImagesAreDroppedAndAJamAfterThemIsRetried) {
    StartBatch({{0, 0, 1}, {0, 1, 2}, {se::PaperJam, 0, 3}, {0, 1, 4}, {0, 0, 5}, {0, 1, 6}}, true);
    sContinueAnswers = {kRetry};
    const Transferred pages = TransferAll();
    EXPECT_EQ(pages.tags, (std::vector<int>{1, 5})) << "blank images never reach the host";
    EXPECT_EQ(pages.pendingAfter, (std::vector<int>{-1, 0})) << "a batch ending in blank sheets ends with 0";
    EXPECT_EQ(sContinueAlerts.size(), 1u);
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_GE(Batch().scanCompletes, 3 + 2) << "each blank image and each page was dropped from the driver";
}

TEST_F(ContinuousFeedTest, SheetBySheetTheNextSheetIsFedAtTheEndOfTransfer) {
    // Without automatic feeding every sheet is a scan of its own, started when the previous
    // page ends; a jam there is answered the same way.
    for (const int answer : {kRetry, kStop}) {
        SCOPED_TRACE(answer == kRetry ? "retry" : "stop");
        if (CDataSource::ExistingDataSource() != nullptr) {
            Disable();
            Close();
        }
        Batch() = BatchScript{};
        sContinueAlerts.clear();
        sContinueAnswers = {answer};
        Batch().images = {{0, 0, 1}, {se::PaperJam, 0, 2}, {0, 0, 3}};
        ASSERT_EQ(Open(), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, -1, TWTY_INT16), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CAP_AUTOFEED, 0, TWTY_BOOL), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CCAP_KDI_FEEDER_JAMLESS, 1), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CCAP_KDI_BLANKSKIP, 0), TWRC_SUCCESS);
        ASSERT_EQ(Enable(false), TWRC_SUCCESS);
        const Transferred pages = TransferAll();
        EXPECT_EQ(sContinueAlerts.size(), 1u);
        EXPECT_TRUE(alerts.shown.empty());
        if (answer == kRetry) {
            EXPECT_EQ(pages.tags, (std::vector<int>{1, 3}));
            EXPECT_EQ(pages.pendingAfter, (std::vector<int>{-1, 0}));
            EXPECT_EQ(Batch().starts.size(), 3u) << "one scan per sheet, and the retry";
            for (const tagScanParam& p : Batch().starts) EXPECT_EQ(p.batchFeeding, 0u);
        } else {
            EXPECT_EQ(pages.tags, (std::vector<int>{1}));
            EXPECT_EQ(pages.pendingAfter, (std::vector<int>{0}));
            EXPECT_TRUE(Source()->StopFlag());
        }
        EXPECT_EQ(Source()->State(), CDataSource::kStateEnabled);
    }
}

TEST_F(ContinuousFeedTest, AutomaticSizeReportsEachPagesOwnSize) {
    Batch().images = {{0, 0, 1, 400, 600}, {0, 0, 2, 300, 200}};
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(ICAP_PIXELTYPE, TWPT_GRAY, TWTY_UINT16), TWRC_SUCCESS);
    const TW_INT32 res = TW_INT32(kd::twain::fix32ToWord(kd::twain::floatToFix32(100.0f)));
    ASSERT_EQ(SetOneValue(ICAP_XRESOLUTION, res, TWTY_FIX32), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(ICAP_YRESOLUTION, res, TWTY_FIX32), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, -1, TWTY_INT16), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CAP_AUTOFEED, 0, TWTY_BOOL), TWRC_SUCCESS);  // a scan per sheet
    ASSERT_EQ(SetOneValue(CCAP_KDI_DETECTPAGESIZE, 1), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    const uint32_t sizes[][2] = {{400, 600}, {300, 200}};
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        TW_IMAGEINFO info{};
        ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS) << Status();
        EXPECT_EQ(Batch().starts.size(), size_t(page + 1)) << "the page is scanned before its information is answered";
        EXPECT_EQ(info.ImageWidth, int32_t(sizes[page][0]));
        EXPECT_EQ(info.ImageLength, int32_t(sizes[page][1]));
        EXPECT_EQ(Source()->BytesPerLine(), sizes[page][0]);
        std::vector<uint8_t> buffer(size_t(sizes[page][0]) * sizes[page][1] + 100);
        TW_IMAGEMEMXFER xfer{};
        xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        xfer.Memory.Length = uint32_t(buffer.size());
        xfer.Memory.TheMem = buffer.data();
        ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer), TWRC_XFERDONE);
        EXPECT_EQ(xfer.Rows, sizes[page][1]);
        TW_PENDINGXFERS pending{};
        ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
        EXPECT_EQ(pending.Count, page == 0 ? 0xFFFF : 0);
    }
    // The second sheet's scan asks for the scan area, not for the size the first page happened
    // to have (400 x 600 pixels at 100 dpi).
    ASSERT_EQ(Batch().starts.size(), 2u);
    EXPECT_EQ(Batch().starts[1].width, Batch().starts[0].width);
    EXPECT_EQ(Batch().starts[1].length, Batch().starts[0].length);
    EXPECT_NE(Batch().starts[1].width, 4800.0f);
    EXPECT_NE(Batch().starts[1].length, 7200.0f);
}

TEST_F(ContinuousFeedTest, DeskewWithAScanAreaNeverSetScansTheWholePaper) {
    // Deskew sizes the page from the scan area; an area nobody has set is the paper, exactly
    // as without deskew, never a page of no size.
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(ICAP_PIXELTYPE, TWPT_GRAY, TWTY_UINT16), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CAP_AUTOFEED, 0, TWTY_BOOL), TWRC_SUCCESS);
    TW_IMAGEINFO plain{}, deskewed{};
    // Deskewed first: sizing a page without deskew fills the area in.
    for (TW_IMAGEINFO* info : {&deskewed, &plain}) {
        ASSERT_EQ(SetOneValue(CCAP_KDI_DESKEW, info == &deskewed ? 1 : 0), TWRC_SUCCESS);
        Batch().images = {{0, 0, 1}};
        ASSERT_EQ(Enable(false), TWRC_SUCCESS);
        ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, info), TWRC_SUCCESS) << Status();
        TW_PENDINGXFERS pending{};
        Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
        ASSERT_EQ(Disable(), TWRC_SUCCESS);
    }
    ASSERT_GT(plain.ImageWidth, 0);
    ASSERT_GT(plain.ImageLength, 0);
    EXPECT_EQ(deskewed.ImageWidth, plain.ImageWidth);
    EXPECT_EQ(deskewed.ImageLength, plain.ImageLength);
}

TEST_F(ContinuousFeedTest, APageTheSettingsWindowScannedHasTheDriversSize) {
    // The window scanned the sheet already (scan complete): its information is the finished
    // page's own size from the driver, not the paper's, and the batch ends with that page.
    Batch().images = {{0, 0, 7, 400, 600}};
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(ICAP_PIXELTYPE, TWPT_GRAY, TWTY_UINT16), TWRC_SUCCESS);
    ASSERT_EQ(Enable(true), TWRC_SUCCESS);
    QVariant parameters = QVariantMap{{kdds::kScanModeParamKey, 3}, {kdds::kPendingImageCountKey, 1}};
    kd::NotificationCenter::defaultCenter().post(kdds::kXferReadyNotification, &parameters);
    ASSERT_EQ(Source()->State(), CDataSource::kStateXferReady);
    TW_IMAGEINFO info{};
    ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS) << Status();
    EXPECT_EQ(info.ImageWidth, 400);
    EXPECT_EQ(info.ImageLength, 600);
    EXPECT_TRUE(Batch().starts.empty()) << "nothing is fed again";
    std::vector<uint8_t> buffer(400 * 600);
    TW_IMAGEMEMXFER xfer{};
    xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    xfer.Memory.Length = uint32_t(buffer.size());
    xfer.Memory.TheMem = buffer.data();
    ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer), TWRC_XFERDONE);
    EXPECT_EQ(buffer.front(), 7);
    TW_PENDINGXFERS pending{};
    ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);
    EXPECT_EQ(Source()->State(), CDataSource::kStateEnabled);
}

TEST_F(ContinuousFeedTest, WithoutContinuousFeedingAJamIsAnOrdinaryAlert) {
    Batch().images = {{0, 0, 1}, {se::PaperJam, 0, 2}, {0, 0, 3}};
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, -1, TWTY_INT16), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CAP_AUTOFEED, 1, TWTY_BOOL), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CCAP_KDI_FEEDER_JAMLESS, 0), TWRC_SUCCESS);  // settings outlive a session
    ASSERT_EQ(SetOneValue(CCAP_KDI_BLANKSKIP, 0), TWRC_SUCCESS);
    const TW_INT32 res = TW_INT32(kd::twain::fix32ToWord(kd::twain::floatToFix32(100.0f)));
    ASSERT_EQ(SetOneValue(ICAP_XRESOLUTION, res, TWTY_FIX32), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(ICAP_YRESOLUTION, res, TWTY_FIX32), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    alerts.answer = 1;
    const Transferred pages = TransferAll();
    EXPECT_EQ(pages.tags, (std::vector<int>{1}));
    EXPECT_EQ(pages.pendingAfter, (std::vector<int>{0}));
    EXPECT_TRUE(sContinueAlerts.empty());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_TRUE(Source()->StopFlag()) << "OK on a jam stops the batch";
}

// The same with the model driver and the virtual scanner: the feed errors come from the
// device itself.
class ContinuousFeedOnTheScanner : public ContinuousFeedTest {
protected:
    void SetUp() override {
        ContinuousFeedTest::SetUp();
        SetZQDriverFactory(nullptr);
    }
    void Load(std::initializer_list<uint32_t> seeds) {
        for (uint32_t seed : seeds)
            device->loadSheet(VirtualScanner::VirtualSheet::Generate(VirtualScanner::VirtualSheet::Kind::Text, seed));
    }
    // An open source fed automatically with continuous feeding, not yet enabled.
    void OpenForContinuousFeeding() {
        ASSERT_EQ(Open(), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, -1, TWTY_INT16), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CAP_AUTOFEED, 1, TWTY_BOOL), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CCAP_KDI_FEEDER_JAMLESS, 1), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CCAP_KDI_BLANKSKIP, 0), TWRC_SUCCESS);
    }
    void Inject(VirtualScanner::FaultKind kind) {
        device->injectFault({kind, VirtualScanner::DefaultFaultTarget(kind)});
    }
    // Pages by memory transfer; their first rows are kept to tell them apart, and the sizes
    // their image information announced are recorded when asked for.
    std::vector<std::vector<uint8_t>> ScanAll(std::vector<int>* pendingAfter,
                                              std::vector<std::pair<int, int>>* sizes = nullptr) {
        std::vector<std::vector<uint8_t>> pages;
        for (int page = 0; page < 10; ++page) {
            TW_IMAGEINFO info{};
            if (Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) break;
            if (sizes != nullptr) sizes->emplace_back(int(info.ImageWidth), int(info.ImageLength));
            std::vector<uint8_t> buffer(size_t(Source()->BytesPerLine()) * size_t(info.ImageLength));
            TW_IMAGEMEMXFER xfer{};
            xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
            xfer.Memory.Length = uint32_t(buffer.size());
            xfer.Memory.TheMem = buffer.data();
            if (Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer) != TWRC_XFERDONE) break;
            pages.push_back(buffer);
            TW_PENDINGXFERS pending{};
            Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
            pendingAfter->push_back(int16_t(pending.Count));
            if (pending.Count == 0) break;
        }
        return pages;
    }
};

// The scanner reports the error as the scan starts; retry starts it again once the user
// has cleared the feeder, stop ends the batch before the host hears of a page.
TEST_F(ContinuousFeedOnTheScanner, RetryAfterAJamScansTheSheetsAgain) {
    // The pages' tops tell the sheets apart: a slanted sheet shows the backing in its corners.
    device->loadSheet(VirtualScanner::VirtualSheet::Generate(VirtualScanner::VirtualSheet::Kind::Text, 40));
    device->loadSheet(VirtualScanner::VirtualSheet::Generate(VirtualScanner::VirtualSheet::Kind::Slanted, 41));
    Inject(VirtualScanner::FaultKind::Jam);
    sContinueAnswers = {kRetry};
    StartBatch({});
    EXPECT_EQ(sContinueAlerts.size(), 1u);
    std::vector<int> pending;
    const auto pages = ScanAll(&pending);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pending, (std::vector<int>{-1, 0}));
    EXPECT_NE(pages[0], pages[1]) << "two different sheets";
    EXPECT_TRUE(alerts.shown.empty()) << "only the continuous-feeding alert";
    EXPECT_EQ(Source()->State(), CDataSource::kStateEnabled);
}

TEST_F(ContinuousFeedOnTheScanner, RetryAfterACoverOpeningScansTheSheetsAgain) {
    Load({42, 43});
    // Opened as the sheets are fed, not while the source opens.
    device->injectFault({VirtualScanner::FaultKind::CoverOpen, *VirtualScanner::ParseFaultTarget("SCAN")});
    sContinueAnswers = {kRetry};
    StartBatch({});
    EXPECT_EQ(sContinueAlerts.size(), 1u);
    std::vector<int> pending;
    std::vector<std::pair<int, int>> sizes;
    EXPECT_EQ(ScanAll(&pending, &sizes).size(), 2u);
    EXPECT_TRUE(alerts.shown.empty());
    // Whole pages: 8.5 by 14 inches at 100 dpi, never cut at the long-document limit.
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{850, 1400}, {850, 1400}}));
}

// A double feed that the scanner reports at the end of the last sheet: the page was read
// whole, so the user is asked; continue keeps it, stop ends the batch without it.
TEST_F(ContinuousFeedOnTheScanner, DoubleFeedKeptAtTheEndOfABatchIsOfferedAndContinueKeepsIt) {
    Load({46, 47});
    Inject(VirtualScanner::FaultKind::DoubleFeed);
    sContinueAnswers = {kContinue};
    StartBatch({});
    std::vector<int> pending;
    const auto pages = ScanAll(&pending);
    ASSERT_EQ(sContinueAlerts.size(), 1u);
    EXPECT_TRUE(sContinueAlerts[0].endOfBatchDoubleFeed);
    EXPECT_EQ(pages.size(), 2u);
    EXPECT_EQ(pending.back(), 0);
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(ContinuousFeedOnTheScanner, DoubleFeedKeptAtTheEndOfABatchIsOfferedAndStopDropsIt) {
    Load({48, 49});
    Inject(VirtualScanner::FaultKind::DoubleFeed);
    sContinueAnswers = {kStop};
    ASSERT_NO_FATAL_FAILURE(OpenForContinuousFeeding());
    // The first sheet is the double-fed one: stopping there leaves no page to announce.
    EXPECT_NE(Enable(false), TWRC_SUCCESS);
    ASSERT_EQ(sContinueAlerts.size(), 1u);
    EXPECT_TRUE(sContinueAlerts[0].endOfBatchDoubleFeed);
    EXPECT_TRUE(alerts.shown.empty()) << "the user already answered";
    EXPECT_NE(Source()->State(), CDataSource::kStateXferReady) << "no page announced";
}

TEST_F(ContinuousFeedOnTheScanner, StopAfterAJamEndsBeforeAnyPage) {
    Load({44, 45});
    Inject(VirtualScanner::FaultKind::Jam);
    sContinueAnswers = {kStop};
    ASSERT_NO_FATAL_FAILURE(OpenForContinuousFeeding());
    EXPECT_NE(Enable(false), TWRC_SUCCESS);
    EXPECT_EQ(sContinueAlerts.size(), 1u);
    EXPECT_TRUE(alerts.shown.empty()) << "the user already answered";
    EXPECT_NE(Source()->State(), CDataSource::kStateXferReady) << "no page announced";
}

}  // namespace
