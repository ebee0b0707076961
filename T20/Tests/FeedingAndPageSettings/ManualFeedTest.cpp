// A scanner scripted in the test: hand feeding (at the end of a page the batch waits at the
// scan panel for the next sheet) and the scan parameters each page is scanned with.
#include "PageTransferTest.h"

#include <cstring>

#include "Capability/CapValueFunctions.h"
#include "Core/ZQDriverFactory.h"
#include "Host/CClientApp.h"
#include "ScriptedPageDriver.h"
#include "kd/TwainCustom.h"

namespace {

// Runs page transfers on a driver that scans nothing: it copies the scan parameters it is given
// into this variable and counts the page. The tests set capabilities between Open and Enable, then
// mostly transfer one page. After that they either end the transfer and check the pending count
// and the source's state, or compare the captured parameters. The variable keeps its value until
// the next ScanPage, so a page must be transferred before it is read.
tagScanParam gLastParam;

// The page scanner that also keeps each page's scan parameters and counts its pages in the
// script's opens.
class PageDriver : public ScriptedPageDriver {
public:
    uint32_t ScanPage(tagScanParam* param) override {
        // Copied by value, so the test can still examine the parameters after the transfer has
        // returned.
        gLastParam = *param;
        ++Script().opens;
        return 0;
    }
};

// Builds a new driver at each call, which is why the parameters and the page count are kept
// outside the driver object.
std::unique_ptr<IZQDriver> MakePageDriver(const SScannerDesc&) { return std::make_unique<PageDriver>(); }

class ManualFeedTest : public PageTransferTest {
protected:
    void SetUp() override {
        PageTransferTest::SetUp();
        // Set after the base class's SetUp, so this factory is the one in place when the test
        // opens the source.
        SetZQDriverFactory(&MakePageDriver);
    }
    TW_UINT16 SetFix32(TW_UINT16 capId, float value) {
        // A one-value item is a plain 32-bit number, so the fixed-point value travels as its
        // packed word, with TWTY_FIX32 telling the source how to read it.
        return SetOneValue(capId, TW_INT32(kd::twain::fix32ToWord(kd::twain::floatToFix32(value))), TWTY_FIX32);
    }
    TW_UINT16 EndTransfer(TW_PENDINGXFERS* pending) {
        return Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, pending);
    }
};

TEST_F(ManualFeedTest, ASheetFedAtThePanelKeepsTheBatchGoing) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CCAP_KDI_MANUALFEED, 1), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    ASSERT_EQ(Source()->State(), CDataSource::kStateXferReady);
    TransferOnePage();
    // Arranged before the transfer is ended, because the wait at the panel takes place inside
    // MSG_ENDXFER.
    PanelAnswers(0x1, kDocumentsInFeeder);
    TW_PENDINGXFERS pending{};
    ASSERT_EQ(EndTransfer(&pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0xFFFF) << "another page follows, number open";
    EXPECT_EQ(Source()->State(), CDataSource::kStateXferReady);
    EXPECT_TRUE(Source()->IsTransferReady());
    EXPECT_EQ(ScriptedUI::sessions, 0) << "the panel's modal session is closed";
    // The one page counted comes from TransferOnePage; ending the transfer must not scan another.
    EXPECT_EQ(Script().opens, 1) << "the next sheet is scanned by the next transfer";
}

TEST_F(ManualFeedTest, StopAtThePanelEndsTheBatch) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CCAP_KDI_MANUALFEED, 1), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    TransferOnePage();
    int idles = 0;
    // The first idle call leaves the keys alone, so the batch has to come round a second time
    // before it sees Stop; a count of 2 shows that it really waited.
    ScriptedUI::onIdleScanPanel = [&idles](int count) {
        idles = count;
        if (count == 2) Script().keys = 0x2;
    };
    TW_PENDINGXFERS pending{};
    ASSERT_EQ(EndTransfer(&pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);
    EXPECT_EQ(idles, 2) << "the batch waited at the panel until Stop";
    EXPECT_EQ(Source()->State(), CDataSource::kStateEnabled);
}

TEST_F(ManualFeedTest, WithoutHandFeedingTheBatchEndsWithoutWaiting) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CCAP_KDI_MANUALFEED, 0), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    TransferOnePage();
    int idles = 0;
    // The key is pressed only at the sixth idle call, so a batch that waits by mistake still
    // returns and then fails on the count of 0.
    ScriptedUI::onIdleScanPanel = [&idles](int) {
        // A wait would end here rather than hang.
        if (++idles > 5) Script().keys = 0x2;
    };
    TW_PENDINGXFERS pending{};
    ASSERT_EQ(EndTransfer(&pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);
    EXPECT_EQ(idles, 0);
    EXPECT_EQ(Source()->State(), CDataSource::kStateEnabled);
}

TEST_F(ManualFeedTest, GammaModeSendsTheTablesOfBothSides) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CCAP_KDIM_GAMMAMODE, 1), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CCAP_KDIM_GAMMAMETHOD, 0, TWTY_UINT32), TWRC_SUCCESS);
    ASSERT_EQ(SetFix32(CCAP_KDIM_GRAYGAMMA, 2.0f), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    TransferOnePage();
    uint8_t front[256];
    // Compared with channel 1 of both sides, not just the back: it stands for any channel whose
    // gamma was not set.
    uint8_t back[256];  // the default gamma's table
    MakeGammaTable(2.0f, front);
    MakeGammaTable(1.0f, back);
    // Were the tables equal, the checks below would pass whichever gamma had been sent.
    ASSERT_NE(std::memcmp(front, back, 256), 0);
    EXPECT_EQ(std::memcmp(gLastParam.frontGamma[0], front, 256), 0) << "the front's grey gamma";
    EXPECT_EQ(std::memcmp(gLastParam.backGamma[0], front, 256), 0) << "a gamma set for both sides";
    EXPECT_EQ(std::memcmp(gLastParam.frontGamma[1], back, 256), 0) << "the red channel keeps its default";
    EXPECT_EQ(std::memcmp(gLastParam.backGamma[1], back, 256), 0);
    // In gamma mode the tables carry the tone, and the brightness and contrast fields stay 0.
    EXPECT_EQ(gLastParam.brightnessFront, 0u);
    EXPECT_EQ(gLastParam.contrastBack, 0u);
}

TEST_F(ManualFeedTest, ToneBleedThroughAndDetectionReachTheScanner) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    // With gamma mode off, the brightness set next reaches the scanner in its own field.
    ASSERT_EQ(SetOneValue(CCAP_KDIM_GAMMAMODE, 0), TWRC_SUCCESS);
    ASSERT_EQ(SetFix32(ICAP_BRIGHTNESS, 500.0f), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CCAP_KDI_BLEEDTHROUGH, 1), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CCAP_KDI_BLEEDTHROUGH_THRESHOLD, 6), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CCAP_KDI_DETECTPAGETYPE_THRESHOLD, 77), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    TransferOnePage();
    // Checks only the direction of the change, not the exact index that 500 is mapped to.
    EXPECT_GT(gLastParam.brightnessFront, 160u) << "brighter than the middle index";
    EXPECT_EQ(gLastParam.brightnessBack, gLastParam.brightnessFront) << "the back follows unless enabled on its own";
    // One word carries both settings: the switch in the low 16 bits and the threshold above them,
    // so on with 6 gives 0x60001.
    EXPECT_EQ(gLastParam.bleedThrough, 1u | (6u << 16));
    EXPECT_EQ(gLastParam.detectionThreshold, 77u);
}

TEST_F(ManualFeedTest, TheHostThatDrawsEvenLinesGetsAnEvenByteCountOfBlackAndWhite) {
    const CClientApp::SAppSignature* row = nullptr;
    // Takes the host's names from the application's own table, so the test follows changes to its
    // entries; if several rows have this kind, the last one is used.
    for (uint32_t i = 0; i < CClientApp::CLIENTAPP_COUNT; ++i)
        if (CClientApp::sAppSignature[i].kind == CClientApp::kMicrosoft) row = &CClientApp::sAppSignature[i];
    ASSERT_NE(row, nullptr);
    // The identity is replaced before Open, since that is when the source is told who its host is.
    host = HostIdentity(row->manufacturer, row->productName);
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(ICAP_PIXELTYPE, TWPT_BW, TWTY_UINT16), TWRC_SUCCESS);
    // 8.5 inches at 100 dpi: 850 pixels in 107 bytes, an odd count.
    const TW_UINT32 res = kd::twain::fix32ToWord(kd::twain::floatToFix32(100.0f));
    ASSERT_EQ(SetOneValue(ICAP_XRESOLUTION, TW_INT32(res), TWTY_FIX32), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(ICAP_YRESOLUTION, TW_INT32(res), TWTY_FIX32), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    Script().documents = kDocumentsInFeeder;
    TW_IMAGEINFO info{};
    ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS) << Status();
    EXPECT_EQ(Source()->BytesPerLine(), 106u) << "rounded down to even";
    // The width follows the shortened line: 106 * 8 = 848 pixels, two fewer than the 850 asked
    // for.
    EXPECT_EQ(info.ImageWidth, 106 * 8);
}

}  // namespace
