// A host scans through the Data Source Manager with the staged data source module and the
// virtual scanner daemon of this test's private runtime folder: batches by memory transfer
// in strips, the same pages by native and by file transfer, the end of a batch with a
// double feed, the transfer-ready re-post for hosts that ask for every page, and the
// panel's abort during an idle tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>

#include "Foundation/MainThread.h"
#include "ScanFlowHost.h"
#include "TWAIN/DataSourceManager.h"
#include "KdTestProcess.h"
#include "TWAIN/MemoryHandles.h"
#include "kd/TwainCustom.h"
#include "kd/TwainUtil.h"

using namespace scanflow;

// Drives whole scans as a host would and checks the pages, return codes, pending counts and alerts
// that come back. A test loads sheets into the virtual scanner, opens and configures the source,
// and enables it; settings come before enabling. Each transfer takes the current page, and ending
// it moves on to the next and reports what is pending. Messages and alerts collect in the shared
// lists sHeard and sAlerts, which the tests read afterwards. Later tests cover refused requests, a
// double feed, an abort from a callback, blank skipping and changed page geometry.
TEST_F(ScanFlow, SimplexBatchByMemoryInStrips) {
    Ctl({"load", "gen:text:1", "gen:text:2", "gen:text:3"});
    OpenSource();
    ConfigureGreyBatch(false);
    ASSERT_EQ(Enable(), TWRC_SUCCESS);
    ASSERT_EQ(sHeard, std::vector<TW_INT16>{MSG_XFERREADY});

    const std::vector<Page> pages = ScanBatchByMemory(100);
    ASSERT_EQ(pages.size(), 3u);
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        const Page& p = pages[i];
        EXPECT_EQ(kd::twain::fix32ToFloat(p.info.XResolution), 150.0f);
        EXPECT_EQ(p.info.PixelType, TWPT_GRAY);
        EXPECT_EQ(p.info.BitsPerPixel, 8);
        EXPECT_EQ(p.info.SamplesPerPixel, 1);
        ASSERT_GT(p.info.ImageWidth, 0);
        ASSERT_GT(p.info.ImageLength, 0);
        // Grey at 8 bits is one byte per pixel, and the lines are expected without padding, so the
        // page size below is exactly width times length.
        EXPECT_EQ(p.bytesPerRow, uint32_t(p.info.ImageWidth));
        EXPECT_EQ(p.bytes.size(), size_t(p.info.ImageWidth) * size_t(p.info.ImageLength));
        // The division rounds up for a short last strip: 1650 lines give 1749 / 100 = 17 strips,
        // 16 full ones and one of 50 lines.
        EXPECT_EQ(p.strips, (p.info.ImageLength + 99) / 100);
        // Paper in the middle of the page: mostly light.
        const size_t mid = p.bytes.size() / 2;
        EXPECT_GT(Mean(p.bytes, mid, mid + p.info.ImageWidth), 128.0);
        // 0xFFFF is -1 in 16 bits and means that more pages follow but their number is not known.
        // Three sheets give 0xFFFF, 0xFFFF and then 0.
        EXPECT_EQ(p.pendingAfter, i + 1 < pages.size() ? 0xFFFF : 0);
    }
    EXPECT_TRUE(sAlerts.empty()) << sAlerts.front();
    TW_USERINTERFACE ui{};
    // Disabling is asked for once and without a reset of the pending transfers. The Disable helper
    // resets and retries, which would hide a batch that had not ended by itself.
    EXPECT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS)
        << "the batch ended in the enabled state";
}

TEST_F(ScanFlow, DuplexBatchByMemoryGivesBothSidesOfEverySheet) {
    Ctl({"load", "gen:text:4", "gen:text:5"});
    OpenSource();
    ConfigureGreyBatch(true);
    ASSERT_EQ(Enable(), TWRC_SUCCESS);
    const std::vector<Page> pages = ScanBatchByMemory(256);
    // Two sheets with two sides each make four pages, and the pending count runs over sides, not
    // sheets.
    ASSERT_EQ(pages.size(), 4u);
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        // Front and back of a sheet have the same size; every side fills its whole page.
        EXPECT_EQ(pages[i].info.ImageWidth, pages[0].info.ImageWidth);
        EXPECT_EQ(pages[i].info.ImageLength, pages[0].info.ImageLength);
        EXPECT_EQ(pages[i].bytes.size(), size_t(pages[i].info.ImageWidth) * size_t(pages[i].info.ImageLength));
        EXPECT_EQ(pages[i].pendingAfter, i + 1 < pages.size() ? 0xFFFF : 0);
    }
    EXPECT_TRUE(sAlerts.empty());
}

TEST_F(ScanFlow, NativeTransferHandsOverABitmapOfThePage) {
    Ctl({"load", "gen:text:6"});
    OpenSource();
    ConfigureGreyBatch(false);
    ASSERT_EQ(Enable(), TWRC_SUCCESS);
    TW_IMAGEINFO info{};
    ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    TW_HANDLE picture = nullptr;
    ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &picture), TWRC_XFERDONE) << Status();
    ASSERT_NE(picture, nullptr);
    const size_t size = KdGetHandleSize(picture);
    const auto* dib = reinterpret_cast<const uint8_t*>(*picture);
    auto le32 = [&](size_t at) { return uint32_t(dib[at] | dib[at + 1] << 8 | dib[at + 2] << 16 | uint32_t(dib[at + 3]) << 24); };
    // The smallest size is the 40-byte header plus 256 colours of 4 bytes. It is asserted before
    // the header is read, because le32 does not check its offset.
    ASSERT_GE(size, 40u + 1024u);
    EXPECT_EQ(le32(0), 40u);
    EXPECT_EQ(int32_t(le32(4)), info.ImageWidth);
    EXPECT_EQ(int32_t(le32(8)), info.ImageLength);
    EXPECT_EQ(dib[14], 8);   // bits per pixel
    // Bitmap rows are padded to four bytes, unlike the memory lines: a width of 1275 gives 1278 /
    // 4 * 4 = 1276.
    const size_t stride = (size_t(info.ImageWidth) + 3) / 4 * 4;
    EXPECT_EQ(size, 40u + 1024u + stride * size_t(info.ImageLength));
    KdDisposeHandle(picture);
    Page page;
    // A native transfer is ended like a memory transfer. The Page here serves only to receive the
    // pending count.
    EXPECT_EQ(EndTransfer(page), TWRC_SUCCESS);
    EXPECT_EQ(page.pendingAfter, 0);
}

TEST_F(ScanFlow, FileTransfersWriteTiffJpegAndBmpFilesOfThePageSize) {
    Ctl({"load", "gen:text:7", "gen:text:8", "gen:text:9"});
    OpenSource();
    ConfigureGreyBatch(false);
    ASSERT_EQ(Enable(), TWRC_SUCCESS);
    const std::string folder = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    for (const FileFormat& f : kFileFormats) {
        SCOPED_TRACE(f.name);
        TW_IMAGEINFO info{};
        // The information is asked for again in each round because it describes the current page,
        // and every format takes a different sheet of the batch.
        ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
        const std::string path = folder + "/" + f.name;
        char name[256];
        kd::twain::setPString(name, sizeof name, path);
        TW_SETUPFILEXFER2 request{};
        // The request holds a pointer to the name, so the buffer has to stay in place until the
        // transfer call has returned.
        request.FileName = name;
        request.Format = f.format;
        ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, &request), TWRC_XFERDONE) << Status();
        uint32_t width = 0, length = 0;
        if (f.format == TWFF_TIFF) {
            TIFF* tif = TIFFOpen(path.c_str(), "r");
            ASSERT_NE(tif, nullptr);
            TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
            TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
            TIFFClose(tif);
        } else if (f.format == TWFF_JFIF) {
            FILE* file = std::fopen(path.c_str(), "rb");
            ASSERT_NE(file, nullptr);
            jpeg_decompress_struct cinfo{};
            jpeg_error_mgr err{};
            cinfo.err = jpeg_std_error(&err);
            jpeg_create_decompress(&cinfo);
            jpeg_stdio_src(&cinfo, file);
            // The header alone gives the image size, so no decompression is started and no pixels
            // are read.
            ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
            width = cinfo.image_width;
            length = cinfo.image_height;
            jpeg_destroy_decompress(&cinfo);
            std::fclose(file);
        } else {
            FILE* file = std::fopen(path.c_str(), "rb");
            ASSERT_NE(file, nullptr);
            // 26 bytes reach just past the height: the 14-byte file header, then width at offset 4
            // and height at offset 8 of the information header, which is 18 and 22 in the file.
            uint8_t header[26] = {};
            ASSERT_EQ(std::fread(header, 1, sizeof header, file), sizeof header);
            std::fclose(file);
            EXPECT_EQ(header[0], 'B');
            EXPECT_EQ(header[1], 'M');
            width = uint32_t(header[18] | header[19] << 8 | header[20] << 16 | header[21] << 24);
            length = uint32_t(header[22] | header[23] << 8 | header[24] << 16 | header[25] << 24);
        }
        EXPECT_EQ(width, uint32_t(info.ImageWidth));
        EXPECT_EQ(length, uint32_t(info.ImageLength));
        Page page;
        // Ending the transfer brings up the next sheet. If it failed, the next format would be
        // compared with the wrong page, so the test stops here.
        ASSERT_EQ(EndTransfer(page), TWRC_SUCCESS);
    }
}

TEST_F(ScanFlow, FileTransferRefusesPictAndAMissingRequestWithoutWriting) {
    Ctl({"load", "gen:text:10"});
    OpenSource();
    ConfigureGreyBatch(false);
    ASSERT_EQ(Enable(), TWRC_SUCCESS);
    TW_IMAGEINFO info{};
    ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_FAILURE);
    // The condition code is read straight after each failed call, so that it belongs to that call
    // and not to a later one.
    EXPECT_EQ(Status(), TWCC_BADVALUE);
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/page.pict";
    char name[256];
    kd::twain::setPString(name, sizeof name, path);
    TW_SETUPFILEXFER2 request{};
    request.FileName = name;
    request.Format = TWFF_PICT;
    EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, &request), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_BADVALUE);
    struct stat st {};
    EXPECT_NE(::stat(path.c_str(), &st), 0) << "nothing was written";
    // The request still points at this buffer, so rewriting the name changes the request. With a
    // valid format set as well, the missing folder is the only thing left to refuse.
    kd::twain::setPString(name, sizeof name, path.substr(0, path.rfind('/')) + "/no-such-folder/page.tif");
    request.Format = TWFF_TIFF;
    EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, &request), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_FILENOTFOUND);

    // A buffer shorter than one line is refused rather than answered with no rows.
    TW_SETUPMEMXFER setup{};
    ASSERT_EQ(Ds(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
    // One byte less than a grey line: a width of 1275 gives a buffer of 1274 bytes.
    std::vector<uint8_t> small(size_t(info.ImageWidth) - 1);
    TW_IMAGEMEMXFER xfer{};
    // The flags say that the host owns the memory and that TheMem is a plain pointer, not a
    // handle.
    xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    xfer.Memory.Length = uint32_t(small.size());
    xfer.Memory.TheMem = small.data();
    EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_BADVALUE);

    // The page is still there for a proper transfer.
    Page page;
    EXPECT_EQ(TransferByMemory(page, 64), TWRC_XFERDONE);
    // A full page shows that none of the refused requests used up any of its lines.
    EXPECT_EQ(page.bytes.size(), size_t(info.ImageWidth) * size_t(info.ImageLength));
}

TEST_F(ScanFlow, ADoubleFeedStopsTheBatchWithItsAlert) {
    Ctl({"load", "gen:text:11", "gen:text:12"});
    Ctl({"fault", "doublefeed"});
    OpenSource();
    ConfigureGreyBatch(false);
    ASSERT_EQ(Enable(), TWRC_SUCCESS);
    // The double-fed sheet itself is read to its end; the batch stops there, and the user
    // hears why.
    Page page;
    const TW_UINT16 rc = TransferByMemory(page, 128);
    if (rc == TWRC_XFERDONE) {
        // Whether the scanner reports the double feed before the page is taken or only as the
        // next sheet is asked for depends on timing; in the second case the end of the
        // transfer stops the batch, and the maker's own host hears that stop as a cancel.
        const TW_UINT16 end = EndTransfer(page);
        EXPECT_TRUE(end == TWRC_SUCCESS || end == TWRC_CANCEL) << end;
        EXPECT_EQ(page.pendingAfter, 0) << "no page after the double feed";
    } else {
        // Here the double feed was reported before the page was complete. The batch is cancelled,
        // and the reset must leave nothing pending.
        EXPECT_EQ(rc, TWRC_CANCEL);
        TW_PENDINGXFERS pending{};
        EXPECT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
        EXPECT_EQ(pending.Count, 0);
    }
    // Exactly one alert is expected whichever way the timing went.
    ASSERT_EQ(sAlerts.size(), 1u);
    EXPECT_EQ(sAlerts.front(), "A double feed was detected.");
    TW_USERINTERFACE ui{};
    EXPECT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
}

TEST_F(ScanFlow, AbortRequestedDuringTheIdleTickCancelsThePage) {
    Ctl({"load", "gen:text:13", "gen:text:14"});
    OpenSource();
    ConfigureGreyBatch(false);
    ASSERT_EQ(Enable(), TWRC_SUCCESS);
    TW_UINT32 eventSeen = 0;
    // 0xFFFF marks that no abort has been sent yet. The callback tests it so that the request goes
    // out only once.
    TW_UINT16 abortAnswer = 0xFFFF;
    sOnCallback = [&](TW_INT16 message) {
        if (message != MSG_DEVICEEVENT || abortAnswer != 0xFFFF) return;
        TW_DEVICEEVENT event{};
        Ds(DG_CONTROL, DAT_DEVICEEVENT, MSG_GET, &event);
        // The callback message does not tell which event it is about, so the event is fetched
        // first. Other events leave abortAnswer unchanged, and a later scanning event can still
        // trigger the abort.
        if (event.Event != KD_DEVICEEVENT_SCANNING) return;
        eventSeen = event.Event;
        uint32_t command[2] = {KD_PASSTHRU_ABORTREQUEST, 0};
        TW_PASSTHRU passThru{};
        passThru.pCommand = command;
        // Only the first 4 bytes, the command word itself, are declared as the command.
        passThru.CommandBytes = 4;
        abortAnswer = Ds(DG_CONTROL, DAT_PASSTHRU, MSG_PASSTHRU, &passThru);
    };
    Page page;
    // The callback runs inside this call: the abort is accepted while the transfer is still under
    // way, and the transfer then returns the cancel.
    EXPECT_EQ(TransferByMemory(page, 64), TWRC_CANCEL);
    EXPECT_EQ(eventSeen, KD_DEVICEEVENT_SCANNING);
    EXPECT_EQ(abortAnswer, TWRC_SUCCESS);
    EXPECT_TRUE(sAlerts.empty()) << "an operator abort shows no alert";
    TW_PENDINGXFERS pending{};
    EXPECT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
}

TEST_F(ScanFlow, HostsAskingForEveryPageHearTransferReadyAgainAfterEndOfTransfer) {
    // The manager is closed and the host started again under another identity, which has to happen
    // before the source is opened.
    Dsm(DAT_PARENT, MSG_CLOSEDSM, nullptr);
    StartHost("Adobe", "Adobe");
    Ctl({"load", "gen:text:15", "gen:text:16"});
    OpenSource();
    ConfigureGreyBatch(false);
    ASSERT_EQ(Enable(), TWRC_SUCCESS);
    ASSERT_EQ(sHeard, std::vector<TW_INT16>{MSG_XFERREADY});
    Page first;
    ASSERT_EQ(TransferByMemory(first, 512), TWRC_XFERDONE);
    ASSERT_EQ(EndTransfer(first), TWRC_SUCCESS);
    EXPECT_EQ(first.pendingAfter, 0xFFFF);
    const auto readies = [] { return std::count(sHeard.begin(), sHeard.end(), TW_INT16(MSG_XFERREADY)); };
    // A count of 1 at this point shows that ending the transfer did not itself send the message.
    // The event loop then has to run, for up to 5 seconds, before the second one is heard.
    EXPECT_EQ(readies(), 1) << "the next transfer-ready comes later, from the host's run loop";
    const bool heard = kd::MainThread::runEventLoopUntil([&] { return readies() >= 2; }, 5.0);
    ASSERT_TRUE(heard);
    Page second;
    EXPECT_EQ(TransferByMemory(second, 512), TWRC_XFERDONE);
    EXPECT_EQ(EndTransfer(second), TWRC_SUCCESS);
    EXPECT_EQ(second.pendingAfter, 0);
}

TEST_F(ScanFlow, BlankSkippingKeepsThePendingCountOfTheKeptPages) {
    OpenSource();
    ConfigureGreyBatch(false);
    ASSERT_EQ(SetOneValue(CCAP_KDI_BLANKSKIP, TWTY_INT32, 1), TWRC_SUCCESS);
    // Blank sheets first, between and last: only the printed ones reach the host, every page
    // but the last announces more, and a batch whose remaining sheets are blank ends with 0.
    const struct {
        std::vector<std::string> sheets;
        size_t kept;
    } batches[] = {
        {{"gen:text:17", "gen:blank:18", "gen:text:19", "gen:blank:20"}, 2},
        {{"gen:blank:21", "gen:blank:22", "gen:text:23", "gen:blank:24", "gen:blank:25"}, 1},
    };
    for (const auto& batch : batches) {
        SCOPED_TRACE(batch.sheets.front());
        std::vector<std::string> load{"load"};
        load.insert(load.end(), batch.sheets.begin(), batch.sheets.end());
        Ctl(load);
        ASSERT_EQ(Enable(), TWRC_SUCCESS);
        const std::vector<Page> pages = ScanBatchByMemory(256);
        ASSERT_EQ(pages.size(), batch.kept);
        for (size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(i);
            // In the first batch sheet 17 must announce more although a blank sheet comes next,
            // and sheet 19 must give 0 although blank sheet 20 was loaded after it.
            EXPECT_EQ(pages[i].pendingAfter, i + 1 < pages.size() ? 0xFFFF : 0);
            // A kept page has print: some clearly dark pixels.
            const size_t dark = size_t(std::count_if(pages[i].bytes.begin(), pages[i].bytes.end(),
                                                     [](uint8_t v) { return v < 100; }));
            // More than one pixel in a thousand must be below 100: a page of 2,000,000 bytes needs
            // over 2000 such pixels.
            EXPECT_GT(dark, pages[i].bytes.size() / 1000);
        }
        EXPECT_TRUE(sAlerts.empty()) << sAlerts.front();
        TW_USERINTERFACE ui{};
        // The source has to be disabled before the next batch can be loaded and enabled, so a
        // failure ends the test.
        ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS) << "the batch ended";
    }
}

TEST_F(ScanFlow, QuarterTurnSwapsTheSidesAndFoldingDoublesTheWidth) {
    OpenSource();
    ConfigureGreyBatch(false);
    // One page's information per setting; the page is dropped and the source disabled so
    // that the next setting can be made.
    int sheet = 11;
    // A cap of 0 takes a page with the settings as they are. Otherwise the setting is made before
    // enabling and put back after disabling, so each call starts from the same state.
    auto infoWith = [&](TW_UINT16 cap, TW_UINT32 value) {
        TW_IMAGEINFO info{};
        Ctl({"load", "gen:text:" + std::to_string(sheet++)});
        if (cap != 0) {
            EXPECT_EQ(SetOneValue(cap, TWTY_INT32, value), TWRC_SUCCESS);
        }
        EXPECT_EQ(Enable(), TWRC_SUCCESS);
        EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS) << Status();
        TW_PENDINGXFERS pending{};
        Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
        TW_UINT16 rc = TWRC_FAILURE;
        // Disabling may not succeed at once after the reset, so it is tried up to 20 times, 50 ms
        // apart, for about a second in all.
        for (int i = 0; i < 20 && rc != TWRC_SUCCESS; ++i) {
            TW_USERINTERFACE ui{};
            rc = Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
            if (rc != TWRC_SUCCESS) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(rc, TWRC_SUCCESS);
        if (cap != 0) {
            // The orientation goes back to 1 and the folding to 0.
            EXPECT_EQ(SetOneValue(cap, TWTY_INT32, cap == CCAP_KDI_DATAORIENTATION ? 1 : 0), TWRC_SUCCESS);
        }
        return info;
    };
    const TW_IMAGEINFO plain = infoWith(0, 0);
    ASSERT_GT(plain.ImageWidth, 0);
    // The sides must differ, or a page that was not turned would pass the swap check below.
    ASSERT_NE(plain.ImageWidth, plain.ImageLength);
    const TW_IMAGEINFO turned = infoWith(CCAP_KDI_DATAORIENTATION, 2);
    EXPECT_EQ(turned.ImageWidth, plain.ImageLength);
    EXPECT_EQ(turned.ImageLength, plain.ImageWidth);
    const TW_IMAGEINFO folded = infoWith(CCAP_KDI_FOLDLARGESIZE, 1);
    // The orientation has been put back by now, so the folded page is compared with the plain one:
    // twice as wide and just as long.
    EXPECT_EQ(folded.ImageWidth, 2 * plain.ImageWidth);
    EXPECT_EQ(folded.ImageLength, plain.ImageLength);
}
