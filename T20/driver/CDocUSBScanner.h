// The scanner on USB: finds it through the process's transport (IUsbTransport.h) and moves
// bytes over its two bulk pipes. It knows nothing of the command set; transfer results are
// mapped to scanner error codes by DecodeIOResult, with no retries at this level.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "CDocScanner.h"
#include "IUsbTransport.h"
#include "KestZQUsbIds.h"

class CDocUSBScanner : public CDocScanner {
public:
    // Descriptors of every device matching the pattern's vendor and product id, each with its
    // device filled in. Empty ("none") for a transport type other than 'iUSB', without a
    // transport, or when nothing matches.
    static std::vector<SScannerDesc> CreateScannerList(const SScannerDesc* pattern);
    // Drops the list's references to its devices.
    static void ReleaseScannerList(std::vector<SScannerDesc>& list);

    // Status of a transfer as a scanner error code.
    static uint32_t MapStatus(kd::usb::Status status);

    explicit CDocUSBScanner(const SScannerDesc& desc);
    ~CDocUSBScanner() override;

    // 0x100 when the descriptor has no device or the device is gone; 0x200 when another
    // connection holds it.
    uint32_t OpenSession() override;
    uint32_t CloseSession() override;
    uint32_t ReadData(void* buffer, uint32_t* length, uint32_t noDataTimeout,
                      uint32_t completionTimeout) override;
    uint32_t WriteData(const void* buffer, uint32_t length, uint32_t noDataTimeout,
                       uint32_t completionTimeout) override;
    // Clears the read pipe, then the write pipe when the first succeeded.
    uint32_t ClearIO() override;
    uint32_t GetLocationID() override;
    uint32_t GetResponse() override;
    // platformResult is a kd::usb::Status value.
    uint32_t DecodeIOResult(uint32_t platformResult) override;

protected:
    std::shared_ptr<kd::usb::IUsbDevice> m_device;
    bool m_interfaceOpen = false;
    uint8_t m_readPipe = 0;
    uint8_t m_writePipe = 0;
    uint32_t m_locationID = 0;
};
