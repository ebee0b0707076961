// PelJobListSettingMdl: one entry of the application's job list. A job's number, title,
// output function, panel-key binding, two behaviour flags, its output settings, its scan
// settings and, for plug-in jobs, the plug-in's identifiers.
//
// The list has twelve slots: 0 the free one-off scan, 1 the heading row, 2 to 11 the
// user's jobs. A job's number is its slot minus one; setJList_Num takes a slot.
//
// The two models are shared (the device controller and the workflow hold the same
// objects); a job may be without one, and then it stores no dictionary for it.
#pragma once

#include <QStringList>

#include "PelFuncSettingMdl.h"
#include "PelScanSettingMdl.h"

#include <QImage>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>

class PelJobListSettingMdl {
public:
    static constexpr int kSlotCount = 12;
    static constexpr int kMaxSlot = kSlotCount - 1;
    static constexpr int kFreeScanSlot = 0;
    static constexpr int kHeadingSlot = 1;
    static constexpr int kFirstUserSlot = 2;

    // A new job: number -1, empty title, function -1, no key, both flags off, new models.
    PelJobListSettingMdl();
    PelJobListSettingMdl(const PelJobListSettingMdl&) = delete;
    PelJobListSettingMdl& operator=(const PelJobListSettingMdl&) = delete;

    // The untitled save job of a slot; null for a slot outside 0 to 11.
    static std::unique_ptr<PelJobListSettingMdl> initWithBlankJobMdlIndex(int slot);
    // The factory job of a slot; null for a slot outside 0 to 11.
    static std::unique_ptr<PelJobListSettingMdl> initWithJobIndex(int slot);
    // Evernote job 0 (PDF with text direction) or 1 (JPEG) for a slot; any other number
    // gives the blank job. Null for a slot outside 0 to 11.
    static std::unique_ptr<PelJobListSettingMdl> initEvernoteJob(int slot, int evernoteNum);

    // A new job with the same number and copies of everything it holds.
    std::unique_ptr<PelJobListSettingMdl> copy() const;

    // Takes a list slot: 0 to 11 store slot - 1; anything else leaves the number alone.
    void setJList_Num(int slot);
    int32_t jList_Num() const { return mJList_Num; }
    // The title; none only when it was set to none.
    const std::optional<QString>& jList_Title() const { return mJList_Title; }
    void setJList_Title(const std::optional<QString>& title) { mJList_Title = title; }
    int32_t jList_FunctionType() const { return mJList_FunctionType; }
    void setJList_FunctionType(int32_t type) { mJList_FunctionType = type; }
    int32_t jList_ScanBtnStatus() const { return mJList_ScanBtnStatus; }
    void setJList_ScanBtnStatus(int32_t status) { mJList_ScanBtnStatus = status; }
    bool jList_IsContinueScan() const { return mJList_IsContinueScan; }
    void setJList_IsContinueScan(bool value) { mJList_IsContinueScan = value; }
    bool jList_IsConfirmOutput() const { return mJList_IsConfirmOutput; }
    void setJList_IsConfirmOutput(bool value) { mJList_IsConfirmOutput = value; }
    const std::shared_ptr<PelFuncSettingMdl>& jList_FuncSettingMdl() const { return mJList_FuncSettingMdl; }
    void setJList_FuncSettingMdl(std::shared_ptr<PelFuncSettingMdl> m) { mJList_FuncSettingMdl = std::move(m); }
    const std::shared_ptr<PelScanSettingMdl>& jList_ScanSettingMdl() const { return mJList_ScanSettingMdl; }
    void setJList_ScanSettingMdl(std::shared_ptr<PelScanSettingMdl> m) { mJList_ScanSettingMdl = std::move(m); }
    const std::optional<QString>& jList_PluginID() const { return mJList_PluginID; }
    void setJList_PluginID(const std::optional<QString>& id) { mJList_PluginID = id; }
    const std::optional<QString>& jList_PluginGUID() const { return mJList_PluginGUID; }
    void setJList_PluginGUID(const std::optional<QString>& id) { mJList_PluginGUID = id; }

    // A job whose title is missing or empty.
    bool isBlankJob() const { return !mJList_Title || mJList_Title->isEmpty(); }

    // The icon of a job function, 16 by 16, or a null image: 0 the folder icon, 1 the
    // default mail application's, 2 the application found under the given name (the
    // printer name), 3 the file at the path, 4 the image file at the path.
    static QImage createFuncTypeImg(int type, const QString& appPath, bool isMinSize);
    // The key badge for status 1, a null image otherwise.
    static QImage createScanBtnImg(int status, bool isMinSize);

    QVariantMap jobListMdlToDict() const;
    // The job stored in the dictionary; a missing dictionary gives a new job. isFoaMode is
    // set for the free-scan slot, whose empty title does not make it a blank job.
    static std::unique_ptr<PelJobListSettingMdl> initWithJobListMdlDict(const QVariantMap* dict,
                                                                       bool isFoaMode);
    static std::unique_ptr<PelJobListSettingMdl> initWithJobListMdlDict(const QVariantMap& dict,
                                                                       bool isFoaMode)
    {
        return initWithJobListMdlDict(&dict, isFoaMode);
    }

    // The stored values this job was read without (each refused for its type or range, its
    // default kept in its place), as "KEY: VALUE"; empty for a job read whole or made here.
    const QStringList& refusedStoredValues() const { return mRefusedStoredValues; }

private:
    QStringList mRefusedStoredValues;
    int32_t mJList_Num = -1;
    std::optional<QString> mJList_Title;
    int32_t mJList_FunctionType = -1;
    int32_t mJList_ScanBtnStatus = -1;
    bool mJList_IsContinueScan = false;
    bool mJList_IsConfirmOutput = false;
    std::shared_ptr<PelFuncSettingMdl> mJList_FuncSettingMdl;
    std::shared_ptr<PelScanSettingMdl> mJList_ScanSettingMdl;
    std::optional<QString> mJList_PluginID;
    std::optional<QString> mJList_PluginGUID;
};
