// AppMainCntlrDevice: the part of the device controller the main controller drives. The
// application uses AppMainCntlrPelDevice, which forwards to the PelDeviceCntlr singleton;
// tests give the controller a scripted one.
#pragma once

#include <cstdint>
#include <memory>

class PelScanSettingMdl;

class AppMainCntlrDevice {
public:
    virtual ~AppMainCntlrDevice() = default;
    // The data source's state code: 30 and 80 mean ready for a scan.
    virtual uint32_t curDSState() const = 0;
    // The data source is open with its own settings dialog.
    virtual bool isOpenScnPanel() const = 0;
    // Opens the data source with the settings and enables it (dialog or not); false after
    // the device controller's own alert.
    virtual bool openDS(std::shared_ptr<PelScanSettingMdl> model, bool isOpenScnPanel) = 0;
    virtual void setIsScanCancel(bool cancel) = 0;
    virtual bool isScanCancel() const = 0;
    virtual bool isRunningMemXfer() const = 0;
    virtual bool isFinishMSGReset() const = 0;
    virtual bool wasSentCancelToDS() const = 0;
    virtual void resetTmpFileIndex() = 0;
};

// The device controller singleton (created on first use, which opens the Data Source
// Manager).
class AppMainCntlrPelDevice : public AppMainCntlrDevice {
public:
    AppMainCntlrPelDevice();
    uint32_t curDSState() const override;
    bool isOpenScnPanel() const override;
    bool openDS(std::shared_ptr<PelScanSettingMdl> model, bool isOpenScnPanel) override;
    void setIsScanCancel(bool cancel) override;
    bool isScanCancel() const override;
    bool isRunningMemXfer() const override;
    bool isFinishMSGReset() const override;
    bool wasSentCancelToDS() const override;
    void resetTmpFileIndex() override;
};
