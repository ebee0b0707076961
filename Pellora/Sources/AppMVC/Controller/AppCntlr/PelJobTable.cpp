// Job selection and the job models: the twelve-slot list, the selected and current job,
// the working copies, new jobs, the scanner's key, and the job table's actions.
#include "PelJobTable.h"

#include "AppMainCntlr.h"

#include "KD_Message.h"
#include "PelUtilsMethod.h"

namespace {

// Keeps the list of job slots and answers which job is selected and which is current. Table rows
// and slots share the same index, and the selected row is read from the UI on each request. While
// a working copy is set it stands in for the selected job in curJobListMdl, and the function type
// and output settings follow it. Adding or duplicating a job fills the first blank slot, and
// deleting one moves the later jobs up and appends a blank. mJobLck guards the pointers held here,
// while UI and plug-in calls are made outside its scopes.
constexpr int kSlotCount = PelJobListSettingMdl::kSlotCount;
constexpr int kHeadingRow = PelJobListSettingMdl::kHeadingSlot;

bool isTitled(const std::shared_ptr<PelJobListSettingMdl>& job)
{
    return job && !job->isBlankJob();
}

}  // namespace

// Status 1 is column 0, and any other status is column 1. Back again, column 1 gives -1, so a
// status of 0 would return as -1.
int PelJobTable::btnIndexFromStatus(int status)
{
    return status == 1 ? 0 : 1;
}

int PelJobTable::btnStatusFromIndex(int column)
{
    return column == 0 ? 1 : -1;
}

int PelJobTable::selectedIndexOfMainJobTableView() const
{
    if (!mCntlr.ui() || !mCntlr.ui()->hasJobTable())
        return -1;
    const int row = mCntlr.ui()->selectedRowOfJobTable();
    if (row < 0 || row == kHeadingRow)
        return -1;
    return row;
}

int PelJobTable::curScanModeType() const
{
    return selectedIndexOfMainJobTableView() == PelJobListSettingMdl::kFreeScanSlot ? 0 : 1;
}

// Hands out the job itself, not a copy, so a change made through the pointer shows in the list.
// The lock covers the lookup, not later use of the job.
std::shared_ptr<PelJobListSettingMdl> PelJobTable::jobListMdlAtIndex(int index) const
{
    std::lock_guard lock(mJobLck);
    if (mJobListMdlArray.empty() || mJobListMdlArray.size() > size_t(kSlotCount))
        return nullptr;
    if (index < 0 || size_t(index) >= mJobListMdlArray.size())
        return nullptr;
    return mJobListMdlArray[size_t(index)];
}

std::shared_ptr<PelJobListSettingMdl> PelJobTable::selJobListMdl() const
{
    const int row = selectedIndexOfMainJobTableView();
    return row < 0 ? nullptr : jobListMdlAtIndex(row);
}

std::shared_ptr<PelJobListSettingMdl> PelJobTable::curJobListMdl() const
{
    {
        std::lock_guard lock(mJobLck);
        if (mTmpJobSettingMdl)
            return mTmpJobSettingMdl;
    }
    return selJobListMdl();
}

int PelJobTable::curFuncTypeApp() const
{
    const auto job = curJobListMdl();
    return job ? job->jList_FunctionType() : -1;
}

std::shared_ptr<PelFuncSettingMdl> PelJobTable::curFuncMdlApp() const
{
    const auto job = curJobListMdl();
    return job ? job->jList_FuncSettingMdl() : nullptr;
}

std::shared_ptr<PelScanSettingMdl> PelJobTable::curScnMdlApp() const
{
    const auto job = selJobListMdl();
    return job ? job->jList_ScanSettingMdl() : nullptr;
}

// Reads the selected job, as do curValidContinueScan's counterpart below and curScnMdlApp, so a
// value changed just in the working copy is not seen here.
bool PelJobTable::isCurConfirmOutput() const
{
    const auto job = selJobListMdl();
    return job && job->jList_IsConfirmOutput();
}

bool PelJobTable::isCurValidContinueScan() const
{
    const auto job = selJobListMdl();
    return job && job->jList_IsContinueScan();
}

// The count serves both as the number of table rows and as the slot of the next new job. That
// holds while the non-blank slots come first without gaps: with slots 0 to 4 filled it is 5, and
// slot 5 is the first blank one.
int PelJobTable::countOfJLMdlForMainJLDisp() const
{
    std::lock_guard lock(mJobLck);
    int count = 0;
    for (const auto& job : mJobListMdlArray) {
        if (isTitled(job))
            ++count;
    }
    return count;
}

// Matches by job number, not by position, so the model must carry the number of the slot it is
// meant for. Without a match the list stays as it is.
void PelJobTable::replaceMdlInJLMdlArray(std::shared_ptr<PelJobListSettingMdl> model)
{
    if (!model)
        return;
    std::lock_guard lock(mJobLck);
    if (mJobListMdlArray.empty() || mJobListMdlArray.size() > size_t(kSlotCount))
        return;
    for (auto& job : mJobListMdlArray) {
        if (job && job->jList_Num() == model->jList_Num()) {
            job = std::move(model);
            return;
        }
    }
}

void PelJobTable::setJobListMdlArray(std::vector<std::shared_ptr<PelJobListSettingMdl>> list)
{
    std::lock_guard lock(mJobLck);
    mJobListMdlArray = std::move(list);
}

// The vector is a copy but its jobs are shared with the table; use jobListMdlArrayCopy for jobs
// that can be changed independently.
std::vector<std::shared_ptr<PelJobListSettingMdl>> PelJobTable::jobListMdlArray() const
{
    std::lock_guard lock(mJobLck);
    return mJobListMdlArray;
}

std::vector<std::shared_ptr<PelJobListSettingMdl>> PelJobTable::jobListMdlArrayCopy() const
{
    std::vector<std::shared_ptr<PelJobListSettingMdl>> copies;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // Empty pointers are skipped, so after a gap a copy's position no longer equals its slot.
        if (auto job = jobListMdlAtIndex(slot))
            copies.push_back(std::shared_ptr<PelJobListSettingMdl>(job->copy()));
    }
    return copies;
}

void PelJobTable::setAppSettingObj(std::shared_ptr<PelAppSettingMdl> obj)
{
    std::lock_guard lock(mJobLck);
    mAppSettingObj = std::move(obj);
}

std::shared_ptr<PelAppSettingMdl> PelJobTable::appSettingObj() const
{
    std::lock_guard lock(mJobLck);
    return mAppSettingObj;
}

void PelJobTable::setTmpScanSettingMdl(std::shared_ptr<PelScanSettingMdl> model)
{
    std::lock_guard lock(mJobLck);
    mTmpScanSettingMdl = std::move(model);
}

std::shared_ptr<PelScanSettingMdl> PelJobTable::tmpScanSettingMdl() const
{
    std::lock_guard lock(mJobLck);
    return mTmpScanSettingMdl;
}

void PelJobTable::setTmpJobSettingMdl(std::shared_ptr<PelJobListSettingMdl> model)
{
    const auto current = tmpJobSettingMdl();
    if (model == current)
        return;
    // Runs before the new model is stored, so curFuncTypeApp still answers for the old state: the
    // selected job when a copy is being set, the old copy when it is being dropped. Replacing one
    // copy directly with another touches no plug-in settings.
    if (curScanModeType() == 1 && curFuncTypeApp() == PelFuncSettingMdl::FuncPlugin) {
        // A plug-in job's working copy gets per-job plug-in settings of its own, and they go
        // with it.
        if (model && !current) {
            QString newID;
            if (mCntlr.peers()->copyPluginJobID(*model, &newID) == 0 && !newID.isEmpty())
                model->setJList_PluginGUID(newID);
        } else if (!model && current) {
            if (current->jList_PluginGUID() && !current->jList_PluginGUID()->isEmpty())
                mCntlr.peers()->deletePluginJobID(*current);
        }
    }
    std::lock_guard lock(mJobLck);
    mTmpJobSettingMdl = std::move(model);
}

std::shared_ptr<PelJobListSettingMdl> PelJobTable::tmpJobSettingMdl() const
{
    std::lock_guard lock(mJobLck);
    return mTmpJobSettingMdl;
}

void PelJobTable::clearExceptTargetFuncByIndex(int index, bool isUseSelectedJob, bool isAllJobClear)
{
    auto clearJob = [](const std::shared_ptr<PelJobListSettingMdl>& job) {
        if (job && job->jList_FuncSettingMdl())
            job->jList_FuncSettingMdl()->clearExceptTargetFunc(job->jList_FunctionType());
    };
    const int titled = countOfJLMdlForMainJLDisp();
    // isAllJobClear wins over isUseSelectedJob, and index counts when both are false. The titled
    // count bounds the loop, so blank slots are left alone.
    if (isAllJobClear) {
        for (int slot = PelJobListSettingMdl::kFirstUserSlot; slot < titled; ++slot)
            clearJob(jobListMdlAtIndex(slot));
    } else if (isUseSelectedJob) {
        clearJob(selJobListMdl());
    } else if (index >= 0 && index != kHeadingRow && index < titled) {
        clearJob(jobListMdlAtIndex(index));
    }
    // Runs whichever branch was taken, even when no job was cleared.
    mCntlr.peers()->setupAndAddDataToPluginDict();
}

// Shows the error panel itself when the list is full, so callers just return.
bool PelJobTable::isCheckValidAddNewJob()
{
    if (countOfJLMdlForMainJLDisp() < kSlotCount)
        return true;
    KD_Message::showPanel("Error", "Err_NotAddNewJob", "OK", nullptr, nullptr, 2, 0, true);
    return false;
}

void PelJobTable::addNewJobAction()
{
    if (!isCheckValidAddNewJob())
        return;
    mCntlr.ui()->closePrefsPanel();
    // Zero means no titled job, as when no list is loaded. Otherwise the count is the row where
    // the title is typed, and shortLifeTextDidEndEditing creates the job from that title.
    const int titled = countOfJLMdlForMainJLDisp();
    if (mCntlr.ui()->isShortLifeTextInEditing() || !mCntlr.ui()->hasJobTable() || titled == 0)
        return;
    mCntlr.ui()->beginNewJobTitleEditing(titled);
}

void PelJobTable::shortLifeTextDidEndEditing(const QString& title)
{
    const auto trimmed = PelUtilsMethod::deleteSpaceHeadAndTail(title);
    if (!trimmed || trimmed->isEmpty())
        return;
    // Counted again rather than kept from addNewJobAction. With all 12 slots filled this is 12,
    // the lookup gives null and no job is created.
    const int slot = countOfJLMdlForMainJLDisp();
    const auto job = jobListMdlAtIndex(slot);
    if (!job)
        return;
    // The blank job is copied, titled and put back through its job number, so the object formerly
    // in the slot is not changed.
    std::shared_ptr<PelJobListSettingMdl> created(job->copy());
    created->setJList_Title(*trimmed);
    replaceMdlInJLMdlArray(created);
    mCntlr.ui()->reloadJobTable();
    selectJobRow(slot);
}

void PelJobTable::confirmAssignedDeviceRdBtnPfrm(int status, int otherSlot)
{
    const auto current = curJobListMdl();
    const int answer =
        KD_Message::showPanel("Confirm", "Cnfm_ChangeDeviceBtnYesOrNo", "OK", "Cancel", nullptr, 1, 1, true);
    if (answer == KD_Message::kResultFirst) {
        if (current)
            current->setJList_ScanBtnStatus(status);
        // When both are the same object, this check keeps the status just set from being
        // overwritten with -1.
        if (auto other = jobListMdlAtIndex(otherSlot); other && other != current)
            other->setJList_ScanBtnStatus(-1);
    } else {
        // Declining leaves the current job without the key and puts the radio button back to
        // column 1 to match.
        if (current)
            current->setJList_ScanBtnStatus(-1);
        mCntlr.ui()->selectDeviceBtnColumn(btnIndexFromStatus(-1));
    }
    mCntlr.ui()->updateMainTopView(false);
    mCntlr.ui()->reloadJobTable();
}

// ---- The job table ----------------------------------------------------------------------

void PelJobTable::initJobListMainTV()
{
    mCntlr.ui()->reloadJobTable();
    const auto settings = appSettingObj();
    const int stored = settings ? settings->selJobIndex() : -1;
    mCntlr.ui()->selectRowOfJobTable(stored < 0 ? -1 : stored);
}

int PelJobTable::numberOfRowsInTableView() const
{
    return countOfJLMdlForMainJLDisp();
}

bool PelJobTable::tableViewShouldSelectRow(int row) const
{
    return row != kHeadingRow && mCntlr.isMainTopState();
}

void PelJobTable::tableViewSelectionDidChange()
{
    // Selection changes before initialisation are ignored, so they neither trim the jobs' settings
    // nor overwrite the stored row.
    if (!mCntlr.isInitialized())
        return;
    clearExceptTargetFuncByIndex(-1, false, true);
    mCntlr.ui()->setNeedsDisplayMainContent();
    const int row = mCntlr.ui()->selectedRowOfJobTable();
    // With no row selected, the stored index keeps its last value.
    if (row >= 0) {
        if (auto settings = appSettingObj())
            settings->setSelJobIndex(row);
        mCntlr.ui()->updateMainTopView(true);
    }
}

void PelJobTable::selectJobRow(int row)
{
    mCntlr.ui()->selectRowOfJobTable(row);
    if (auto settings = appSettingObj())
        settings->setSelJobIndex(row);
}

void PelJobTable::selectedInMainJobTable(int row)
{
    selectJobRow(row);
}

void PelJobTable::confirmCancelFromJobTable(int row)
{
    // The process is left before the selection moves. If that is refused, the old row stays
    // selected and just the key view is updated.
    if (!mCntlr.clearProcessAndShiftToMain(AppMainCntlr::LeaveSender::JobTable)) {
        mCntlr.ui()->changeKeyView();
        return;
    }
    if (row >= 0 && row != kHeadingRow)
        selectJobRow(row);
}

void PelJobTable::updateFocusFromJobTable()
{
    mCntlr.ui()->changeKeyView();
}

void PelJobTable::startScanByMenu()
{
    mCntlr.executeScan(AppMainCntlr::kTagStart);
}

void PelJobTable::duplicateJobByMenu()
{
    if (!isCheckValidAddNewJob())
        return;
    const int selected = selectedIndexOfMainJobTableView();
    const int rows = countOfJLMdlForMainJLDisp();
    // Rules out no selection (-1) as well as the rows up to and including the separator.
    if (selected <= kHeadingRow || rows >= kSlotCount)
        return;
    const auto source = selJobListMdl();
    if (!source)
        return;
    std::shared_ptr<PelJobListSettingMdl> copy(source->copy());
    // Takes the slot and stores one less, which is the number the blank job there carries. For
    // slot 5 that is 4, and replaceMdlInJLMdlArray finds the slot by it.
    copy->setJList_Num(rows);
    copy->setJList_ScanBtnStatus(-1);
    // The copy must not point at the source's per-job plug-in settings. Both IDs are emptied here
    // and filled again once a new GUID exists.
    copy->setJList_PluginID(QString());
    copy->setJList_PluginGUID(QString());
    const bool pluginJob = source->jList_FunctionType() == PelFuncSettingMdl::FuncPlugin && source->jList_PluginID() &&
                           !source->jList_PluginID()->isEmpty() && source->jList_PluginGUID() &&
                           !source->jList_PluginGUID()->isEmpty();
    if (pluginJob) {
        QString newID;
        const int code = mCntlr.peers()->copyPluginJobID(*source, &newID);
        // The list has not been touched yet, so a failed plug-in copy leaves no half-made job.
        // Success with an empty ID still adds the job, without plug-in IDs.
        if (code != 0)
            return;
        if (!newID.isEmpty()) {
            copy->setJList_PluginID(source->jList_PluginID());
            copy->setJList_PluginGUID(newID);
        }
    }
    replaceMdlInJLMdlArray(copy);
    selectJobRow(rows);
    mCntlr.ui()->reloadJobTable();
    mCntlr.ui()->updateMainTopView(false);
}

void PelJobTable::deleteJobByMenu()
{
    const int a = selectedIndexOfMainJobTableView();
    if (a <= kHeadingRow)
        return;
    if (KD_Message::showPanel("Confirm", "Cnfm_JobDeleteYesOrNo", "OK", "Cancel", nullptr, 1, 1, true) !=
        KD_Message::kResultFirst)
        return;
    std::shared_ptr<PelJobListSettingMdl> removed;
    {
        std::lock_guard lock(mJobLck);
        // The index dates from before the confirm panel, so it is checked against the list again.
        if (mJobListMdlArray.empty() || size_t(a) >= mJobListMdlArray.size() ||
            mJobListMdlArray.size() > size_t(kSlotCount))
            return;
        removed = mJobListMdlArray[size_t(a)];
    }
    // The plug-in settings are deleted while the removed job still holds the IDs that identify
    // them, and outside the lock.
    if (removed && removed->jList_PluginID() && !removed->jList_PluginID()->isEmpty() &&
        removed->jList_PluginGUID() && !removed->jList_PluginGUID()->isEmpty())
        mCntlr.peers()->deletePluginJobID(*removed);
    {
        std::lock_guard lock(mJobLck);
        mJobListMdlArray.erase(mJobListMdlArray.begin() + a);
        // A job from slot 6 has number 5 and now sits in slot 5; passing 5 stores 4, the number
        // that belongs to slot 5.
        for (size_t slot = size_t(a); slot < mJobListMdlArray.size(); ++slot) {
            // setJList_Num takes a slot and stores one less: the job moves up one slot.
            if (auto& job = mJobListMdlArray[slot])
                job->setJList_Num(job->jList_Num());
        }
        // Makes up for the erased slot, so the list keeps its length.
        mJobListMdlArray.push_back(PelJobListSettingMdl::initWithBlankJobMdlIndex(PelJobListSettingMdl::kMaxSlot));
    }
    const int rows = countOfJLMdlForMainJLDisp();
    int next = a;
    // Otherwise the next job has moved into row a, which stays selected. Deleting the last of 5
    // rows (a = 4) leaves 4 rows and selects row 3; if the row above is the separator, row 0 is
    // selected.
    if (a >= rows) {
        next = a - 1;
        if (next <= kHeadingRow)
            next = 0;
    }
    selectJobRow(next);
    mCntlr.ui()->reloadJobTable();
    mCntlr.ui()->updateMainTopView(false);
}

// Turns an index into one the table can select: with 5 rows, 9 becomes 4. A negative index or the
// separator becomes 0, and so does any index when there are no rows.
int PelJobTable::checkSelJobIndex(int index) const
{
    if (index < 0 || index == kHeadingRow)
        return 0;
    const int rows = countOfJLMdlForMainJLDisp();
    if (index >= rows)
        return std::max(0, rows - 1);
    return index;
}
