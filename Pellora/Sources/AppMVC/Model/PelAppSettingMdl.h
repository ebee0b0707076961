// PelAppSettingMdl: the main window's remembered state: the selected job and whether the
// scan-settings and output-settings panes are open. Read from the user defaults when
// created, written back at quit; its dictionary form travels in the settings backup.
#pragma once

#include <QVariantMap>

#include <cstdint>
#include <memory>

class PelAppSettingMdl {
public:
    // Reads the user defaults.
    PelAppSettingMdl();
    PelAppSettingMdl(const PelAppSettingMdl&) = delete;
    PelAppSettingMdl& operator=(const PelAppSettingMdl&) = delete;

    // The user defaults overlaid with the fitting entries of the dictionary.
    static std::unique_ptr<PelAppSettingMdl> initWithAppSttingDict(const QVariantMap* dict);

    // The selected job-list slot; -1 when nothing is selected.
    int32_t selJobIndex() const { return mSelJobIndex; }
    void setSelJobIndex(int32_t index) { mSelJobIndex = index; }
    bool isSelectedScanSetting() const { return mIsSelectedScanSetting; }
    void setIsSelectedScanSetting(bool value) { mIsSelectedScanSetting = value; }
    bool isSelectedOutputSetting() const { return mIsSelectedOutputSetting; }
    void setIsSelectedOutputSetting(bool value) { mIsSelectedOutputSetting = value; }

    // Writes the three values to the user defaults (without flushing them).
    void saveAppSttingToFile() const;
    QVariantMap appSttingToDict() const;

private:
    void overlay(const QVariantMap& values);

    int32_t mSelJobIndex = 0;
    bool mIsSelectedScanSetting = false;
    bool mIsSelectedOutputSetting = false;
};
