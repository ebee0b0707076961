// Custom pass-through commands and device events.
//
// A command whose data is missing or shorter than it needs answers success and does
// nothing: it writes no byte and reaches no driver, and DataBytesXfered reads 0, so a host
// can tell it from a query that answered. The maintenance writes (counter resets, scan
// counters, serial number, maximum scan length) are taken only from the maker's own
// application, as the abort is; other hosts get TWCC_DENIED.
#include <cstring>

#include "Core/CKestZQDS.h"
#include "Host/CClientApp.h"
#include "kd/ScannerErrors.h"
#include "kd/TwainCustom.h"

namespace {

// One row of the command table. A minimum of 0 means the command takes no data, so pData may be
// null; any other value is the number of bytes PassThru reads from or writes to pData.
struct SPassThruCommand {
    uint32_t code;
    uint32_t minimumDataBytes;
    bool makerHostOnly;
};

// PassThru copies without a size check of its own, so each minimum here must cover what its case
// moves: 4 bytes for one uint32_t, 16 for four counters or the serial number. Raise the minimum
// together with the copy.
constexpr SPassThruCommand kCommands[] = {
    {KD_PASSTHRU_ABORTREQUEST, 0, false},
    {KD_PASSTHRU_GETBUTTONSTATUS, 4, false},
    {KD_PASSTHRU_GETDEVICEINFO, 16, false},
    {KD_PASSTHRU_GETMAXLENGTH, 4, false},
    {KD_PASSTHRU_RESETPADCOUNTER, 0, true},
    {KD_PASSTHRU_RESETROLLERCOUNTER, 0, true},
    {KD_PASSTHRU_SETSCANCOUNTER, 16, true},
    {KD_PASSTHRU_SETSERIALNUMBER, 16, true},
    {KD_PASSTHRU_SETMAXLENGTH, 4, true},
};

// A linear search by code; null means the command is unknown, which PassThru answers with
// TWCC_BADPROTOCOL.
const SPassThruCommand* FindCommand(uint32_t code) {
    for (const SPassThruCommand& command : kCommands)
        if (command.code == code) return &command;
    return nullptr;
}

}  // namespace

// Reports the current device event without clearing it here, so a second call with no new event in
// between gives the same answer.
uint16_t CKestZQDS::GetDeviceEvent(TW_IDENTITY*, TW_DEVICEEVENT* event) {
    if (mState < kStateOpen || mState > kStateTransferring) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    if (event == nullptr) return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);
    std::memset(event, 0, sizeof *event);
    event->Event = mCurrentDeviceEvent;
    return TWRC_SUCCESS;
}

// Checks run from the cheapest to the driver call: state and command shape, known code,
// permission, data size, then the driver. A refusal before DataBytesXfered is reset leaves that
// field as the host set it.
uint16_t CKestZQDS::PassThru(TW_IDENTITY*, TW_PASSTHRU* passThru) {
    if (mState < kStateOpen || mState > kStateTransferring || passThru == nullptr || passThru->pCommand == nullptr ||
        passThru->CommandBytes != KD_PASSTHRU_COMMANDBYTES)
        return SetConditionCode(TWCC_BADPROTOCOL, TWRC_FAILURE);
    uint32_t code = 0;
    // Copied rather than read through a cast, because the host's command buffer need not be
    // aligned for a uint32_t.
    std::memcpy(&code, passThru->pCommand, sizeof code);
    const SPassThruCommand* command = FindCommand(code);
    if (command == nullptr) return SetConditionCode(TWCC_BADPROTOCOL, TWRC_FAILURE);
    if (command->makerHostOnly && !IsMakerHost()) return SetConditionCode(TWCC_DENIED, TWRC_FAILURE);
    passThru->DataBytesXfered = 0;
    if (command->minimumDataBytes > 0 &&
        (passThru->pData == nullptr || passThru->DataBytes < command->minimumDataBytes))
        return SetConditionCode(TWCC_SUCCESS, TWRC_SUCCESS);
    // An abort makes sense only while a scan is running; at other times the driver is not called.
    if (code == KD_PASSTHRU_ABORTREQUEST && mCurrentDeviceEvent != KD_DEVICEEVENT_SCANNING)
        return SetConditionCode(TWCC_SEQERROR, TWRC_CHECKSTATUS);
    if (!mDriver) return SetConditionCode(TWCC_CHECKDEVICEONLINE, TWRC_CHECKSTATUS);

    uint32_t err = kd::scanerr::None;
    void* data = passThru->pData;
    switch (code) {
        case KD_PASSTHRU_ABORTREQUEST: err = mDriver->AbortScan(); break;
        case KD_PASSTHRU_GETBUTTONSTATUS: {
            uint32_t keys = 0;
            uint32_t documents = 0;
            // Two status reads make one answer. If either fails, nothing is copied and
            // DataBytesXfered stays 0, so the host never gets half a status.
            err = mDriver->GetStatus(kStatusPanelKey, &keys);
            if (err == kd::scanerr::None) err = mDriver->GetStatus(kStatusDocumentReady, &documents);
            if (err == kd::scanerr::None) {
                keys = KeyStatusWithCardBit(keys, documents);
                std::memcpy(data, &keys, sizeof keys);
                passThru->DataBytesXfered = sizeof keys;
            }
            break;
        }
        case KD_PASSTHRU_GETDEVICEINFO: {
            // Read into a local array first, so a failed query leaves the host's buffer untouched.
            uint32_t counters[4] = {};
            err = mDriver->GetStatus(kStatusServiceData, counters);
            if (err == kd::scanerr::None) {
                std::memcpy(data, counters, sizeof counters);
                passThru->DataBytesXfered = sizeof counters;
            }
            break;
        }
        case KD_PASSTHRU_GETMAXLENGTH: {
            uint32_t length = 0;
            err = mDriver->GetStatus(kStatusMaxScanLength, &length);
            if (err == kd::scanerr::None) {
                std::memcpy(data, &length, sizeof length);
                passThru->DataBytesXfered = sizeof length;
            }
            break;
        }
        case KD_PASSTHRU_RESETPADCOUNTER: err = mDriver->ClearRollerCounter(1); break;
        case KD_PASSTHRU_RESETROLLERCOUNTER: err = mDriver->ClearRollerCounter(0); break;
        case KD_PASSTHRU_SETSCANCOUNTER: {
            uint32_t counts[4] = {};
            std::memcpy(counts, data, sizeof counts);
            err = mDriver->SetScanCounter(counts);
            break;
        }
        case KD_PASSTHRU_SETSERIALNUMBER: {
            // A fixed field of 16 raw bytes; no terminator is added, so it must not be treated as
            // a C string.
            char serial[16];
            std::memcpy(serial, data, sizeof serial);
            err = mDriver->SetSerialNumber(serial);
            break;
        }
        case KD_PASSTHRU_SETMAXLENGTH: {
            uint32_t length = 0;
            std::memcpy(&length, data, sizeof length);
            err = mDriver->SetMaxScanLength(length);
            break;
        }
        default: break;
    }
    // Whatever the driver's error was, the host hears the same condition; the specific code is not
    // passed on.
    if (err != kd::scanerr::None) return SetConditionCode(TWCC_CHECKDEVICEONLINE, TWRC_CHECKSTATUS);
    return TWRC_SUCCESS;
}
