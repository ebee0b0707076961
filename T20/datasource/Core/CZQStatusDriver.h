// A small driver over the block-command protocol that answers what the TWAIN core needs
// before scanning: the session, a device check (TEST UNIT READY, RESERVE UNIT ... RELEASE
// UNIT), the panel keys, the document sensor and the maximum scan length. It stands in for
// the model driver while that one is not part of the build; scans, service data and
// maintenance writes answer "illegal request".
#pragma once

#include "CKestZQProtocol.h"
#include "Core/IZQDriver.h"

class CZQStatusDriver final : public CKestZQProtocol, public IZQDriver {
public:
    explicit CZQStatusDriver(const SScannerDesc& desc);

    uint32_t OpenSession() override;
    uint32_t CloseSession() override;
    uint32_t StartScan(tagScanParam* param) override;
    uint32_t FinishScan() override;
    uint32_t AbortScan() override;
    uint32_t GetStatus(const char* key, void* value) override;
    uint32_t GetState() const override;
    uint32_t GetLocationID() override;
    void SetScannerError(uint32_t error) override;
    void Refresh() override {}
    void SetOcrPath(const char*) override {}
    uint32_t ClearRollerCounter(uint8_t pad) override;
    uint32_t SetScanCounter(const uint32_t* counts) override;
    uint32_t SetSerialNumber(const char* serial) override;
    uint32_t SetMaxScanLength(uint32_t length) override;

    // The model's maximum scan width in 1/1200 inch.
    static constexpr uint32_t kMaxScanWidth = 10208;

private:
    // One READ of a status kind with the protocol's failure decoding.
    uint32_t ReadKind(uint32_t kind, uint8_t* buffer, uint32_t length);
};
