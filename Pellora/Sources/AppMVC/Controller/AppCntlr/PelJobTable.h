// PelJobTable: job selection, the job models, the working copies and the job table's actions.
#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

#include "PelAppSettingMdl.h"
#include "PelFuncSettingMdl.h"
#include "PelJobListSettingMdl.h"
#include "PelConcernPorts.h"
#include "PelScanSettingMdl.h"

class AppMainCntlr;

class PelJobTable : public PelJobSource, public PelJobListHolder {
public:
    // The job list, the working copies, the application settings and their lock are this
    // class's; the controller's launch and quit set them up and drop them through the calls
    // below, and every other concern reaches them the same way.
    explicit PelJobTable(AppMainCntlr& cntlr) : mCntlr(cntlr) {}
    PelJobTable(const PelJobTable&) = delete;
    PelJobTable& operator=(const PelJobTable&) = delete;

    // The radio column of the key option for a status, and back.
    static int btnIndexFromStatus(int status);
    static int btnStatusFromIndex(int column);

    // The selected row; -1 when there is no table, no selection, or the separator row.
    int selectedIndexOfMainJobTableView() const;
    // 0 free scan (row 0 selected), 1 job scan (any other row, or none).
    int curScanModeType() const;
    // The slot's job; null without a list, outside it, or when it holds more than 12 slots.
    std::shared_ptr<PelJobListSettingMdl> jobListMdlAtIndex(int index) const;
    std::shared_ptr<PelJobListSettingMdl> selJobListMdl() const;
    // The working copy when there is one, else the selected job.
    std::shared_ptr<PelJobListSettingMdl> curJobListMdl() const;
    // The current job's function (-1 without a job) and output settings.
    int curFuncTypeApp() const override;
    std::shared_ptr<PelFuncSettingMdl> curFuncMdlApp() const override;
    // Always the selected job's scan settings.
    std::shared_ptr<PelScanSettingMdl> curScnMdlApp() const;
    bool isCurConfirmOutput() const;
    bool isCurValidContinueScan() const;
    int countOfJLMdlForMainJLDisp() const;
    // Replaces the first slot whose job number is the model's.
    void replaceMdlInJLMdlArray(std::shared_ptr<PelJobListSettingMdl> model);
    void setJobListMdlArray(std::vector<std::shared_ptr<PelJobListSettingMdl>> list) override;
    std::vector<std::shared_ptr<PelJobListSettingMdl>> jobListMdlArray() const override;
    // Copies of the jobs of slots 0-11.
    std::vector<std::shared_ptr<PelJobListSettingMdl>> jobListMdlArrayCopy() const;
    void setAppSettingObj(std::shared_ptr<PelAppSettingMdl> obj) override;
    std::shared_ptr<PelAppSettingMdl> appSettingObj() const override;
    void setTmpScanSettingMdl(std::shared_ptr<PelScanSettingMdl> model);
    std::shared_ptr<PelScanSettingMdl> tmpScanSettingMdl() const;
    void setTmpJobSettingMdl(std::shared_ptr<PelJobListSettingMdl> model);
    std::shared_ptr<PelJobListSettingMdl> tmpJobSettingMdl() const;
    // Each chosen job keeps only its own function's output settings: all titled user jobs
    // (isAllJobClear), the selected job (isUseSelectedJob), or the job of slot index.
    void clearExceptTargetFuncByIndex(int index, bool isUseSelectedJob, bool isAllJobClear);
    bool isCheckValidAddNewJob();
    void addNewJobAction();
    // The in-place field's title for a new job.
    void shortLifeTextDidEndEditing(const QString& title);
    // Moves the scanner's key to the current job from the job in otherSlot, after asking.
    void confirmAssignedDeviceRdBtnPfrm(int status, int otherSlot);

    // ---- The job table -----------------------------------------------------------------
    void initJobListMainTV();
    int numberOfRowsInTableView() const;
    bool tableViewShouldSelectRow(int row) const;
    void tableViewSelectionDidChange();
    void selectedInMainJobTable(int row);
    void confirmCancelFromJobTable(int row);
    void updateFocusFromJobTable();
    void startScanByMenu();
    void duplicateJobByMenu();
    void deleteJobByMenu();
    int checkSelJobIndex(int index) const;
    // Selects a row in the table and stores it as the selected job.
    void selectJobRow(int row);

private:
    AppMainCntlr& mCntlr;
    // The twelve job slots (empty when no list is loaded); mJobLck guards the list and the
    // working copies (the writer threads read the current job).
    std::vector<std::shared_ptr<PelJobListSettingMdl>> mJobListMdlArray;
    std::shared_ptr<PelJobListSettingMdl> mTmpJobSettingMdl;
    std::shared_ptr<PelScanSettingMdl> mTmpScanSettingMdl;
    std::shared_ptr<PelAppSettingMdl> mAppSettingObj;
    mutable std::recursive_mutex mJobLck;
};
