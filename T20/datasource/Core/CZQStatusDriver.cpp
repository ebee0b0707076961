/*
 * Answers status queries with single block commands and passes command failures through
 * DecodeFailure before returning them. StartScan and FinishScan bracket the queries: the first
 * tests and reserves the unit, the second releases it, and m_state records whether there is a
 * reservation to give back. GetStatus picks the data by key, fetches it through ReadKind where the
 * device must be asked, and keeps the outcome in m_scannerError.
 */
#include "Core/CZQStatusDriver.h"

#include <cstring>

#include "kd/ScannerErrors.h"

namespace se = kd::scanerr;
using namespace kd::proto;

CZQStatusDriver::CZQStatusDriver(const SScannerDesc& desc) : CKestZQProtocol(desc) {}

// The base name is spelled out because an unqualified call would find this override and recurse
// without end.
uint32_t CZQStatusDriver::OpenSession() { return CKestZQProtocol::OpenSession(); }
uint32_t CZQStatusDriver::CloseSession() { return CKestZQProtocol::CloseSession(); }

uint32_t CZQStatusDriver::StartScan(tagScanParam* param) {
    // A param means a real scan, which this driver refuses; only the null device check goes on.
    if (param != nullptr) return se::IllegalRequest;
    if (m_state == kStateClosed) return se::CommandSequenceError;
    uint32_t err = ExecTestUnitReady();
    if (err != se::None) err = DecodeFailure(err);
    if (err != se::None) return err;
    err = ExecReserveUnit();
    if (err != se::None) err = DecodeFailure(err);
    if (err != se::None) return err;
    // Reached only when both commands succeeded, so after a failed check FinishScan has nothing to
    // release and sends nothing.
    m_state = kStateScanStarted;
    return se::None;
}

uint32_t CZQStatusDriver::FinishScan() {
    if (m_state != kStateScanStarted && m_state != kStatePageComplete) return se::None;
    uint32_t err = ExecReleaseUnit();
    if (err != se::None) err = DecodeFailure(err);
    // The state returns to open even when the release failed; the error still reaches the caller.
    m_state = kStateOpen;
    return err;
}

uint32_t CZQStatusDriver::AbortScan() { return se::None; }

uint32_t CZQStatusDriver::ReadKind(uint32_t kind, uint8_t* buffer, uint32_t length) {
    uint32_t got = length;
    uint32_t err = ExecRead(&got, buffer, kind);
    if (err != se::None) err = DecodeFailure(err);
    // A short reply is padded with zeros: if 5 of 8 bytes arrive, bytes 5 to 7 are cleared, and
    // callers can decode the full length.
    if (err == se::None && got < length) std::memset(buffer + got, 0, length - got);
    return err;
}

// Values are written as a uint32_t, so value must have room for four bytes. With a null value the
// read still runs and only its error is reported. An unknown key sends nothing, leaves value
// untouched and returns None.
uint32_t CZQStatusDriver::GetStatus(const char* key, void* value) {
    if (key == nullptr) return se::None;
    uint32_t err = se::None;
    if (std::strcmp(key, kStatusPanelKey) == 0) {
        uint8_t data[8] = {};
        err = ReadKind(kKindPanelKeys, data, sizeof data);
        if (err == se::None && value != nullptr) {
            uint32_t keys = 0;
            // Bits 7 and 6 move down to bits 0 and 1, while bit 2 keeps its place: 0xC4 gives 0x7,
            // 0x84 gives 0x5.
            if (data[0] & 0x80) keys |= 0x1;
            if (data[0] & 0x40) keys |= 0x2;
            keys |= data[0] & 0x4u;
            std::memcpy(value, &keys, sizeof keys);
        }
    } else if (std::strcmp(key, kStatusDocumentReady) == 0) {
        uint8_t data[1] = {};
        err = ReadKind(kKindDocumentSensor, data, sizeof data);
        if (err == se::None && value != nullptr) {
            const uint32_t status = data[0];
            std::memcpy(value, &status, sizeof status);
        }
    } else if (std::strcmp(key, kStatusMaxScanLength) == 0) {
        uint8_t block[kParameterBlockSize] = {};
        err = ReadKind(kKindParameterBlock, block, sizeof block);
        if (err == se::None && value != nullptr) {
            // Big-endian: bytes 00 00 42 68 give 0x4268, or 17000. Each byte is widened before
            // shifting, since a promoted signed int could overflow at 24 bits.
            const uint32_t length = (uint32_t(block[16]) << 24) | (uint32_t(block[17]) << 16) |
                                    (uint32_t(block[18]) << 8) | uint32_t(block[19]);
            std::memcpy(value, &length, sizeof length);
        }
    } else if (std::strcmp(key, kStatusMaxScanWidth) == 0) {
        if (value != nullptr) std::memcpy(value, &kMaxScanWidth, sizeof kMaxScanWidth);
    } else if (std::strcmp(key, kStatusScannerInfo) == 0 || std::strcmp(key, kStatusServiceData) == 0) {
        err = se::IllegalRequest;
    }
    m_scannerError = err;
    return err;
}

uint32_t CZQStatusDriver::GetState() const { return m_state; }
uint32_t CZQStatusDriver::GetLocationID() { return CKestZQProtocol::GetLocationID(); }
void CZQStatusDriver::SetScannerError(uint32_t error) { CKestZQProtocol::SetScannerError(error); }

uint32_t CZQStatusDriver::ClearRollerCounter(uint8_t) { return se::IllegalRequest; }
uint32_t CZQStatusDriver::SetScanCounter(const uint32_t*) { return se::IllegalRequest; }
uint32_t CZQStatusDriver::SetSerialNumber(const char*) { return se::IllegalRequest; }
uint32_t CZQStatusDriver::SetMaxScanLength(uint32_t) { return se::IllegalRequest; }
