// The settings checks run before a scan, before the output and when a critical control
// changes: each refuses a setting with which the job cannot produce its output, shows its
// message, and puts a changed control back.
#include "AppMainCntlr.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "KD_Func.h"
#include "KD_Message.h"
#include "PelError.h"
#include "PelUtilsMethod.h"

namespace {

// The sender's new value when the sender is the control with `tag`.
std::optional<QVariant> senderValue(const AppMainCntlr::CntlSender& sender, int tag, const AppMainCntlrUI* ui)
{
    if (sender.tag != tag)
        return std::nullopt;
    if (sender.value.isValid())
        return sender.value;
    // When the sender carries no value, the control itself is asked. Without a window the result
    // is still an engaged optional, holding an invalid QVariant that toInt() reads as 0.
    return ui ? ui->controlValue(tag) : QVariant();
}

}  // namespace

// Returns false in every case, so a check can show its message and refuse in one return statement.
bool AppMainCntlr::refuseCheck(const char* msgKey)
{
    KD_Message::showErrorPanel(PelError(QString::fromLatin1(msgKey)));
    return false;
}

// An empty string means there is no folder: type 3 without a function model or a stored path, or a
// type outside 0 to 3. checkSavePath() turns that into its own message.
QString AppMainCntlr::saveFolderForType(const PelFuncSettingMdl* func, int fIndex, int saveType)
{
    switch (saveType) {
    case 0: return KD_Func::defaultPictureFolder();
    case 1: return KD_Func::defaultDocumentFolder();
    case 2: return KD_Func::defaultDesktopPath();
    case 3: return func ? func->fileSavePath(fIndex).value_or(QString()) : QString();
    default: return QString();
    }
}

// The title comes from the value the sender carries, else from the field when the title or start
// control asks, else from the job. In other states or scan modes the check passes without looking.
bool AppMainCntlr::checkJobTitle(const CntlSender& sender)
{
    if (!isMainTopState() || curScanModeType() != 1)
        return true;
    const auto job = curJobListMdl();
    // Without a job there is no title to check; the selection check reports it.
    if (!job)
        return true;
    const QString stored = job->jList_Title() ? *job->jList_Title() : QString();
    bool fromField = false;
    QString title = stored;
    if (sender.tag == kTagJobTitle && sender.value.isValid()) {
        title = sender.value.toString();
        fromField = true;
    } else if (sender.tag == kTagJobTitle || sender.tag == kTagStart) {
        // Without a title field (no window) the stored title is checked.
        const QVariant field = mUI->controlValue(kTagJobTitle);
        if (field.isValid()) {
            title = field.toString();
            fromField = true;
        }
    }
    const auto trimmed = PelUtilsMethod::deleteSpaceHeadAndTail(title);
    // A missing result and an empty one both count as no title. The field then gets the job's
    // stored title back, and the job itself is untouched.
    if (!trimmed || trimmed->isEmpty()) {
        mUI->setControlValue(kTagJobTitle, stored);
        return refuseCheck("Err_NonJobTitle");
    }
    // The trimmed title goes back into the control and not into the job.
    // controlTextDidEndEditing() relies on this: it reads the control again after the check and
    // stores that text.
    if (fromField)
        mUI->setControlValue(kTagJobTitle, *trimmed);
    return true;
}

bool AppMainCntlr::checkSendToApplication(const CntlSender& sender)
{
    const auto func = curFuncMdlApp();
    if (!func || curFuncTypeApp() != PelFuncSettingMdl::FuncApplication)
        return true;
    // The same gate stands in several checks: the main state counts only with scan mode type 1,
    // while the confirm state counts with either mode.
    if (!((isMainTopState() && curScanModeType() == 1) || isConfirmFuncState()))
        return true;
    const int stored = func->sendAppType();
    int type = stored;
    if (auto value = senderValue(sender, kTagSendApp, mUI.get()))
        type = value->toInt();
    // Other types have no path to test yet. Type 2, for example, must pass here because
    // changeMainSettings() stores it and then opens the panel where the application is chosen.
    if (type != 0 && type != 1)
        return true;
    const QString path = type == 0 ? KD_Func::defaultEvernotePath() : func->applicationName().value_or(QString());
    if (KD_Func::isExistsFile(path))
        return true;
    // The model still holds the old type at this point, so the control can be set back from it.
    // This happens whichever control started the check.
    mUI->setControlValue(kTagSendApp, stored);
    return refuseCheck("Err_NonAppPath");
}

// Takes the stored settings into local variables, lays the sender's new value over the one it
// belongs to, and judges the combination. The models are only read, so a refusal has nothing to
// undo in them.
bool AppMainCntlr::checkFileFormat(const CntlSender& sender)
{
    const int f = curFuncTypeApp();
    if (f == 2 || !((isMainTopState() && curScanModeType() == 1) || isConfirmFuncState()))
        return true;
    const auto func = curFuncMdlApp();
    auto scan = curScnMdlApp();
    // Without a current scan model the job's own scan settings are judged. If neither exists, or
    // there is no function model, the check passes.
    if (!scan) {
        if (const auto job = curJobListMdl())
            scan = job->jList_ScanSettingMdl();
    }
    if (!func || !scan)
        return true;
    const int fIndex = PelFuncSettingMdl::fIndexByFType(f);
    const int storedFormat = func->fileFormatType(fIndex);
    bool jpeg = storedFormat == 2;
    bool fullAuto = scan->isFullAutoMode();
    bool driver = scan->isUseDriverSetting();
    bool autoColor = scan->scnStColType() == 3;
    const bool detect = scan->ccap_KDI_DETECTPAGETYPE() == 1;
    const bool detectMode = scan->ccap_KDI_DETECTPAGETYPE_MODE() == 0 || scan->ccap_KDI_DETECTPAGETYPE_MODE() == 2;
    const bool blackAndWhite = scan->icap_PIXELTYPE() == 0;

    // The value is kept in the control's own terms. The two-choice controls count 0 as on and 1 as
    // off, so a stored full auto mode of true is restored as 0.
    int restoreValue = 0;
    bool restorable = true;
    // senderValue() answers only for a matching tag, so one branch at most runs. In each, the
    // local copy takes the new value while restoreValue is read from the model, which still has
    // the old one.
    if (auto value = senderValue(sender, kTagFullAuto, mUI.get())) {
        fullAuto = value->toInt() == 0;
        restoreValue = scan->isFullAutoMode() ? 0 : 1;
    } else if (auto value = senderValue(sender, kTagColor, mUI.get())) {
        autoColor = value->toInt() == 3;
        restoreValue = scan->scnStColType();
    } else if (auto value = senderValue(sender, kTagDriverSetting, mUI.get())) {
        driver = value->toInt() == 0;
        restoreValue = scan->isUseDriverSetting() ? 0 : 1;
    } else if (auto value = senderValue(sender, kTagFileFormat, mUI.get())) {
        jpeg = value->toInt() == 2;
        restoreValue = storedFormat;
    } else {
        restorable = false;
    }
    // With full auto on, or a format other than 2, nothing is refused. Otherwise the driver switch
    // selects the rule. Driver off: colour type 3 refuses. Driver on: the colour type is ignored,
    // and page detection 1 with mode 0 or 2 refuses, as does pixel type 0.
    const bool refused = jpeg && !fullAuto && (driver ? ((detect && detectMode) || blackAndWhite) : autoColor);
    if (!refused)
        return true;
    if (restorable) {
        const int tag = sender.tag;
        // The control is put back after this call has returned. The tag is copied first because
        // the lambda outlives the reference to the sender.
        performOnMainLater([this, tag, restoreValue] { controllChangeFromCheckFileFormatPfrm(tag, restoreValue); });
    }
    return refuseCheck("Err_NotCreateJpegFromAutoBW");
}

void AppMainCntlr::controllChangeFromCheckFileFormatPfrm(int tag, int value)
{
    if (tag == kTagFullAuto || tag == kTagDriverSetting || tag == kTagColor || tag == kTagFileFormat)
        mUI->setControlValue(tag, value);
}

bool AppMainCntlr::checkSavePath(const CntlSender& sender)
{
    const auto func = curFuncMdlApp();
    if (!func)
        return true;
    const int f = curFuncTypeApp();
    // Function type 4 needs a save folder only when its file is to be left behind; types 0 and 3
    // need one in any case.
    if (!(f == 0 || f == 3 || (f == 4 && func->isLeaveFile())))
        return true;
    if (!((isMainTopState() && curScanModeType() == 1) || isConfirmFuncState()))
        return true;
    const int fIndex = PelFuncSettingMdl::fIndexByFType(f);
    const int stored = func->saveType(fIndex);
    int type = stored;
    if (auto value = senderValue(sender, kTagSaveFolder, mUI.get()))
        type = value->toInt();
    // Type 4 passes because it stands for a folder still to be chosen: changeMainSettings() stores
    // it and opens the folder panel.
    if (type < 0 || type > 3)
        return true;
    const QString folder = saveFolderForType(func.get(), fIndex, type);
    // The tests go from the general to the particular, so the message names the first thing that
    // fails: no path at all, then no such directory, then no right to read and write it.
    const char* refusal = nullptr;
    if (folder.isEmpty())
        refusal = "Err_NonSaveFilePath";
    else if (!KD_Func::isDirectory(folder))
        refusal = "Err_NotFindSaveFPath";
    else if (!KD_Func::isReadableWritableDirectory(folder))
        refusal = "Err_RightOfAccessFile";
    if (!refusal)
        return true;
    // Only a change of the folder control itself is undone. When another sender starts the check,
    // the control already shows the stored type or is left alone.
    if (sender.tag == kTagSaveFolder)
        mUI->setControlValue(kTagSaveFolder, stored);
    return refuseCheck(refusal);
}

bool AppMainCntlr::checkPrinter(const CntlSender& /*sender*/)
{
    if (curFuncTypeApp() != PelFuncSettingMdl::FuncPrint || !((isMainTopState() && curScanModeType() == 1) || isConfirmFuncState()))
        return true;
    const auto func = curFuncMdlApp();
    // Unlike the other checks, a missing function model is refused here, just like an empty
    // printer name.
    if (func && !func->printerName().isEmpty())
        return true;
    return refuseCheck("Err_NotFoundPrinter");
}

bool AppMainCntlr::checkFoaConfirm_FreeFileName(const CntlSender& /*sender*/)
{
    const int f = curFuncTypeApp();
    const auto func = curFuncMdlApp();
    if (curScanModeType() != 0 || !isConfirmFuncState() || f == 2 || !func)
        return true;
    // With the naming rule in use the typed name plays no part, so it is not looked at.
    if (func->isUseFNSetting(PelFuncSettingMdl::fIndexByFType(f)))
        return true;
    // The name is read from the control and not from the model. Focus leaves the field only after
    // all three tests have passed.
    const QString name = mUI->controlValue(kTagFreeFileName).toString();
    if (name.isEmpty())
        return refuseCheck("Err_NonFileNameForJobScan");
    if (PelUtilsMethod::isHeadCharDotInString(name))
        return refuseCheck("Err_HeadCharDotFileName");
    if (!PelUtilsMethod::isValidNameInString(name))
        return refuseCheck("Err_InValidFileName");
    mUI->clearFirstResponder();
    return true;
}

bool AppMainCntlr::checkJobConfirm_FileName(const CntlSender& /*sender*/)
{
    const int f = curFuncTypeApp();
    if (curScanModeType() != 1 || !isConfirmFuncState() || f == 2)
        return true;
    QStringList names;
    QStringList written;
    // The two lists are filled by one call and used in step below: names[i] is the edited name for
    // written[i].
    mOutputWriters.writtenFilesAndEditedNames(&written, &names);
    for (const QString& name : names) {
        if (name.isEmpty())
            return refuseCheck("Err_NonFileNameForJobScan");
    }
    for (const QString& name : names) {
        if (PelUtilsMethod::isHeadCharDotInString(name))
            return refuseCheck("Err_HeadCharDotFileName");
        if (!PelUtilsMethod::isValidNameInString(name))
            return refuseCheck("Err_InValidFileName");
    }
    for (const QString& path : written) {
        if (!KD_Func::isExistsFile(path))
            return refuseCheck("Err_NotFoundFile");
    }
    // The set drops repeats, so the names a, b, a give 2 against 3 and are refused. The comparison
    // is case-sensitive.
    if (QSet<QString>(names.begin(), names.end()).size() != names.size())
        return refuseCheck("Err_EqualFileNameForJobScan");

    const auto func = curFuncMdlApp();
    const int fIndex = PelFuncSettingMdl::fIndexByFType(f);
    QString destination;
    if (f == 0 || f == 3 || (f == 4 && func && func->isLeaveFile())) {
        destination = saveFolderForType(func.get(), fIndex, func ? func->saveType(fIndex) : -1);
    } else {
        // These types do not save to the user's folder. If their working folder does not exist,
        // the default picture folder is taken as the destination instead.
        destination = f == 4 ? PelUtilsMethod::createAndSendPluginFolderPath(false)
                             : PelUtilsMethod::createAndMailFolderPath();
        if (!KD_Func::isDirectory(destination))
            destination = KD_Func::defaultPictureFolder();
    }
    // The first file's extension stands for the whole list, and suffix() takes only what follows
    // the last dot. Refusing an empty extension also covers an empty list, which makes
    // written.first() below valid.
    const QString extension = written.isEmpty() ? QString() : QFileInfo(written.first()).suffix();
    if (extension.isEmpty())
        return refuseCheck("Err_UnknownError");

    const QString writtenFolder = QFileInfo(written.first()).absolutePath();
    const auto folderFiles = KD_Func::directoryFilesAtPath(writtenFolder);
    if (folderFiles && !folderFiles->isEmpty()) {
        const bool sameFolder = QDir(writtenFolder) == QDir(destination);
        for (int i = 0; i < names.size(); ++i) {
            const QString wanted = names.at(i) + u'.' + extension;
            if (sameFolder) {
                // A file does not collide with itself. With a.pdf and b.pdf written, keeping the
                // name a passes, but naming the first one b meets the existing b.pdf and is
                // refused. Swapping the two names is therefore refused as well.
                const QString own = i < written.size() ? QFileInfo(written.at(i)).fileName() : QString();
                for (const QString& other : *folderFiles) {
                    if (other != own && other == wanted)
                        return refuseCheck("Err_AlreadySameFileForJobScan");
                }
            } else if (KD_Func::isExistsFile(QDir(destination).filePath(wanted))) {
                return refuseCheck("Err_AlreadySameFileForJobScan");
            }
        }
    }
    mUI->clearFirstResponder();
    return true;
}

void AppMainCntlr::setWrittenFilesForTesting(const QStringList& written, const QStringList& editedNames)
{
    mOutputWriters.setWrittenFilesAndEditedNames(written, editedNames);
}

QStringList AppMainCntlr::tmpWriteFileNamesForTesting() const
{
    return mOutputWriters.tmpWriteFileNameArray().value_or(QStringList());
}

bool AppMainCntlr::checkSettingValue(const CntlSender& sender)
{
    // The chain stops at the first refusal, so one run shows one message at most. Each check
    // passes by itself in the states and function types it does not cover, which is why all can be
    // called without conditions.
    return checkJobTitle(sender) && checkSendToApplication(sender) && checkFileFormat(sender) &&
           checkSavePath(sender) && checkPrinter(sender) && checkFoaConfirm_FreeFileName(sender) &&
           checkJobConfirm_FileName(sender);
}
