// A host scans through the Data Source Manager with the staged data source module and the
// virtual scanner daemon of this test's private runtime folder: batches by memory transfer
// in strips, the same pages by native and by file transfer, the end of a batch with a
// double feed, the transfer-ready re-post for hosts that ask for every page, and the
// panel's abort during an idle tick.
#include <gtest/gtest.h>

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
#include "TWAIN/DataSourceManager.h"
#include "TWAIN/MemoryHandles.h"
#include "kd/TwainCustom.h"
#include "kd/TwainUtil.h"

namespace {

const std::string kTwainFolder = std::string(KD_STAGE_DIR) + "/lib/twain";

pid_t Spawn(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) ::dup2(devnull, STDOUT_FILENO);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

void Reap(pid_t pid, int signal) {
    if (pid <= 0) return;
    if (signal != 0) ::kill(pid, signal);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

void Ctl(const std::vector<std::string>& words) {
    std::vector<std::string> args{KD_VIRTUAL_SCANNER_PATH, "ctl"};
    args.insert(args.end(), words.begin(), words.end());
    Reap(Spawn(args), 0);
}

// What the host heard.
std::vector<TW_INT16> sHeard;
std::vector<std::string> sAlerts;
std::function<void(TW_INT16)> sOnCallback;

TW_UINT16 Callback(pTW_IDENTITY, pTW_IDENTITY, TW_UINT32, TW_UINT16, TW_UINT16 msg, TW_MEMREF) {
    sHeard.push_back(static_cast<TW_INT16>(msg));
    if (sOnCallback) sOnCallback(static_cast<TW_INT16>(msg));
    return TWRC_SUCCESS;
}

struct Page {
    TW_IMAGEINFO info{};
    std::vector<uint8_t> bytes;
    int strips = 0;
    TW_UINT16 pendingAfter = 0;
    uint32_t bytesPerRow = 0;
};

}  // namespace

// The maker's host shows the data source's alerts itself; this one notes the message and
// answers OK.
extern "C" __attribute__((visibility("default"))) int32_t KdAlert_runModal(const void* request) {
    struct Request {
        uint32_t size;
        const char* messageText;
    };
    sAlerts.emplace_back(static_cast<const Request*>(request)->messageText);
    return 1;
}

namespace {

class ScanFlow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        daemon = Spawn({KD_VIRTUAL_SCANNER_PATH, "serve"});
        const std::string socket = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/kesto-virtual-scanner/scanner.sock";
        struct stat st {};
        for (int i = 0; i < 100 && ::stat(socket.c_str(), &st) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        KdDSMSetDataSourceFolder(kTwainFolder.c_str());
    }
    static void TearDownTestSuite() { Reap(daemon, SIGTERM); }

    void SetUp() override { StartHost("Kesto Electronics", "Test Host"); }
    void TearDown() override {
        sOnCallback = nullptr;
        if (open) {
            TW_PENDINGXFERS pending{};
            Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
            TW_USERINTERFACE ui{};
            Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
            Dsm(DAT_IDENTITY, MSG_CLOSEDS, &source);
        }
        Dsm(DAT_PARENT, MSG_CLOSEDSM, nullptr);
        Ctl({"fault", "clear"});
    }

    void StartHost(const char* manufacturer, const char* product) {
        app = TW_IDENTITY{};
        app.ProtocolMajor = 1;
        app.ProtocolMinor = 9;
        app.SupportedGroups = DG_CONTROL | DG_IMAGE;
        kd::twain::setPString(app.Manufacturer, manufacturer);
        kd::twain::setPString(app.ProductFamily, "Tests");
        kd::twain::setPString(app.ProductName, product);
        ASSERT_EQ(Dsm(DAT_PARENT, MSG_OPENDSM, nullptr), TWRC_SUCCESS);
        TW_CALLBACK callback{};
        callback.CallBackProc = reinterpret_cast<TW_MEMREF>(&Callback);
        ASSERT_EQ(Dsm(DAT_CALLBACK, MSG_REGISTER_CALLBACK, &callback), TWRC_SUCCESS);
        sHeard.clear();
        sAlerts.clear();
    }

    TW_UINT16 Dsm(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
        return DSM_Entry(&app, nullptr, DG_CONTROL, dat, msg, data);
    }
    TW_UINT16 Ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
        return DSM_Entry(&app, &source, dg, dat, msg, data);
    }
    TW_UINT16 Status() {
        TW_STATUS status{};
        Ds(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        return status.ConditionCode;
    }

    void OpenSource() {
        source = TW_IDENTITY{};
        kd::twain::setPString(source.ProductName, "Kesto T-20 TWAIN");
        ASSERT_EQ(Dsm(DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS) << KdDSMLastLoadError();
        open = true;
    }

    TW_UINT16 SetOneValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item) {
        TW_CAPABILITY capability{};
        capability.Cap = cap;
        capability.ConType = TWON_ONEVALUE;
        capability.hContainer = KdNewHandleClear(sizeof(TW_ONEVALUE));
        auto* one = reinterpret_cast<TW_ONEVALUE*>(*capability.hContainer);
        one->ItemType = itemType;
        one->Item = item;
        const TW_UINT16 rc = Ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
        KdDisposeHandle(capability.hContainer);
        return rc;
    }

    // Grey at 150 dpi with an open page count keeps the pages small and the batch running.
    void ConfigureGreyBatch(bool duplex) {
        ASSERT_EQ(SetOneValue(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY), TWRC_SUCCESS);
        const TW_UINT32 res = kd::twain::fix32ToWord(kd::twain::floatToFix32(150.0f));
        ASSERT_EQ(SetOneValue(ICAP_XRESOLUTION, TWTY_FIX32, res), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(ICAP_YRESOLUTION, TWTY_FIX32, res), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, TWTY_INT16, TW_UINT32(0xFFFF)), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CAP_AUTOFEED, TWTY_BOOL, 1), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CAP_DUPLEXENABLED, TWTY_BOOL, duplex ? 1 : 0), TWRC_SUCCESS);
    }

    TW_UINT16 Enable() {
        TW_USERINTERFACE ui{};
        ui.ShowUI = 0;
        return Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    }

    // One page by memory transfer in strips of `stripRows` lines.
    TW_UINT16 TransferByMemory(Page& page, uint32_t stripRows) {
        if (Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &page.info) != TWRC_SUCCESS) return TWRC_FAILURE;
        TW_SETUPMEMXFER setup{};
        EXPECT_EQ(Ds(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
        const uint32_t bytesPerRow = page.info.BitsPerPixel == 1 ? (uint32_t(page.info.ImageWidth) + 7) / 8
                                                                 : uint32_t(page.info.ImageWidth) * page.info.SamplesPerPixel;
        std::vector<uint8_t> buffer(size_t(bytesPerRow) * stripRows);
        for (int guard = 0; guard < 10000; ++guard) {
            TW_IMAGEMEMXFER xfer{};
            xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
            xfer.Memory.Length = uint32_t(buffer.size());
            xfer.Memory.TheMem = buffer.data();
            const TW_UINT16 rc = Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
            if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) return rc;
            EXPECT_EQ(xfer.YOffset, page.bytes.size() / bytesPerRow);
            EXPECT_EQ(xfer.BytesWritten, xfer.Rows * xfer.BytesPerRow);
            page.bytesPerRow = xfer.BytesPerRow;
            page.bytes.insert(page.bytes.end(), buffer.begin(), buffer.begin() + xfer.BytesWritten);
            ++page.strips;
            if (rc == TWRC_XFERDONE) return rc;
        }
        return TWRC_FAILURE;
    }

    TW_UINT16 EndTransfer(Page& page) {
        TW_PENDINGXFERS pending{};
        const TW_UINT16 rc = Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
        page.pendingAfter = pending.Count;
        return rc;
    }

    // Every page of the batch by memory transfer.
    std::vector<Page> ScanBatchByMemory(uint32_t stripRows) {
        std::vector<Page> pages;
        for (int i = 0; i < 20; ++i) {
            Page page;
            const TW_UINT16 rc = TransferByMemory(page, stripRows);
            EXPECT_EQ(rc, TWRC_XFERDONE) << "page " << i << " condition " << Status();
            if (rc != TWRC_XFERDONE) break;
            EXPECT_EQ(EndTransfer(page), TWRC_SUCCESS);
            pages.push_back(std::move(page));
            if (pages.back().pendingAfter == 0) break;
        }
        return pages;
    }

    static pid_t daemon;
    TW_IDENTITY app{};
    TW_IDENTITY source{};
    bool open = false;
};

pid_t ScanFlow::daemon = -1;

double Mean(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += bytes[i];
    return to > from ? sum / double(to - from) : 0;
}

}  // namespace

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
        EXPECT_EQ(p.bytesPerRow, uint32_t(p.info.ImageWidth));
        EXPECT_EQ(p.bytes.size(), size_t(p.info.ImageWidth) * size_t(p.info.ImageLength));
        EXPECT_EQ(p.strips, (p.info.ImageLength + 99) / 100);
        // Paper in the middle of the page: mostly light.
        const size_t mid = p.bytes.size() / 2;
        EXPECT_GT(Mean(p.bytes, mid, mid + p.info.ImageWidth), 128.0);
        EXPECT_EQ(p.pendingAfter, i + 1 < pages.size() ? 0xFFFF : 0);
    }
    EXPECT_TRUE(sAlerts.empty()) << sAlerts.front();
    TW_USERINTERFACE ui{};
    EXPECT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS)
        << "the batch ended in the enabled state";
}
