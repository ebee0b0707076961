// The abstract scanner device: connection state, the last scanner error and a copy of the
// descriptor it was made from. The transport (CDocUSBScanner) and the model driver derive
// from it. Every operation returns a scanner error code (kd/ScannerErrors.h), never throws.
#pragma once

#include <cstdint>

#include "SScannerDesc.h"

struct tagScanParam;

class CDocScanner {
public:
    // Connection states.
    enum : uint32_t { kStateClosed = 0, kStateOpen = 1, kStateScanStarted = 2, kStatePageComplete = 4 };

    explicit CDocScanner(const SScannerDesc& desc);
    virtual ~CDocScanner();

    CDocScanner(const CDocScanner&) = delete;
    CDocScanner& operator=(const CDocScanner&) = delete;

    virtual uint32_t OpenSession();
    virtual uint32_t CloseSession();
    virtual uint32_t StartScan(tagScanParam* param);
    virtual uint32_t FinishScan();
    virtual uint32_t ScanPage(tagScanParam* param);
    virtual uint32_t ScanComplete();
    virtual uint32_t ReadLines(uint8_t* dst, uint32_t dstBytesPerLine, uint32_t* lines);
    virtual uint32_t AbortScan();
    virtual uint32_t GetStatus(const char* key, void* value);
    virtual uint32_t GetState() const;
    virtual uint32_t GetScannerError() const;
    virtual void SetScannerError(uint32_t error);
    // Platform result to scanner error: 0 stays 0, anything else is "other device error".
    virtual uint32_t DecodeIOResult(uint32_t platformResult);
    virtual uint32_t ReadData(void* buffer, uint32_t* length, uint32_t noDataTimeout,
                              uint32_t completionTimeout) = 0;
    virtual uint32_t WriteData(const void* buffer, uint32_t length, uint32_t noDataTimeout,
                               uint32_t completionTimeout) = 0;
    virtual uint32_t ClearIO();
    virtual uint32_t GetLocationID() = 0;
    virtual uint32_t GetResponse() = 0;

protected:
    uint32_t m_state = kStateClosed;
    uint32_t m_scannerError = 0;
    uint32_t m_transportType = 0;
    SScannerDesc m_desc;
};
