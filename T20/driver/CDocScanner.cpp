/*
 * Supplies the default device behaviour that derived scanners override: session and scan calls
 * move m_state and report success without touching hardware. The states run from closed to open,
 * scan started and page complete, and FinishScan returns to open. No call checks the state it
 * starts from, so the order is up to the caller.
 */
#include "CDocScanner.h"

#include "kd/ScannerErrors.h"

CDocScanner::CDocScanner(const SScannerDesc& desc)
    : m_transportType(desc.transportType), m_desc(desc) {}

CDocScanner::~CDocScanner() = default;

uint32_t CDocScanner::OpenSession() {
    m_state = kStateOpen;
    return kd::scanerr::None;
}

// The last scanner error survives closing; it changes through SetScannerError.
uint32_t CDocScanner::CloseSession() {
    m_state = kStateClosed;
    return kd::scanerr::None;
}

uint32_t CDocScanner::StartScan(tagScanParam*) {
    m_state = kStateScanStarted;
    return kd::scanerr::None;
}

uint32_t CDocScanner::FinishScan() {
    m_state = kStateOpen;
    return kd::scanerr::None;
}

uint32_t CDocScanner::ScanPage(tagScanParam*) { return kd::scanerr::None; }

uint32_t CDocScanner::ScanComplete() {
    m_state = kStatePageComplete;
    return kd::scanerr::None;
}

// Reports success but leaves the buffer and the line count untouched.
uint32_t CDocScanner::ReadLines(uint8_t*, uint32_t, uint32_t*) { return kd::scanerr::None; }

uint32_t CDocScanner::AbortScan() { return kd::scanerr::None; }

uint32_t CDocScanner::GetStatus(const char*, void*) { return kd::scanerr::None; }

uint32_t CDocScanner::GetState() const { return m_state; }

uint32_t CDocScanner::GetScannerError() const { return m_scannerError; }

void CDocScanner::SetScannerError(uint32_t error) { m_scannerError = error; }

uint32_t CDocScanner::DecodeIOResult(uint32_t platformResult) {
    return platformResult == 0 ? kd::scanerr::None : kd::scanerr::OtherDeviceError;
}

uint32_t CDocScanner::ClearIO() { return kd::scanerr::None; }
