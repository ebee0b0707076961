// Pages pulled by memory transfer into raw page files: the files and page records, previews
// and thumbnails, the end states, cancels, damaged strips, failed transfers and the
// controller's own failures.
#include "DeviceCntlrTestEnv.h"

#include <QFile>
#include <chrono>
#include <optional>
#include <thread>

#include "FG_Zoom.h"
#include "PelUtilsMethod.h"
#include "kd/TwainCustom.h"

namespace {

// Gives an empty array for a missing file as well as for an empty one, so a comparison with real
// page bytes fails in either case; absence itself is tested with fileExists.
QByteArray fileBytes(int index) {
    QFile file(PelUtilsMethod::tmpImageFilePath(index));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool fileExists(int index) { return QFile::exists(PelUtilsMethod::tmpImageFilePath(index)); }

QByteArray pageBytes(const FakePage& page) {
    return QByteArray(reinterpret_cast<const char*>(page.rows.data()), static_cast<qsizetype>(page.rows.size()));
}

// The page resampled to w x h by the streaming resampler, row by row (unpadded rows).
std::vector<unsigned char> resampled(const FakePage& page, int w, int h) {
    // Bits per pixel over all samples: 3 samples of 8 bits give 24, a mono page gives 1.
    const int bpp = page.samples * page.bitsPerSample;
    // Rounds a row up to whole bytes without further padding: 101 mono pixels need (101 + 7) / 8 =
    // 13 bytes.
    const std::size_t outRow = (static_cast<std::size_t>(w) * bpp + 7) / 8;
    std::vector<unsigned char> out(outRow * static_cast<std::size_t>(h));
    FG_Zoom zoom;
    EXPECT_EQ(zoom.Open(w, h, page.width, page.length, bpp, 2), 0);
    // Index of the next output row. It also bounds the drain loop, so that Read cannot write past
    // the h rows allocated in `out`.
    int next = 0;
    for (int y = 0; y < page.length; ++y) {
        // One source row may complete no output row, one or several, so whatever is ready is
        // drained before the next row goes in.
        int rc = zoom.Send(page.rows.data() + static_cast<std::size_t>(y) * page.rowBytes());
        while (rc == 0 && zoom.readyLines() > 0 && next < h) rc = zoom.Read(out.data() + outRow * next++);
    }
    return out;
}

::testing::AssertionResult previewHolds(const QImage& preview, const std::vector<unsigned char>& rows) {
    if (preview.isNull()) return ::testing::AssertionFailure() << "no preview";
    // The expected rows are unpadded while QImage aligns its scan lines to 32 bits, so the row
    // length comes from the expected data and only those bytes are compared. For 101 mono pixels
    // that is 13 bytes of a 16-byte scan line.
    const std::size_t rowBytes = rows.size() / static_cast<std::size_t>(preview.height());
    for (int y = 0; y < preview.height(); ++y)
        if (std::memcmp(preview.constScanLine(y), rows.data() + rowBytes * y, rowBytes) != 0)
            return ::testing::AssertionFailure() << "preview row " << y << " differs";
    return ::testing::AssertionSuccess();
}

// Runs one scan at a time against the fake source and remembers where that scan began in the call
// log, so that sequence checks ignore earlier scans of the same test.
class MemoryTransfer : public DeviceCntlrFixture {
protected:
    // False when openDS refuses or the scan does not end in time. The default argument is
    // evaluated on each call, so every scan without a model of its own gets fresh settings.
    bool scan(const std::shared_ptr<PelScanSettingMdl>& model = std::make_shared<PelScanSettingMdl>()) {
        // Taken before openDS, because the calls that open the source already belong to this scan.
        from = ds.calls.size();
        if (!controller->openDS(model, false)) return false;
        return waitForScanEnd();
    }
    // The last n names of the latest scan's sequence. The clamp to 0 makes a sequence shorter than
    // n come back whole.
    QStringList tail(int n) const {
        const QStringList s = ds.sequence(from);
        return s.mid(std::max<qsizetype>(0, s.size() - n));
    }
    // Index into ds.calls of the latest scan's first call. Clearing the log makes it stale until
    // the next scan() sets it again.
    int from = 0;
};

}  // namespace

TEST_F(MemoryTransfer, ThreePagesIntoRawPageFiles) {
    FakePage grey = FakePage::pattern(120, 90, 1, 8, 11);
    // A TW_FIX32 holds a whole part and a fraction in 65536ths: 150 + 0x8000 / 65536 = 150.5, the
    // value expected in the record below.
    grey.xRes = {150, 0x8000};
    FakePage colour = FakePage::pattern(827, 1169, 3, 8, 12);
    FakePage mono = FakePage::pattern(101, 77, 1, 1, 13);
    ds.pages = {grey, colour, mono};
    // A colour row takes 827 * 3 = 2481 bytes, so the buffer holds 26 whole rows and the 1169-row
    // page needs many strips, while the grey page (10800 bytes) and the mono page (13 * 77 = 1001
    // bytes) each fit into one.
    ds.maxBufSize = 65536;
    ASSERT_TRUE(scan());

    ASSERT_EQ(workflow.pages.size(), 3);
    // ds.pages received copies, so the originals stay intact for comparison however the source
    // uses up its queue.
    const FakePage* sources[] = {&grey, &colour, &mono};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const FakePage& page = *sources[i];
        // The raw page file is the strips as delivered: the page's unpadded rows.
        EXPECT_EQ(fileBytes(i), pageBytes(page));
        const QVariantMap& record = workflow.pages[i].record;
        EXPECT_EQ(record.value("ImgInfo_NameKey").toString(), QStringLiteral("tmpImg_%1").arg(i));
        EXPECT_EQ(record.value("ImgInfo_bppKey").toInt(), page.samples * page.bitsPerSample);
        EXPECT_EQ(record.value("ImgInfo_WidthKey").toInt(), page.width);
        EXPECT_EQ(record.value("ImgInfo_HeightKey").toInt(), page.length);
        EXPECT_EQ(record.value("ImgInfo_RotateKey").toInt(), 0);
        // The five keys checked here plus the two resolutions checked after the loop; an added or
        // dropped key shows up as another count.
        EXPECT_EQ(record.size(), 7);
        const QImage& thumb = workflow.pages[i].thumbnail;
        EXPECT_LE(thumb.width(), 50);
        EXPECT_LE(thumb.height(), 50);
        EXPECT_EQ(std::max(thumb.width(), thumb.height()), 50) << "fitted into 50 x 50, also for a small page";
    }
    EXPECT_DOUBLE_EQ(workflow.pages[0].record.value("ImgInfo_XResKey").toDouble(), 150.5);
    EXPECT_DOUBLE_EQ(workflow.pages[0].record.value("ImgInfo_YResKey").toDouble(), 200.0);

    // A page that fits the preview area keeps its own size and pixels.
    EXPECT_EQ(workflow.pages[0].preview.size(), QSize(120, 90));
    EXPECT_EQ(workflow.pages[0].previewDisplaySize, QSize(120, 90));
    EXPECT_TRUE(previewHolds(workflow.pages[0].preview, grey.rows));
    // A large page is reduced into the box at the window's minimum size (pixels) and into
    // the current box for display.
    int pw = colour.width, ph = colour.length, dw = colour.width, dh = colour.length;
    // sizeForPreImg changes its arguments in place, hence a separate copy of the page size for
    // each of the two boxes.
    PelDeviceCntlr::sizeForPreImg(&pw, &ph, workflow.previewAtMinimum);
    PelDeviceCntlr::sizeForPreImg(&dw, &dh, workflow.previewNow);
    EXPECT_EQ(workflow.pages[1].preview.size(), QSize(pw, ph));
    EXPECT_EQ(workflow.pages[1].previewDisplaySize, QSize(dw, dh));
    EXPECT_LE(pw, 200);
    EXPECT_LE(ph, 300);
    EXPECT_TRUE(previewHolds(workflow.pages[1].preview, resampled(colour, pw, ph)));
    EXPECT_EQ(workflow.pages[2].preview.format(), QImage::Format_Mono);
    // The 101 pixels leave three spare bits in each row's last byte, and previewHolds compares
    // whole bytes. The expected rows therefore come from the resampler even though the size does
    // not change.
    EXPECT_TRUE(previewHolds(workflow.pages[2].preview, resampled(mono, mono.width, mono.length)));

    // The end state tells the outcomes apart: 104 for a finished scan, 103 while pages are still
    // being written, 105 after a cancel or failure.
    EXPECT_EQ(workflow.states, (QList<int>{101, 104}));
    // There are three pages and one tick before each strip, so more than three ticks means that at
    // least one page came in several strips.
    EXPECT_GT(ds.ticks, 3) << "the source ticked while it transferred";
}

// A page of fine text is, seen from afar, a page of fine stripes: its thumbnail must average
// them into grey instead of picking single rows and columns into a coarse pattern.
TEST_F(MemoryTransfer, ThumbnailsOfFineStripesAreEvenGrey) {
    struct Case {
        const char* name;
        int width, length, period;  // stripes of period/2 black then period/2 white pixels
        bool vertical;
    } const cases[] = {
        {"one-pixel columns, small page", 120, 90, 2, true},
        {"one-pixel rows, small page", 120, 90, 2, false},
        {"two-pixel columns, large page", 1654, 2339, 4, true},
        {"three-pixel rows, large page", 1654, 2339, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePage page;
        page.width = c.width;
        page.length = c.length;
        page.rows.resize(static_cast<std::size_t>(c.width) * c.length);
        // A pixel is black in the first half of each period. With period 6, rows 0 to 2 are black
        // and rows 3 to 5 white; with period 2 the colours alternate.
        for (int y = 0; y < c.length; ++y)
            for (int x = 0; x < c.width; ++x)
                page.rows[static_cast<std::size_t>(y) * c.width + x] =
                    ((c.vertical ? x : y) % c.period) < c.period / 2 ? 0 : 255;
        ds.pages = {page};
        ds.maxBufSize = 65536;
        // The recording workflow gathers pages over all scans, so it is emptied for the size check
        // and for pages[0] to mean this case's page.
        workflow.pages.clear();
        ASSERT_TRUE(scan());
        ASSERT_EQ(workflow.pages.size(), 1);
        // With one byte a pixel, constScanLine(y)[x] is the grey value itself.
        const QImage thumb = workflow.pages[0].thumbnail.convertToFormat(QImage::Format_Grayscale8);
        ASSERT_FALSE(thumb.isNull());
        int darkest = 255, lightest = 0;
        // The outermost pixels may take in the page's edge; the inside must be even.
        for (int y = 1; y + 1 < thumb.height(); ++y)
            for (int x = 1; x + 1 < thumb.width(); ++x) {
                const int v = thumb.constScanLine(y)[x];
                darkest = std::min(darkest, v);
                lightest = std::max(lightest, v);
            }
        // Half black and half white averages to about 128, and the limits allow 64 either way. On
        // the small page a thumbnail pixel spans 120 / 50 = 2.4 stripes, so an area average takes
        // in 1.0 to 1.4 white ones and lies between about 106 and 149. Picking single pixels would
        // give 0 and 255.
        EXPECT_GE(darkest, 64) << "range " << darkest << ".." << lightest;
        EXPECT_LE(lightest, 192) << "range " << darkest << ".." << lightest;
    }
}

// Only a job that saves its pages asks whether they have been written, and the answer chooses
// between 104 and 103. Free scans and printing jobs end in 104 without asking, although `written`
// is false for them.
TEST_F(MemoryTransfer, EndStates) {
    struct Case {
        const char* name;
        int modeType, funcType;
        bool written;
        int state;
        QList<int> queries;
    } const cases[] = {
        {"free scan", 0, 0, false, 104, {}},
        {"job printing", 1, 2, false, 104, {}},
        {"job saving, pages written", 1, 0, true, 104, {-1}},
        {"job saving, writers still busy", 1, 0, false, 103, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        workflow.state = 0;
        workflow.states.clear();
        // The queries add up over scans; without clearing, a later case would also see those of
        // the earlier ones.
        workflow.finScanQueries.clear();
        workflow.scanModeType = c.modeType;
        workflow.funcType = c.funcType;
        workflow.allPagesWritten = c.written;
        controller->resetTmpFileIndex();
        ds.pages = {FakePage::pattern(40, 30, 1, 8, 1)};
        ASSERT_TRUE(scan());
        EXPECT_EQ(workflow.states, (QList<int>{101, c.state}));
        EXPECT_EQ(workflow.finScanQueries, c.queries);
        EXPECT_EQ(controller->curDSState(), KD_TWAINHandler::kStateSourceClosed);
        EXPECT_TRUE(controller->isFinishMSGReset());
    }
}

// The file number belongs to the controller and not to a single scan: two pages take 0 and 1, the
// next scan's page takes 2, and after the reset numbering starts at 0 again. The workflow's page
// list keeps growing meanwhile, so the fourth page is pages[3] but is named tmpImg_0.
TEST_F(MemoryTransfer, FileNumbersRunOnUntilReset) {
    ds.pages = {FakePage::pattern(40, 30, 1, 8, 1), FakePage::pattern(40, 30, 1, 8, 2)};
    ASSERT_TRUE(scan());
    workflow.state = 0;
    ds.pages = {FakePage::pattern(40, 30, 1, 8, 3)};
    ASSERT_TRUE(scan());
    ASSERT_EQ(workflow.pages.size(), 3);
    EXPECT_EQ(workflow.pages[2].record.value("ImgInfo_NameKey").toString(), "tmpImg_2");
    controller->resetTmpFileIndex();
    workflow.state = 0;
    ds.pages = {FakePage::pattern(40, 30, 1, 8, 4)};
    ASSERT_TRUE(scan());
    EXPECT_EQ(workflow.pages[3].record.value("ImgInfo_NameKey").toString(), "tmpImg_0");
}

// Cancels once in the first page and once in the second, to cover a scan with nothing finished and
// one with a finished page that has to survive.
TEST_F(MemoryTransfer, CancelInMidPageLeavesNoPartialFile) {
    for (const int cancelledPage : {0, 1}) {
        SCOPED_TRACE(cancelledPage);
        workflow.state = 0;
        workflow.states.clear();
        workflow.pages.clear();
        workflow.cancelOnMain = false;
        controller->resetTmpFileIndex();
        ds.pages = {FakePage::pattern(100, 60, 1, 8, 1), FakePage::pattern(100, 60, 1, 8, 2),
                    FakePage::pattern(100, 60, 1, 8, 3)};
        // Ten rows of 100 bytes a strip make six strips of a 60-row page. A cancel before strip 2
        // therefore comes when 20 rows have already been delivered.
        ds.maxBufSize = 100 * 10;
        int page = 0;
        // The end of transfer closes each page, so the count is the index of the page now being
        // transferred.
        ds.onEndXfer = [&] { ++page; };
        ds.beforeStrip = [&](int strip) {
            // The user presses cancel (several times) while the page is half transferred.
            if (page == cancelledPage && strip >= 2) {
                workflow.cancelOnMain = true;
                controller->setIsScanCancel(true);
            }
        };
        // The call log is not cleared between the two rounds, so only the difference belongs to
        // this one.
        const int abortsBefore = ds.passThruCount(KD_PASSTHRU_ABORTREQUEST);
        ASSERT_TRUE(scan());
        // However often cancel is pressed, the source must be sent a single abort request.
        EXPECT_EQ(ds.passThruCount(KD_PASSTHRU_ABORTREQUEST) - abortsBefore, 1);
        EXPECT_FALSE(fileExists(cancelledPage)) << "the partial file is gone";
        EXPECT_EQ(workflow.pages.size(), cancelledPage) << "no record for the cancelled page";
        if (cancelledPage == 1) {
            EXPECT_TRUE(fileExists(0)) << "the finished page stays";
        }
        EXPECT_EQ(workflow.states, (QList<int>{101, 105}));
        // ENDXFER closes the broken-off page, RESET discards the pages still pending, and only
        // then can the source be disabled and closed; TWAIN requires this order of states.
        EXPECT_EQ(tail(4), (QStringList{"ENDXFER", "RESET", "DISABLEDS", "CLOSEDS"}));
        EXPECT_GE(workflow.scanCancelCalls.load(), 1);
        EXPECT_TRUE(alerts.messages.isEmpty());
    }
}

TEST_F(MemoryTransfer, DamagedStripsFailThePage) {
    struct Case {
        const char* name;
        std::function<void(TW_IMAGEMEMXFER&, TW_UINT16&)> damage;
    };
    // Each case spoils the second strip, which should bring rows 64 to 127 as 4096 bytes. Some
    // contradict themselves, such as 4095 bytes for 64 rows. Others are consistent but do not fit
    // the page: 32-byte rows on a page 64 pixels wide, an offset of 67 instead of 64, or 1000 rows
    // where 136 are left. The transfer-done case stops after 128 of 200 rows.
    const std::vector<Case> cases = {
        {"more bytes than the buffer", [](TW_IMAGEMEMXFER& x, TW_UINT16&) { x.BytesWritten = 4096 + 100; }},
        {"bytes and rows disagree", [](TW_IMAGEMEMXFER& x, TW_UINT16&) { x.BytesWritten -= 1; }},
        {"rows beyond the page", [](TW_IMAGEMEMXFER& x, TW_UINT16&) { x.Rows = 1000; x.BytesWritten = 1000 * 64; }},
        {"rows out of order", [](TW_IMAGEMEMXFER& x, TW_UINT16&) { x.YOffset += 3; }},
        {"another row length", [](TW_IMAGEMEMXFER& x, TW_UINT16&) { x.BytesPerRow = 32; x.BytesWritten = x.Rows * 32; }},
        {"done before the last row", [](TW_IMAGEMEMXFER&, TW_UINT16& rc) { rc = TWRC_XFERDONE; }},
        {"empty strip that is not the last", [](TW_IMAGEMEMXFER& x, TW_UINT16&) { x.Rows = 0; x.BytesWritten = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        workflow.state = 0;
        workflow.states.clear();
        workflow.pages.clear();
        controller->resetTmpFileIndex();
        ds.pages = {FakePage::pattern(64, 200, 1, 8, 1), FakePage::pattern(64, 200, 1, 8, 2)};
        ds.maxBufSize = 4096;  // 64 rows a strip
        ds.afterStrip = [&](int strip, TW_IMAGEMEMXFER& x, TW_UINT16& rc) {
            // The first strip stays good, so the page has already begun to arrive when the damage
            // comes and there is something to remove.
            if (strip == 1) c.damage(x, rc);
        };
        ASSERT_TRUE(scan());
        EXPECT_FALSE(fileExists(0));
        EXPECT_TRUE(workflow.pages.isEmpty());
        EXPECT_EQ(workflow.states, (QList<int>{101, 105}));
        EXPECT_EQ(tail(4), (QStringList{"ENDXFER", "RESET", "DISABLEDS", "CLOSEDS"}));
        EXPECT_EQ(ds.count(DAT_IMAGEINFO, MSG_GET), 1) << "the remaining page is dropped";
        // The image information count above looks at the whole log, so every case needs an empty
        // one. The next scan() sets `from` anew.
        ds.calls.clear();
    }
}

// All rows arrive intact here; the return code alone must be enough to reject the page.
TEST_F(MemoryTransfer, OnlySuccessOrDoneHandsAPageOver) {
    for (const TW_UINT16 code : {TWRC_FAILURE, TWRC_CANCEL, TWRC_CHECKSTATUS, TWRC_DATANOTAVAILABLE}) {
        SCOPED_TRACE(code);
        workflow.state = 0;
        workflow.states.clear();
        workflow.pages.clear();
        controller->resetTmpFileIndex();
        ds.pages = {FakePage::pattern(64, 200, 1, 8, 1)};
        ds.maxBufSize = 4096;
        // The code comes with the last rows of the page.
        ds.afterStrip = [&](int strip, TW_IMAGEMEMXFER&, TW_UINT16& rc) {
            // At 64 rows a strip, 200 rows come as 64, 64, 64 and 8, so index 3 is the last strip.
            if (strip == 3) rc = code;
        };
        ASSERT_TRUE(scan());
        EXPECT_TRUE(workflow.pages.isEmpty());
        EXPECT_FALSE(fileExists(0));
        EXPECT_EQ(workflow.states, (QList<int>{101, 105}));
        EXPECT_EQ(tail(4), (QStringList{"ENDXFER", "RESET", "DISABLEDS", "CLOSEDS"}));
        ds.calls.clear();
    }
}

// The first answer is already transfer done, so its rows must be stored before the page is closed.
// A loop that wrote only on plain success would leave the file empty.
TEST_F(MemoryTransfer, LastStripWithTransferDoneIsWritten) {
    ds.pages = {FakePage::pattern(64, 100, 1, 8, 5)};
    ds.maxBufSize = 64 * 100 * 2;  // the whole page in one strip that ends with transfer done
    ASSERT_TRUE(scan());
    EXPECT_EQ(ds.count(DAT_IMAGEMEMXFER, MSG_GET), 1);
    EXPECT_EQ(fileBytes(0), pageBytes(FakePage::pattern(64, 100, 1, 8, 5)));
    ASSERT_EQ(workflow.pages.size(), 1);
    EXPECT_TRUE(previewHolds(workflow.pages[0].preview, FakePage::pattern(64, 100, 1, 8, 5).rows));
}

TEST_F(MemoryTransfer, PageFileThatCannotBeCreatedIsADiskError) {
    // The workflow is already in a scan state, so it does not prepare the page folder.
    workflow.state = 101;
    ds.pages = {FakePage::pattern(40, 30, 1, 8, 1)};
    ASSERT_TRUE(scan());
    EXPECT_EQ(alerts.messages, QStringList{"Err_FileCreateFailed"});
    EXPECT_TRUE(workflow.writeFileCancel);
    EXPECT_TRUE(controller->isScanCancel());
    ASSERT_EQ(workflow.statusLines.size(), 1);
    EXPECT_EQ(workflow.statusLines[0].size(), 2);
    // The state was set to 101 by hand, so only the end state is recorded.
    EXPECT_EQ(workflow.states, QList<int>{105});
    const QStringList seq = ds.sequence(from);
    EXPECT_FALSE(seq.contains("MEMXFER"));
    EXPECT_FALSE(seq.contains("ENDXFER")) << "no file, no end of transfer";
    EXPECT_EQ(tail(3), (QStringList{"RESET", "DISABLEDS", "CLOSEDS"}));
}

// A row takes 120 bytes and the buffer offers 100, so not even one row fits and no strip may be
// asked for. Unlike the page file that cannot be created, this failure still sends ENDXFER before
// the reset.
TEST_F(MemoryTransfer, BufferThatCannotHoldARowIsAnInternalFailure) {
    ds.pages = {FakePage::pattern(120, 30, 1, 8, 1)};
    ds.maxBufSize = 100;
    ASSERT_TRUE(scan());
    EXPECT_EQ(alerts.messages, QStringList{"Err_MemFullError"});
    EXPECT_FALSE(fileExists(0));
    EXPECT_TRUE(workflow.pages.isEmpty());
    EXPECT_TRUE(workflow.writeFileCancel);
    EXPECT_EQ(ds.count(DAT_IMAGEMEMXFER, MSG_GET), 0);
    EXPECT_EQ(tail(4), (QStringList{"ENDXFER", "RESET", "DISABLEDS", "CLOSEDS"}));
    EXPECT_EQ(workflow.states, (QList<int>{101, 105}));
}

// Fails each query made before the first strip in turn. No transfer has begun at that point, so
// the scan goes straight to RESET without ENDXFER, and it ends in 105 without an alert.
TEST_F(MemoryTransfer, FailedPageSetUpEndsTheScan) {
    const std::pair<TW_UINT16, TW_UINT16> steps[] = {
        {DAT_IMAGEINFO, MSG_GET}, {DAT_PENDINGXFERS, MSG_GET}, {DAT_SETUPMEMXFER, MSG_GET}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.first);
        workflow.state = 0;
        workflow.states.clear();
        controller->resetTmpFileIndex();
        // Forced answers persist in the fake, so the previous step's failure is removed to leave
        // exactly one failing step.
        ds.codes.clear();
        ds.codes[step] = TWRC_FAILURE;
        ds.pages = {FakePage::pattern(40, 30, 1, 8, 1)};
        ASSERT_TRUE(scan());
        EXPECT_FALSE(fileExists(0));
        EXPECT_FALSE(ds.sequence(from).contains("ENDXFER"));
        EXPECT_EQ(tail(3), (QStringList{"RESET", "DISABLEDS", "CLOSEDS"}));
        EXPECT_EQ(workflow.states, (QList<int>{101, 105}));
        EXPECT_TRUE(alerts.messages.isEmpty());
    }
}

TEST_F(MemoryTransfer, FailedEndOfTransferAfterTheHandOver) {
    ds.pages = {FakePage::pattern(40, 30, 1, 8, 1), FakePage::pattern(40, 30, 1, 8, 2)};
    ds.codes[{DAT_PENDINGXFERS, MSG_ENDXFER}] = TWRC_FAILURE;
    ASSERT_TRUE(scan());
    ASSERT_EQ(workflow.pages.size(), 1);
    EXPECT_TRUE(fileExists(0)) << "the page was handed over; its file stays";
    // The first ENDXFER follows the finished page and fails; a second one comes during the
    // wind-down before RESET. The second page is not fetched.
    EXPECT_EQ(tail(5), (QStringList{"ENDXFER", "ENDXFER", "RESET", "DISABLEDS", "CLOSEDS"}));
    EXPECT_EQ(workflow.states, (QList<int>{101, 105}));
}

TEST_F(MemoryTransfer, WaitingForThePreviousPageDoesNotDeadlock) {
    // After the first page the workflow is told of a cancel: the finishing thread asks the
    // main thread (and waits) while the main thread waits for that thread in xferReady.
    ds.pages = {FakePage::pattern(80, 40, 1, 8, 1), FakePage::pattern(80, 40, 1, 8, 2)};
    // Runs at the first page's end of transfer, so the cancel is pending while that page is being
    // finished and the next one is due.
    ds.onEndXfer = [&] { workflow.cancelOnMain = true; };
    // Stretches the cancel call to 20 ms, which gives the two waits time to overlap.
    workflow.onScanCancel = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    ASSERT_TRUE(scan()) << "the scan must end";
    EXPECT_GE(workflow.scanCancelCalls.load(), 2);
    EXPECT_EQ(workflow.pages.size(), 1);
    EXPECT_EQ(workflow.states.back(), 105);
}

TEST_F(MemoryTransfer, WithoutADelegatePagesStayInTheirFiles) {
    PelDeviceCntlr::setDelegate(nullptr);
    // Preparing the page folder is otherwise the workflow's work; without a delegate the test has
    // to create it or no page file could be opened.
    PelUtilsMethod::createTmpFolder(false);
    ds.pages = {FakePage::pattern(40, 30, 1, 8, 1), FakePage::pattern(40, 30, 1, 8, 2)};
    ASSERT_TRUE(scan());
    EXPECT_TRUE(fileExists(0));
    EXPECT_TRUE(fileExists(1));
    EXPECT_TRUE(controller->isFinishMSGReset());
    EXPECT_EQ(controller->curDSState(), KD_TWAINHandler::kStateSourceClosed);
    // The workflow object still exists, so a count of 0 shows that the controller no longer calls
    // it.
    EXPECT_EQ(workflow.scanReadyCalls, 0);
}

// The smaller of the two ratios decides. For 827 x 1169 in 200 x 300 they are 0.2418 and 0.2566,
// so the width becomes 200 and the height 1169 * 0.2418 = 282.7, cut to 282. A page that already
// fits keeps its size, as does a zero page or box.
TEST(PreviewSize, FitsWithoutEnlarging) {
    struct Case {
        int w, h;
        QSizeF box;
        int ew, eh;
    } const cases[] = {
        {100, 50, {400, 400}, 100, 50},     // fits: unchanged
        {800, 400, {400, 400}, 400, 200},   // width decides
        {400, 800, {400, 400}, 200, 400},   // height decides
        {827, 1169, {200, 300}, 200, 282},  // truncated
        {0, 50, {400, 400}, 0, 50},         // bad sizes are left alone
        {100, 50, {0, 400}, 100, 50},
    };
    for (const Case& c : cases) {
        int w = c.w, h = c.h;
        PelDeviceCntlr::sizeForPreImg(&w, &h, c.box);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
    }
}

// An empty optional leaves the page's true value in the image information, so each case reports
// one bad dimension. A length of -1 is left out because it stands for unknown and is accepted.
TEST_F(MemoryTransfer, APageWithoutAWidthIsRefusedWithItsOwnMessage) {
    const struct {
        const char* name;
        std::optional<TW_INT32> width, length;
    } cases[] = {
        {"width 0", 0, std::nullopt},
        {"negative width", -5, std::nullopt},
        {"length 0", std::nullopt, 0},
        {"negative length other than unknown", std::nullopt, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        workflow.state = 0;
        workflow.states.clear();
        alerts.messages.clear();
        // A page failure can leave the controller's cancel flag set, as the disk error test shows,
        // and the next case must start without it.
        controller->setIsScanCancel(false);
        FakePage page = FakePage::pattern(40, 30, 1, 8, 1);
        page.reportedWidth = c.width;
        page.reportedLength = c.length;
        ds.pages = {page};
        ASSERT_TRUE(scan());
        EXPECT_EQ(alerts.messages, QStringList{"Err_ImageSizeError"}) << "not taken for a lack of memory";
        EXPECT_TRUE(workflow.pages.isEmpty());
        EXPECT_FALSE(fileExists(0));
        EXPECT_EQ(ds.count(DAT_IMAGEMEMXFER, MSG_GET), 0) << "nothing is fetched for a page that cannot be stored";
        EXPECT_EQ(tail(3), (QStringList{"RESET", "DISABLEDS", "CLOSEDS"}));
        EXPECT_EQ(workflow.states.back(), 105);
    }
}

TEST_F(MemoryTransfer, AnUnknownLengthGrowsWithTheStrips) {
    // Two pages whose length the source learns only at their ends: the page record takes the
    // rows that arrived, the file holds them, and the preview is drawn from the whole page.
    FakePage grey = FakePage::pattern(120, 90, 1, 8, 21);
    // Only the image information reports -1; page.length keeps the true 90 rows for the checks
    // below.
    grey.reportedLength = -1;
    FakePage colour = FakePage::pattern(827, 1169, 3, 8, 22);
    colour.reportedLength = -1;
    ds.pages = {grey, colour};
    // 9931 bytes hold four colour rows of 2481 bytes with 7 to spare, and 1169 rows leave one over
    // after 292 such strips. For the grey page 82 rows fit, which leaves a last strip of 8.
    ds.maxBufSize = 827 * 3 * 4 + 7;  // strips that divide neither page
    ASSERT_TRUE(scan());
    ASSERT_EQ(workflow.pages.size(), 2);
    EXPECT_TRUE(alerts.messages.isEmpty()) << alerts.messages.join(",").toStdString();
    const FakePage* sources[] = {&grey, &colour};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const FakePage& page = *sources[i];
        EXPECT_EQ(fileBytes(i), pageBytes(page));
        // The height must be the number of rows received, not the -1 that was reported.
        EXPECT_EQ(workflow.pages[i].record.value("ImgInfo_HeightKey").toInt(), page.length);
        EXPECT_EQ(workflow.pages[i].record.value("ImgInfo_WidthKey").toInt(), page.width);
        int pw = page.width, ph = page.length;
        PelDeviceCntlr::sizeForPreImg(&pw, &ph, workflow.previewAtMinimum);
        EXPECT_EQ(workflow.pages[i].preview.size(), QSize(pw, ph));
        EXPECT_TRUE(previewHolds(workflow.pages[i].preview, resampled(page, pw, ph)));
    }
    EXPECT_EQ(workflow.states, (QList<int>{101, 104}));
}

// With no announced length there is no row count for the end to fall short of, so a page that is
// done with zero rows has to be caught on its own.
TEST_F(MemoryTransfer, AnUnknownLengthThatEndsWithNoRowsFailsThePage) {
    FakePage page = FakePage::pattern(64, 40, 1, 8, 3);
    page.reportedLength = -1;
    ds.pages = {page};
    ds.afterStrip = [](int, TW_IMAGEMEMXFER& xfer, TW_UINT16& rc) {
        // The source claims the page done before any row arrived.
        xfer.Rows = 0;
        xfer.BytesWritten = 0;
        rc = TWRC_XFERDONE;
    };
    ASSERT_TRUE(scan());
    EXPECT_TRUE(workflow.pages.isEmpty());
    EXPECT_FALSE(fileExists(0));
    EXPECT_EQ(workflow.states.back(), 105);
}
