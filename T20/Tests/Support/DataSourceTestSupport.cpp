/*
 * Runs the data source inside the test process, with scripted replacements for its driver,
 * settings window, alerts and callbacks. SetUp resets the shared script and counters, then
 * installs the replacements through the registration hooks, and TearDown closes an open source
 * before it takes them out again. Each request helper fills one TWAIN structure and hands it to
 * DS_Entry through Call, with host as the calling application. A test sets answers in Script() or
 * ScriptedUI before a request, and reads the counters and logs afterwards.
 */
#include "DataSourceTestSupport.h"

#include <algorithm>
#include <cstring>

#include "Core/ZQDriverFactory.h"
#include "ScriptedDriver.h"
#include "VirtualUsbTransport.h"
#include "kd/TwainUtil.h"

int ScriptedUI::instances = 0;
int ScriptedUI::shown = 0;
int ScriptedUI::rollerAlerts = 0;
int ScriptedUI::padAlerts = 0;
bool ScriptedUI::setupFails = false;
int ScriptedUI::continueAnswer = 0;
int ScriptedUI::panelStatus = 0;
int ScriptedUI::sessions = 0;
std::function<void(int)> ScriptedUI::onIdleScanPanel;
bool ScriptedUI::lastSetupScanning = false;
std::vector<std::string> ScriptedUI::log;

// Built on first use and returned by reference, so the test and the drivers made by the factory
// work on one object. SetUp assigns a new value into it instead of replacing it, which keeps
// references valid.
FakeDriverScript& Script() {
    static FakeDriverScript script;
    return script;
}

namespace {

// The scripted scanner that also counts sessions and aborts, fails to open on the script's
// openError and records the maintenance calls.
class FakeDriver : public ScriptedDriver {
public:
    uint32_t OpenSession() override {
        ++Script().opens;
        // The attempt is counted even when it fails: with openError 5, opens rises by one, state
        // stays 0 and 5 is returned.
        state = Script().openError == 0 ? 1 : 0;
        return Script().openError;
    }
    uint32_t CloseSession() override {
        ++Script().closes;
        state = 0;
        return 0;
    }
    uint32_t AbortScan() override {
        ++Script().aborts;
        return 0;
    }
    uint32_t ClearRollerCounter(uint8_t pad) override {
        // to_string promotes the byte to int, so a pad of 1 is logged as "clear 1" and not as a
        // raw character.
        Script().calls.push_back("clear " + std::to_string(pad));
        return Script().maintenanceError;
    }
    uint32_t SetScanCounter(const uint32_t* counts) override {
        // Reads three elements, so the caller's array must hold at least that many; {1, 2, 3} is
        // logged as "counter 1 2 3".
        Script().calls.push_back("counter " + std::to_string(counts[0]) + " " + std::to_string(counts[1]) + " " +
                                 std::to_string(counts[2]));
        return Script().maintenanceError;
    }
    uint32_t SetSerialNumber(const char* serial) override {
        // Takes exactly 16 bytes without looking for a terminator, so zero bytes inside the serial
        // stay in the logged text.
        Script().calls.push_back("serial " + std::string(serial, 16));
        return Script().maintenanceError;
    }
    uint32_t SetMaxScanLength(uint32_t length) override {
        Script().calls.push_back("maxlength " + std::to_string(length));
        return Script().maintenanceError;
    }
};

std::unique_ptr<IZQDriver> MakeFakeDriver(const SScannerDesc&) { return std::make_unique<FakeDriver>(); }
std::unique_ptr<IZQUIController> MakeScriptedUI() { return std::make_unique<ScriptedUI>(); }

}  // namespace

TW_IDENTITY HostIdentity(const char* manufacturer, const char* product, bool cString) {
    TW_IDENTITY id{};
    id.Id = 77;
    id.ProtocolMajor = 1;
    id.ProtocolMinor = 9;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    if (cString) {
        // Copies the bare characters, at most the size of the field. The identity was zeroed, so a
        // shorter name ends in a zero byte; one that fills the field has no terminator.
        std::memcpy(id.Manufacturer, manufacturer, std::min(std::strlen(manufacturer), sizeof id.Manufacturer));
    } else {
        kd::twain::setPString(id.Manufacturer, manufacturer);
    }
    kd::twain::setPString(id.ProductFamily, "Tests");
    kd::twain::setPString(id.ProductName, product);
    return id;
}

TW_IDENTITY MakerHost() { return HostIdentity("Kesto Electronics", "Pellora"); }
TW_IDENTITY OtherHost() { return HostIdentity("Someone Else", "Viewer"); }

void DataSourceTest::SetUp() {
    Script() = FakeDriverScript{};
    ScriptedUI::instances = ScriptedUI::shown = ScriptedUI::rollerAlerts = ScriptedUI::padAlerts = 0;
    ScriptedUI::setupFails = false;
    ScriptedUI::continueAnswer = 0;
    ScriptedUI::panelStatus = 0;
    ScriptedUI::sessions = 0;
    ScriptedUI::log.clear();
    ScriptedUI::onIdleScanPanel = nullptr;
    device = std::make_shared<VirtualScanner::VirtualDevice>();
    // The transport shares the fixture's device, so what a test does to device is what the data
    // source meets on the USB list.
    kd::usb::SetTransport(std::make_shared<VirtualScanner::VirtualUsbTransport>(device));
    SetZQDriverFactory(&MakeFakeDriver);
    RegisterZQUIControllerClass(kZQUIControllerClassName, &MakeScriptedUI);
    CAlertPresenter::SetOverride(&alerts);
    // The message is recorded before onCallback runs, and callbackAnswer is read after it, so the
    // hook can still change the answer to that same message. The lambda holds this, so the route
    // must be gone before the fixture is destroyed.
    CDataSource::SetCallbackRoute([this](TW_IDENTITY*, TW_CALLBACK* callback) {
        heard.push_back(callback->Message);
        if (onCallback) onCallback(callback->Message);
        return callbackAnswer;
    });
    host = MakerHost();
    sourceIdentity.Id = 5;
}

void DataSourceTest::TearDown() {
    // Dropped before closing, because the function may refer to locals of a test body that has
    // already ended.
    ScriptedUI::onIdleScanPanel = nullptr;
    if (CDataSource::ExistingDataSource() != nullptr) Close();
    CDataSource::SetCallbackRoute(nullptr);
    CAlertPresenter::SetOverride(nullptr);
    RegisterZQUIControllerClass(kZQUIControllerClassName, nullptr);
    SetZQDriverFactory(nullptr);
    kd::usb::SetTransport(nullptr);
}

TW_UINT16 DataSourceTest::SetOneValue(TW_UINT16 capId, TW_INT32 value, TW_UINT16 type) {
    TW_HANDLE handle = KdNewHandleClear(sizeof(TW_ONEVALUE));
    char* bytes = KdHLock(handle);
    // Copying by offset needs no aligned struct pointer. All four bytes of the value are stored
    // whatever the type: -1 sent as a 16-bit item still fills Item with ones.
    std::memcpy(bytes + offsetof(TW_ONEVALUE, ItemType), &type, sizeof type);
    std::memcpy(bytes + offsetof(TW_ONEVALUE, Item), &value, sizeof value);
    KdHUnlock(handle);
    TW_CAPABILITY cap{capId, TWON_ONEVALUE, handle};
    const TW_UINT16 rc = Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    // The caller owns the container, so it is freed whether or not the set succeeded.
    KdDisposeHandle(handle);
    return rc;
}

TW_UINT16 DataSourceTest::Status() {
    TW_STATUS status{};
    // EXPECT_EQ does not stop the test; if the request leaves the structure untouched, the result
    // is condition code 0.
    EXPECT_EQ(Call(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
    return status.ConditionCode;
}

TW_UINT16 DataSourceTest::Open() { return Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &sourceIdentity); }

TW_UINT16 DataSourceTest::Enable(bool showUI) {
    TW_USERINTERFACE ui{};
    ui.ShowUI = showUI ? 1 : 0;
    return Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
}

TW_UINT16 DataSourceTest::Disable() {
    TW_USERINTERFACE ui{};
    return Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
}

TW_UINT16 DataSourceTest::Close() { return Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &sourceIdentity); }

TW_UINT16 DataSourceTest::PassThru(uint32_t code, void* data, uint32_t dataBytes, uint32_t commandBytes) {
    // Two words back the command, so commandBytes may go up to 8 without reading past the array;
    // the default of 4 covers the code alone.
    uint32_t command[2] = {code, 0};
    TW_PASSTHRU passThru{};
    passThru.pCommand = command;
    passThru.CommandBytes = commandBytes;
    passThru.pData = data;
    passThru.DataBytes = dataBytes;
    return Call(DG_CONTROL, DAT_PASSTHRU, MSG_PASSTHRU, &passThru);
}
