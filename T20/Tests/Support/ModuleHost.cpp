/*
 * Plays a TWAIN application that loads the staged data source through the Data Source Manager,
 * while a scanner daemon runs as a separate process. SetUp starts the daemon and opens the
 * manager; OpenSource has to follow before requests go through Ds, which addresses the source
 * identity. A page then takes Enable, ReceiveByMemory and EndTransfer, and TearDown unwinds
 * source, manager and daemon in that order. Callback messages and alert texts land in globals,
 * because they arrive through plain functions that have no fixture. The window helpers find
 * controls by their tag property and click them with Qt mouse events.
 */
#include "ModuleHost.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <climits>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Foundation/PropertyList.h"
#include "Foundation/UserDefaults.h"
#include "KdTestEnv.h"
#include "KdTestProcess.h"
#include "TWAIN/MemoryHandles.h"
#include "kd/TwainUtil.h"

namespace modulehost {

std::vector<TW_INT16> sHeard;
std::vector<std::string> sAlerts;
std::function<void(TW_INT16)> sOnCallback;

namespace {

const std::string kTwainFolder = std::string(KD_STAGE_DIR) + "/lib/twain";

TW_UINT16 Callback(pTW_IDENTITY, pTW_IDENTITY, TW_UINT32, TW_UINT16, TW_UINT16 msg, TW_MEMREF) {
    // Recorded before the hook runs, so the hook finds the current message at the end of sHeard.
    sHeard.push_back(static_cast<TW_INT16>(msg));
    if (sOnCallback) sOnCallback(static_cast<TW_INT16>(msg));
    return TWRC_SUCCESS;
}

}  // namespace

std::string ModuleHost::Socket() {
    // XDG_RUNTIME_DIR must be set, as a std::string cannot be built from a null pointer.
    return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/kesto-virtual-scanner/scanner.sock";
}

QString ModuleHost::PreferencesPath() {
    return kd::UserDefaults::pathForIdentifier(QStringLiteral("com.kestoElectronics.t20"));
}

TW_IDENTITY HostIdentity(const char* manufacturer, const char* product, const char* family) {
    TW_IDENTITY identity{};
    identity.ProtocolMajor = 1;
    identity.ProtocolMinor = 9;
    identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
    kd::twain::setPString(identity.Manufacturer, manufacturer);
    kd::twain::setPString(identity.ProductFamily, family);
    kd::twain::setPString(identity.ProductName, product);
    return identity;
}

pid_t StartScannerDaemon() {
    // A socket file left from an earlier run is removed first: the wait below only tests that the
    // path exists, and an old file would end it at once.
    const std::string socket = ModuleHost::Socket();
    ::unlink(socket.c_str());
    const pid_t daemon = kdtest::spawn({KD_VIRTUAL_SCANNER_PATH, "serve"});
    struct stat st {};
    // 200 rounds of 50 ms. When they run out the process id is returned all the same, so a daemon
    // that did not come up shows only in later steps.
    for (int i = 0; i < 200 && ::stat(socket.c_str(), &st) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return daemon;
}

void StopScannerDaemon(pid_t daemon) { kdtest::reap(daemon, SIGTERM); }

double Page::Mean(int x0, int y0, int x1, int y1) const {
    double sum = 0;
    long count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Takes one byte per pixel and checks no bounds, so the rectangle must lie inside the
            // page; an empty one gives 0 instead of a division by zero.
            sum += bytes[size_t(y) * bytesPerRow + size_t(x)];
            ++count;
        }
    return count > 0 ? sum / double(count) : 0;
}

void ModuleHost::SetUp() {
    daemon = StartScannerDaemon();
    KdDSMSetDataSourceFolder(kTwainFolder.c_str());
    StartHost("Kesto Electronics", hostProduct);
}

void ModuleHost::StartHost(const char* manufacturer, const char* product) {
    // Set before the first request, since Dsm passes app as the caller on each call.
    app = HostIdentity(manufacturer, product, "Tests");
    ASSERT_EQ(Dsm(DAT_PARENT, MSG_OPENDSM, nullptr), TWRC_SUCCESS);
    TW_CALLBACK callback{};
    callback.CallBackProc = reinterpret_cast<TW_MEMREF>(&Callback);
    ASSERT_EQ(Dsm(DAT_CALLBACK, MSG_REGISTER_CALLBACK, &callback), TWRC_SUCCESS);
    sHeard.clear();
    sAlerts.clear();
}

void ModuleHost::TearDown() {
    // Cleared before the source closes, because a message sent during closing would otherwise run
    // a hook that may refer to locals of the finished test.
    sOnCallback = nullptr;
    if (open) CloseSource();
    Dsm(DAT_PARENT, MSG_CLOSEDSM, nullptr);
    StopScannerDaemon(daemon);
}

void ModuleHost::Ctl(const std::vector<std::string>& words) {
    std::vector<std::string> args{KD_VIRTUAL_SCANNER_PATH, "ctl"};
    args.insert(args.end(), words.begin(), words.end());
    // The tool ends by itself, so reap gets signal 0 and not a terminating one.
    kdtest::reap(kdtest::spawn(args), 0);
}

std::string ModuleHost::ScannerStatus() {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    // The child turns its standard output into the pipe and becomes the control tool; _exit keeps
    // a failed exec from running on as a second test process. The parent closes its own write end,
    // without which the read loop would never see the end of the output.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl(KD_VIRTUAL_SCANNER_PATH, KD_VIRTUAL_SCANNER_PATH, "ctl", "status", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[512];
    // Reads to the end before waiting for the child: a child blocked on a full pipe would never
    // exit.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    ::close(fds[0]);
    int status = 0;
    // After a failed fork pid is -1, and waitpid with -1 would wait for any child, the daemon
    // included.
    if (pid > 0) ::waitpid(pid, &status, 0);
    return out;
}

std::string ModuleHost::BlockSheet(const char* name, int width, int height, int x0, int y0, int x1, int y1) {
    const std::string path = kdtest::privateHome() + "/" + name;
    // Paper is 240 and the block 10, so neither sits at the end of the grey range. The block
    // covers columns x0 to x1 - 1 and rows y0 to y1 - 1 and must lie inside the sheet.
    std::vector<unsigned char> pixels(size_t(width) * size_t(height), 240);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) pixels[size_t(y) * size_t(width) + size_t(x)] = 10;
    std::ofstream out(path, std::ios::binary);
    // Header of a binary greyscale PNM file: one byte per pixel follows, row by row without
    // padding.
    out << "P5\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
    return out ? path : std::string();
}

void ModuleHost::WritePreferences(const QVariantMap& preferences) {
    ASSERT_TRUE(kd::PropertyList::writeDictionary(PreferencesPath(), preferences));
}

QVariantMap ModuleHost::ReadPreferences() {
    // No readable dictionary gives an empty map, which the caller cannot tell from stored but
    // empty preferences.
    return kd::PropertyList::readDictionary(PreferencesPath()).value_or(QVariantMap());
}

TW_UINT16 ModuleHost::Dsm(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    // The null destination addresses the manager itself; Ds names the source instead, so that the
    // manager passes the request on.
    return DSM_Entry(&app, nullptr, DG_CONTROL, dat, msg, data);
}

TW_UINT16 ModuleHost::Ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    return DSM_Entry(&app, &source, dg, dat, msg, data);
}

TW_UINT16 ModuleHost::Status() {
    TW_STATUS status{};
    Ds(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    return status.ConditionCode;
}

void ModuleHost::OpenSource() {
    // Starts from a blank identity so that nothing from an earlier opening remains, and the
    // product name alone selects the source.
    source = TW_IDENTITY{};
    kd::twain::setPString(source.ProductName, "Kesto T-20 TWAIN");
    ASSERT_EQ(Dsm(DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS) << KdDSMLastLoadError();
    // Reached only when the assertion held, so TearDown does not close a source that failed to
    // open.
    open = true;
}

void ModuleHost::CloseSource() {
    // Steps back through the TWAIN states in order: pending transfers go first, then the source is
    // disabled, then closed. The results are ignored, because a step may be out of sequence when
    // nothing is pending or enabled.
    TW_PENDINGXFERS pending{};
    Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    Disable();
    Dsm(DAT_IDENTITY, MSG_CLOSEDS, &source);
    open = false;
}

TW_UINT16 ModuleHost::SetOneValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item) {
    TW_CAPABILITY capability{};
    capability.Cap = cap;
    capability.ConType = TWON_ONEVALUE;
    capability.hContainer = KdNewHandleClear(sizeof(TW_ONEVALUE));
    // The handle points to a pointer to the block, hence the dereference. Item takes the 32 bits
    // as given, so the caller encodes the value to suit itemType.
    auto* one = reinterpret_cast<TW_ONEVALUE*>(*capability.hContainer);
    one->ItemType = itemType;
    one->Item = item;
    const TW_UINT16 rc = Ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
    KdDisposeHandle(capability.hContainer);
    return rc;
}

TW_UINT16 ModuleHost::SetResolution(float dpi) {
    // TW_FIX32 holds a whole part and 65536ths: 300.5 is 300 and 32768. Both halves travel in the
    // single 32-bit Item.
    const TW_UINT32 res = kd::twain::fix32ToWord(kd::twain::floatToFix32(dpi));
    const TW_UINT16 rc = SetOneValue(ICAP_XRESOLUTION, TWTY_FIX32, res);
    // Y is not tried when X is refused; when only Y is refused, the new X stays set.
    return rc != TWRC_SUCCESS ? rc : SetOneValue(ICAP_YRESOLUTION, TWTY_FIX32, res);
}

TW_UINT16 ModuleHost::PassThru(uint32_t code, void* data, uint32_t dataBytes, uint32_t* transferred) {
    uint32_t command = code;
    TW_PASSTHRU passThru{};
    passThru.pCommand = &command;
    passThru.CommandBytes = sizeof command;
    passThru.pData = data;
    passThru.DataBytes = dataBytes;
    // Preset to a value other than 0, so a count of 0 seen afterwards was written during the call.
    passThru.DataBytesXfered = 0xFFFF;
    const TW_UINT16 rc = Ds(DG_CONTROL, DAT_PASSTHRU, MSG_PASSTHRU, &passThru);
    if (transferred != nullptr) *transferred = passThru.DataBytesXfered;
    return rc;
}

int32_t ModuleHost::CurrentInt(TW_UINT16 cap) {
    TW_CAPABILITY capability{};
    capability.Cap = cap;
    capability.ConType = TWON_ONEVALUE;
    if (Ds(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &capability) != TWRC_SUCCESS || capability.hContainer == nullptr)
        return INT32_MIN;
    const auto* one = reinterpret_cast<const TW_ONEVALUE*>(*capability.hContainer);
    // Item is an unsigned 32-bit field, so narrow signed types need their sign restored:
    // 0x0000FFFF as TWTY_INT16 becomes -1 instead of 65535.
    int32_t value = int32_t(one->Item);
    if (one->ItemType == TWTY_INT16) value = int16_t(one->Item);
    if (one->ItemType == TWTY_INT8) value = int8_t(one->Item);
    // On a get the source allocates the container and the application frees it.
    KdDisposeHandle(capability.hContainer);
    return value;
}

TW_UINT16 ModuleHost::Enable(bool showUI) {
    TW_USERINTERFACE ui{};
    ui.ShowUI = showUI ? 1 : 0;
    const TW_UINT16 rc = Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    enabled = rc == TWRC_SUCCESS;
    return rc;
}

TW_UINT16 ModuleHost::Disable() {
    TW_USERINTERFACE ui{};
    return Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
}

TW_UINT16 ModuleHost::ReceiveByMemory(Page& page, uint32_t stripRows, bool checkStrips) {
    // The size is needed before the buffer can be laid out. Strips are appended to page.bytes, so
    // pass a fresh Page.
    if (const TW_UINT16 rc = Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &page.info); rc != TWRC_SUCCESS) return rc;
    if (checkStrips) {
        TW_SETUPMEMXFER setup{};
        EXPECT_EQ(Ds(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
    }
    // One-bit rows round up to whole bytes: 2550 pixels take 319. Other rows count one byte per
    // sample, so 2550 pixels of three samples take 7650.
    const uint32_t bytesPerRow = page.info.BitsPerPixel == 1
                                     ? (uint32_t(page.info.ImageWidth) + 7) / 8
                                     : uint32_t(page.info.ImageWidth) * uint32_t(page.info.SamplesPerPixel);
    page.bytesPerRow = bytesPerRow;
    std::vector<uint8_t> buffer(size_t(bytesPerRow) * stripRows);
    // The bound ends the loop with TWRC_FAILURE if the source keeps delivering strips without
    // reporting the last.
    for (int guard = 0; guard < 100000; ++guard) {
        TW_IMAGEMEMXFER xfer{};
        // Tells the source that the application owns the memory and that TheMem is a plain
        // pointer, not a handle. The structure is rebuilt for each strip because the source writes
        // its results into it.
        xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        xfer.Memory.Length = uint32_t(buffer.size());
        xfer.Memory.TheMem = buffer.data();
        const TW_UINT16 rc = Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
        if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) return rc;
        if (checkStrips) {
            // Compared before the strip is appended, so it equals the rows received so far: 128
            // for the third strip of 64 rows.
            EXPECT_EQ(xfer.YOffset, page.bytes.size() / bytesPerRow);
            EXPECT_EQ(xfer.BytesWritten, xfer.Rows * xfer.BytesPerRow);
            page.bytesPerRow = xfer.BytesPerRow;
        }
        // Only the bytes written are kept, as the last strip may be short: 600 rows in strips of
        // 64 end with one of 24. TWRC_XFERDONE comes with that last strip, so it is tested after
        // the data is stored.
        page.bytes.insert(page.bytes.end(), buffer.begin(), buffer.begin() + xfer.BytesWritten);
        ++page.strips;
        if (rc == TWRC_XFERDONE) return rc;
    }
    return TWRC_FAILURE;
}

TW_UINT16 ModuleHost::EndTransfer(Page& page) {
    TW_PENDINGXFERS pending{};
    const TW_UINT16 rc = Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
    page.pendingAfter = pending.Count;
    return rc;
}

TW_UINT16 ModuleHost::TransferPage(Page& page) {
    const TW_UINT16 rc = ReceiveByMemory(page, 64, false);
    // A failed transfer returns without MSG_ENDXFER, leaving the caller to end or reset it.
    if (rc != TWRC_XFERDONE) return rc;
    const TW_UINT16 end = EndTransfer(page);
    // Success is reported as TWRC_XFERDONE, not TWRC_SUCCESS, so callers compare with the same
    // code as for ReceiveByMemory.
    return end == TWRC_SUCCESS ? TWRC_XFERDONE : end;
}

QWidget* ModuleHost::SettingsWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("mWindow") && widget->isVisible()) return widget;
    return nullptr;
}

QWidget* ModuleHost::Control(QWidget* window, int tag) {
    // Accepts null so that the result of SettingsWindow can be passed straight in.
    if (window == nullptr) return nullptr;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        const QVariant value = child->property("tag");
        // A widget without the property would convert to 0 and pass for tag 0, hence isValid.
        // Visibility is judged relative to the window, which skips controls on hidden pages even
        // if they carry the same tag.
        if (value.isValid() && value.toInt() == tag && child->isVisibleTo(window)) return child;
    }
    return nullptr;
}

void ModuleHost::Click(QWidget* window, int tag) {
    // The cast gives null for a missing control and also for one that is not a button, so the
    // first assertion covers both. A disabled button would swallow the click silently, so that is
    // asserted too.
    auto* button = qobject_cast<QAbstractButton*>(Control(window, tag));
    ASSERT_NE(button, nullptr) << "no button " << tag;
    ASSERT_TRUE(button->isEnabled()) << "button " << tag << " is disabled";
    QTest::mouseClick(button, Qt::LeftButton, {}, ClickPoint(button));
}

QPoint ModuleHost::ClickPoint(QAbstractButton* button) {
    // A check box or radio button answers on its box and title, not on the rest of its frame.
    if (qobject_cast<QCheckBox*>(button) != nullptr || qobject_cast<QRadioButton*>(button) != nullptr)
        return QPoint(6, button->height() / 2);
    return button->rect().center();
}

QImage ModuleHost::RenderedPreview(QWidget* window) {
    if (window == nullptr) return QImage();
    auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("mPreviewFrame"));
    if (scroll == nullptr || !scroll->isVisibleTo(window) || scroll->widget() == nullptr) return QImage();
    // Grabs the content widget and not the scroll area, so parts scrolled out of view are in the
    // image too.
    return scroll->widget()->grab().toImage();
}

}  // namespace modulehost

// The maker's host shows the data source's alerts itself; this one notes the message and
// answers OK.
extern "C" __attribute__((visibility("default"))) int32_t KdAlert_runModal(const void* request) {
    // Declares only the leading fields that are read here; their order and types must match what
    // the sender fills in.
    struct Request {
        uint32_t size;
        const char* messageText;
    };
    // The text is copied into a string, so the request need not outlive the call; messageText must
    // not be null.
    modulehost::sAlerts.emplace_back(static_cast<const Request*>(request)->messageText);
    return 1;
}
