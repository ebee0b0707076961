// The model driver (CKestZQ) behind the operations the TWAIN core calls. The scan flow
// reaches the driver's scan operations through Model().
#pragma once

#include <memory>

#include "CKestZQ.h"
#include "Core/IZQDriver.h"

// Forwards each operation to the owned model and adds one piece of state of its own, the
// batch-feeding flag. The constructor and the forwards dereference mModel without a check, so the
// model passed in must not be null.
class CKestZQDriver final : public IZQDriver {
public:
    explicit CKestZQDriver(std::unique_ptr<CKestZQ> model);

    // The reference is good only while this object lives. Calls made through it bypass
    // mBatchFeeding: a StartScan or FinishScan issued directly on the model leaves the flag as it
    // was, and IsBatchFeedingRunning() then answers from the old value.
    CKestZQ& Model() { return *mModel; }

    uint32_t OpenSession() override { return mModel->OpenSession(); }
    uint32_t CloseSession() override { return mModel->CloseSession(); }
    uint32_t StartScan(tagScanParam* param) override {
        // Set before the forward, so anything that asks while the model is still starting sees the
        // new value. A null param, the plain device check, clears the flag.
        mBatchFeeding = param != nullptr && param->batchFeeding != 0;
        return mModel->StartScan(param);
    }
    uint32_t FinishScan() override {
        // Cleared first, so IsBatchFeedingRunning() answers false even while the model is still
        // finishing.
        mBatchFeeding = false;
        return mModel->FinishScan();
    }
    uint32_t AbortScan() override { return mModel->AbortScan(); }
    uint32_t GetStatus(const char* key, void* value) override { return mModel->GetStatus(key, value); }
    uint32_t GetState() const override { return mModel->GetState(); }
    uint32_t GetLocationID() override { return mModel->GetLocationID(); }
    void SetScannerError(uint32_t error) override { mModel->SetScannerError(error); }
    void Refresh() override { mModel->Refresh(); }
    void SetOcrPath(const char* path) override { mModel->SetOcrPath(path); }
    uint32_t ClearRollerCounter(uint8_t pad) override { return mModel->ClearRollerCounter(pad); }
    uint32_t SetScanCounter(const uint32_t* counts) override { return mModel->SetScanCounter(counts); }
    uint32_t SetSerialNumber(const char* serial) override { return mModel->SetSerialNumber(serial); }
    uint32_t SetMaxScanLength(uint32_t length) override { return mModel->SetMaxScanLength(length); }
    uint32_t SetVerticalScalingControlValue(double value) override {
        return mModel->SetVerticalScalingControlValue(value);
    }
    uint32_t ApplyImageFilter(uint8_t** pixels, uint32_t* width, uint32_t* height, uint32_t* bytesPerLine,
                              uint32_t bitsPerSample, uint32_t samplesPerPixel, uint32_t resolution,
                              const SImageFilterParam& filter) override {
        return mModel->ApplyImageFilter(pixels, width, height, bytesPerLine, bitsPerSample, samplesPerPixel,
                                        resolution, filter);
    }
    uint32_t GetThumbnailImageInfo(uint32_t* width, uint32_t* height, uint32_t* bytesPerLine,
                                   uint32_t* bitsPerSample, uint32_t* samplesPerPixel) override {
        return mModel->GetThumbnailImageInfo(width, height, bytesPerLine, bitsPerSample, samplesPerPixel);
    }
    uint32_t CopyThumbnailImage(uint8_t* dst, uint8_t (*cancel)(void*), void* context) override {
        return mModel->CopyThumbnailImage(dst, cancel, context);
    }
    uint32_t ScanPage(tagScanParam* param) override { return mModel->ScanPage(param); }
    uint32_t ReadLines(uint8_t* dst, uint32_t bytesPerLine, uint32_t* lines) override {
        return mModel->ReadLines(dst, bytesPerLine, lines);
    }
    uint32_t ScanComplete() override { return mModel->ScanComplete(); }
    uint32_t GetScannerError() const override { return mModel->GetScannerError(); }
    void SetZapkeyAbort(uint32_t selector) override { mModel->SetZapkeyAbort(selector); }
    void ProtectImageBuffer(uint8_t on) override { mModel->ProtectImageBuffer(on); }
    // Example: a start with batchFeeding 1 gives true until the model reports the end of the
    // batch, then false, although mBatchFeeding stays set until FinishScan. With the flag off, the
    // model isn't asked.
    bool IsBatchFeedingRunning() const override { return mBatchFeeding && !mModel->EndOfBatchSeen(); }

private:
    std::unique_ptr<CKestZQ> mModel;
    // Written by StartScan and FinishScan only; AbortScan leaves it alone.
    bool mBatchFeeding = false;
};
