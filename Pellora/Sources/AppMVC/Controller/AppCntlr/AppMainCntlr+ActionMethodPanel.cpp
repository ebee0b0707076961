// The main settings panel: every control's change goes into the current job's models, with
// the settings checks in the main state, and the dialogs some controls open.
#include "AppMainCntlr.h"

#include "KD_Func.h"
#include "KD_Message.h"
#include "PelOutputPlugin.h"

namespace {

// The two-choice settings use index 0 for true and anything else for false. An invalid value also
// converts to 0 and so reads as true.
bool isFirstColumn(const QVariant& value)
{
    return value.toInt() == 0;
}

}  // namespace

// In the main state the job table is reloaded even without a change, while the larger view update
// needs one. The confirm state ignores both arguments, and other states refresh nothing.
void AppMainCntlr::refreshAfterSettingChange(bool changed, bool animated)
{
    if (isMainTopState()) {
        if (changed)
            mUI->updateMainTopView(animated);
        mUI->reloadJobTable();
    } else if (isConfirmFuncState()) {
        mUI->reflectValueMainView();
        mUI->changeEnabledCntlr();
    }
}

// Resolves the control's value, lets the matching check judge it in the main state, stores it in
// the job's models and refreshes the views. A refused value leaves the switch before it is stored.
void AppMainCntlr::changeMainSettings(const CntlSender& sender)
{
    const int tag = sender.tag < 0 ? 0 : sender.tag;
    // Running text edits are ended before the job and the control's value are read below.
    mUI->endEditingShortLifeText(true);
    const auto job = curJobListMdl();
    if (!job || !mUI->hasJobTable())
        return;
    const QVariant value = sender.value.isValid() ? sender.value : mUI->controlValue(tag);
    const bool main = isMainTopState();
    const auto scan = job->jList_ScanSettingMdl();
    const auto func = job->jList_FuncSettingMdl();
    const int f = PelFuncSettingMdl::fIndexByFType(job->jList_FunctionType());
    bool changed = false;
    // The comparison must come before the setter, which overwrites the current value. The setter
    // runs even when both are equal; the flag only decides how much is redrawn.
    auto setBool = [&changed](bool current, bool wanted, const std::function<void(bool)>& set) {
        changed = current != wanted;
        set(wanted);
    };
    auto setInt = [&changed](int current, int wanted, const std::function<void(int)>& set) {
        changed = current != wanted;
        set(wanted);
    };

    switch (tag) {
    case kTagJobTitle: {
        const QString title = value.toString();
        changed = job->jList_Title().value_or(QString()) != title;
        job->setJList_Title(title);
        break;
    }
    case kTagFunction:
    case kTagConfirmFunction: {
        // Menu entries 0 to 3 are function types, and those from 4 up are plug-ins that share type
        // 4. Entry 6 gives type 4, and switchJobPlugin() takes plug-in 6 - 4 = 2.
        const int index = value.toInt();
        const int oldType = job->jList_FunctionType();
        const int newType = index < 4 ? index : 4;
        changed = oldType != newType;
        // Going from one plug-in to another keeps type 4 on both sides, so the type comparison
        // alone would miss it. switchJobPlugin() reports that change.
        if ((oldType == 4 || newType == 4) && switchJobPlugin(*job, oldType, newType, index))
            changed = true;
        job->setJList_FunctionType(newType);
        if (tag == kTagConfirmFunction)
            mUI->transitionViewToConfirmOutput();
        break;
    }
    case kTagDeviceBtn: {
        const int status = btnStatusFromIndex(value.toInt());
        // Going from -1 to 1 is held back when another job that is not blank already has status 1.
        // The question is queued with that job's slot, nothing is stored, and the refresh reloads
        // the table from the unchanged job.
        if (job->jList_ScanBtnStatus() == -1 && status == 1) {
            for (int slot = 0; slot < PelJobListSettingMdl::kSlotCount; ++slot) {
                const auto other = jobListMdlAtIndex(slot);
                if (other && other != job && !other->isBlankJob() && other->jList_ScanBtnStatus() == 1) {
                    performOnMainLater([this, status, slot] { confirmAssignedDeviceRdBtnPfrm(status, slot); });
                    refreshAfterSettingChange(false, true);
                    return;
                }
            }
        }
        setInt(job->jList_ScanBtnStatus(), status, [&](int v) { job->setJList_ScanBtnStatus(v); });
        break;
    }
    case kTagConfirmOutput:
        setBool(job->jList_IsConfirmOutput(), isFirstColumn(value), [&](bool v) { job->setJList_IsConfirmOutput(v); });
        break;
    case kTagContinueScan:
        setBool(job->jList_IsContinueScan(), isFirstColumn(value), [&](bool v) { job->setJList_IsContinueScan(v); });
        break;
    case kTagFullAuto:
    case kTagColor:
    case kTagDriverSetting:
        // The sender is rebuilt with the resolved value, so the check judges the value that would
        // be stored. On a refusal the model stays as it is, and checkFileFormat() has already
        // queued the control's way back.
        if (!scan || (main && !checkFileFormat(CntlSender(tag, value))))
            break;
        if (tag == kTagFullAuto)
            setBool(scan->isFullAutoMode(), isFirstColumn(value), [&](bool v) { scan->setIsFullAutoMode(v); });
        else if (tag == kTagColor)
            setInt(scan->scnStColType(), value.toInt(), [&](int v) { scan->setScnStColType(v); });
        else
            setBool(scan->isUseDriverSetting(), isFirstColumn(value), [&](bool v) { scan->setIsUseDriverSetting(v); });
        break;
    case kTagPaperSize:
        if (scan)
            setInt(scan->scnStPapSizeType(), value.toInt(), [&](int v) { scan->setScnStPapSizeType(v); });
        break;
    case kTagResolution:
        if (scan)
            setInt(scan->scnStResType(), value.toInt(), [&](int v) { scan->setScnStResType(v); });
        break;
    case kTagSides:
        if (scan)
            setInt(scan->scnStReaderSideType(), value.toInt(), [&](int v) { scan->setScnStReaderSideType(v); });
        break;
    case kTagDeskew:
        if (scan)
            setBool(scan->isRevisionSlope(), isFirstColumn(value), [&](bool v) { scan->setIsRevisionSlope(v); });
        break;
    case kTagTextDirection:
        if (scan)
            setBool(scan->isRecCharDir(), isFirstColumn(value), [&](bool v) { scan->setIsRecCharDir(v); });
        break;
    case kTagDriverButton:
        mUI->closePrefsPanel();
        // With a data source window already open, no second dialog is started and no refresh
        // follows.
        if (isOpenZQWin())
            return;
        if (mDeviceCntlr && isCheckValidSyncDriver() && scan && scan->isUseDriverSetting()) {
            // The copy must be taken before the dialog opens, since the job's own model is handed
            // to it. driver_MSG_CLOSEDSOK_Notification() goes back to this copy when the chosen
            // settings cannot be used.
            setTmpScanSettingMdl(std::shared_ptr<PelScanSettingMdl>(scan->copy()));
            mDeviceCntlr->openDS(scan, true);
        }
        break;
    case kTagSendApp:
        if (!func || (main && !checkSendToApplication(CntlSender(tag, value))))
            break;
        setInt(func->sendAppType(), value.toInt(), [&](int v) { func->setSendAppType(v); });
        // Type 2 stays stored only while the application is being chosen; selAppPanelDidEnd()
        // replaces it with 1.
        if (value.toInt() == 2)
            mUI->openPanelForControl(kTagSendApp, QVariant());
        break;
    case kTagFileNameRule:
        if (func) {
            setBool(func->isUseFNSetting(f), isFirstColumn(value), [&](bool v) { func->setIsUseFNSetting(v, f); });
            // With the rule switched off in the confirm state, the name field becomes the source
            // of the file name, so it is filled with the stored free name.
            if (!func->isUseFNSetting(f) && isConfirmFuncState() && curScanModeType() == 0)
                mUI->setControlValue(kTagFreeFileName, func->freeFileName(f, false).value_or(QString()));
        }
        break;
    case kTagFreeFileName:
        if (func) {
            const QString name = value.toString();
            changed = func->freeFileName(f, false).value_or(QString()) != name;
            func->setFreeFileName(name, f);
        }
        break;
    case kTagFileFormat:
        if (!func || (main && !checkFileFormat(CntlSender(tag, value))))
            break;
        setInt(func->fileFormatType(f), value.toInt(), [&](int v) { func->setFileFormatType(v, f); });
        break;
    case kTagLeaveFile:
        if (func)
            setBool(func->isLeaveFile(), isFirstColumn(value), [&](bool v) { func->setIsLeaveFile(v); });
        break;
    case kTagSaveFolder:
        if (!func || (main && !checkSavePath(CntlSender(tag, value))))
            break;
        setInt(func->saveType(f), value.toInt(), [&](int v) { func->setSaveType(v, f); });
        // Type 4 is also a passing value: when the folder panel ends, savePlacePanelDidEnd()
        // queues the change to type 3. The panel receives the path stored so far.
        if (value.toInt() == 4)
            mUI->openPanelForControl(kTagSaveFolder, func->fileSavePath(f).value_or(QString()));
        break;
    case kTagPrintLayout:
        if (func)
            setInt(func->printLayoutType(), value.toInt(), [&](int v) { func->setPrintLayoutType(v); });
        break;
    case kTagFileNameRuleButton:
    case kTagPluginSetting:
    case kTagPrinter:
    case kTagPageLayout:
        mUI->closePrefsPanel();
        mUI->openPanelForControl(tag, QVariant());
        break;
    case kTagFileOption:
        mUI->closePrefsPanel();
        // The panel is given the format the control shows now, not the one in the model.
        mUI->openPanelForControl(tag, mUI->controlValue(kTagFileFormat));
        break;
    default:
        break;
    }
    // Refused and unknown controls get here too, with the flag still false, so in the main state
    // they still cause the job table to be reloaded.
    refreshAfterSettingChange(changed, true);
}

void AppMainCntlr::driver_MSG_CLOSEDSOK_Notification()
{
    if (checkFileFormat())
        return;
    // The dialog chose settings the job's JPEG output cannot use: all of them are dropped.
    const auto job = curJobListMdl();
    const auto saved = tmpScanSettingMdl();
    // The job gets a fresh copy, so later changes to its settings do not reach the saved model.
    if (job && saved)
        job->setJList_ScanSettingMdl(std::shared_ptr<PelScanSettingMdl>(saved->copy()));
}

// Scan mode type 0 has a single free name, which goes through the settings into the function
// model. Mode type 1 has a list, where the edited row's text goes straight to the output writers
// under its index.
void AppMainCntlr::controlTextDidChange(int tag, const QString& text, int selectedIndex)
{
    if (tag == kTagFreeFileName && curScanModeType() == 0 && isConfirmFuncState()) {
        changeMainSettings(CntlSender(kTagFreeFileName, text));
    } else if (tag == kTagFileNameList && curScanModeType() == 1 && isConfirmFuncState()) {
        mOutputWriters.setTmpWriteFileNameAtIndex(selectedIndex, text);
    }
}

// The check has to run first, because it writes the trimmed title into the field. The field is
// then read again, so the job gets the trimmed title and not the raw text. After a refusal nothing
// is stored.
void AppMainCntlr::controlTextDidEndEditing(int tag, const QString& text)
{
    if (tag == kTagJobTitle && isMainTopState() && checkJobTitle(CntlSender(kTagJobTitle, text)))
        changeMainSettings(CntlSender(kTagJobTitle, mUI->controlValue(kTagJobTitle).toString()));
}

void AppMainCntlr::showOrHideSettingView(int tag, bool open)
{
    mUI->endEditingShortLifeText(true);
    // One section at most ends up open: opening the scan section gives true and false, which
    // closes the output section. Closing either one gives false twice and closes both.
    const bool scanOpen = open && tag == kTagScanDisclosure;
    const bool outputOpen = open && tag == kTagOutputDisclosure;
    mUI->setDisclosureStates(scanOpen, outputOpen);
    if (const auto settings = appSettingObj()) {
        settings->setIsSelectedScanSetting(scanOpen);
        settings->setIsSelectedOutputSetting(outputOpen);
    }
    mUI->updateMainTopView(true);
}

void AppMainCntlr::selAppPanelDidEnd(bool ok, const QString& applicationPath)
{
    const auto func = curFuncMdlApp();
    if (func) {
        if (ok && !applicationPath.isEmpty())
            func->setApplicationName(applicationPath);
        // Type 1 is set after a cancel as well, because changeMainSettings() had stored the
        // passing type 2. The application chosen earlier then stays in force.
        func->setSendAppType(1);
    }
    refreshAfterSettingChange(true, false);
}

void AppMainCntlr::showPluginSettingPanel(QWidget* parentWindow)
{
    const auto job = curJobListMdl();
    if (!job)
        return;
    const QString pluginID = job->jList_PluginID().value_or(QString());
    const QString perJobID = job->jList_PluginGUID().value_or(QString());
    // Both IDs are needed: the first finds the plug-in, the second tells it which job's settings
    // to show.
    if (pluginID.isEmpty() || perJobID.isEmpty())
        return;
    PelOutputPlugin* plugin = pluginObjectByID(pluginID);
    // Type 5: whether the plug-in has a settings window for its jobs.
    if (!plugin || !valueForPluginIDWithType(pluginID, 5).toBool())
        return;
    // The flag is up just for the length of the plug-in's call and falls before an error code is
    // reported. A new return between the two calls would leave it up.
    setIsShowedPluginWin(true);
    const int code = plugin->showSettingWithID(perJobID, parentWindow);
    setIsShowedPluginWin(false);
    if (code != 0)
        showPluginError(code);
}

void AppMainCntlr::savePlacePanelDidEnd(bool ok, const QString& folder)
{
    const auto func = curFuncMdlApp();
    if (ok && func && !folder.isEmpty()) {
        const char* refusal = nullptr;
        // The length counts UTF-16 units and is tested first, so an overlong path is not looked up
        // on disk. A refused folder leaves the stored path as it was.
        if (folder.size() > kMaxSavePathLength)
            refusal = "Err_TooLongPath";
        else if (!KD_Func::isReadableWritableDirectory(folder))
            refusal = "Err_RightOfAccessFile";
        if (refusal) {
            const QVariantList alert = KD_Message::paramShowPanel("Error", refusal, "OK", nullptr, nullptr, 2, 0, true);
            performOnMainLater([alert] { KD_Message::performShowPanel(alert); });
        } else {
            func->setFileSavePath(folder, PelFuncSettingMdl::fIndexByFType(curFuncTypeApp()));
        }
    }
    // This is queued after a cancel or a refusal too, since the passing type 4 must not stay in
    // the model. An alert, if there is one, is queued ahead of it.
    performOnMainLater([this] { performSetSavaType(); });
}

void AppMainCntlr::performSetSavaType()
{
    if (const auto func = curFuncMdlApp())
        func->setSaveType(3, PelFuncSettingMdl::fIndexByFType(curFuncTypeApp()));
    refreshAfterSettingChange(true, false);
}

void AppMainCntlr::didEndPrinterPnl(bool success, const QString& printerName,
                                    const std::optional<QVariantMap>& printInfo)
{
    // After a cancel the earlier printer and its print settings stay together. On success both are
    // replaced, even when there are no print settings to store.
    if (!success)
        return;
    if (const auto func = curFuncMdlApp()) {
        func->setPrinterName(printerName);
        func->setPrintInfoDict(printInfo);
    }
    refreshAfterSettingChange(true, false);
}

// Exchanges the job's plug-in data: the current IDs and the settings in slot 3 are put aside in
// the old plug-in's model, then those of the new plug-in are brought in. Returns false when the
// plug-in stays the same.
bool AppMainCntlr::switchJobPlugin(PelJobListSettingMdl& job, int oldType, int newType, int menuIndex)
{
    constexpr int kPluginSlot = 3;
    // Any type other than 4 gives an empty ID, so a change between two ordinary functions ends at
    // the comparison below when the job has no plug-in ID.
    const QString newID = newType == 4 ? mPeers->pluginIDAtIndex(menuIndex - 4) : QString();
    const QString oldID = job.jList_PluginID().value_or(QString());
    if (newID == oldID)
        return false;
    // This must come before the next block, which overwrites the job's IDs and slot 3. In the
    // other order the old plug-in would receive the new one's settings.
    if (oldType == 4) {
        if (const auto previous = mPeers->pluginModData(oldID)) {
            previous->setJList_PluginID(job.jList_PluginID());
            previous->setJList_PluginGUID(job.jList_PluginGUID());
            PelFuncSettingMdl::copydataByFIndex(job.jList_FuncSettingMdl().get(),
                                                previous->jList_FuncSettingMdl().get(), kPluginSlot);
        }
    }
    if (newType == 4) {
        if (const auto next = mPeers->pluginModData(newID)) {
            // A plug-in not used before gets its per-job ID here. If creating it fails, the
            // model's plug-in ID stays empty and the job takes over that empty ID, with which
            // showPluginSettingPanel() opens nothing.
            if (next->jList_PluginID().value_or(QString()).isEmpty()) {
                QString perJobID;
                if (mPeers->createPluginJobID(newID, &perJobID) == 0) {
                    next->setJList_PluginGUID(perJobID);
                    next->setJList_PluginID(newID);
                }
            }
            job.setJList_PluginID(next->jList_PluginID());
            job.setJList_PluginGUID(next->jList_PluginGUID());
            PelFuncSettingMdl::copydataByFIndex(next->jList_FuncSettingMdl().get(), job.jList_FuncSettingMdl().get(),
                                                kPluginSlot);
        }
    } else {
        // Only the IDs are emptied. The job's slot 3 keeps its contents, which were also put aside
        // above if the old plug-in has a model.
        job.setJList_PluginID(QString());
        job.setJList_PluginGUID(QString());
    }
    return true;
}
