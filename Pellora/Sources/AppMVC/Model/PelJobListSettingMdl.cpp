/*
 * Builds, copies, stores and reloads single jobs, and makes the small images shown for them. The
 * factory and Evernote builders start from the blank job and then adjust its title, function and
 * two settings models. Storing writes a flat dictionary with the two models nested in it; loading
 * starts from a freshly constructed job and overwrites just the values that read correctly.
 * Application lookups, icons and localized text come through pelModelEnv, so an installed
 * environment changes what these methods produce. Callers pass slots, while the stored number is
 * the slot minus one.
 */
#include "PelJobListSettingMdl.h"

#include "PelModelEnv.h"
#include "PelStoredValue.h"

#include <QFileInfo>

namespace {

constexpr int kIconSize = 16;
constexpr int kScanBtnThemeIcon = 3;

// Slots in 0 to 11, also when a negative number is read as unsigned.
bool isListSlot(int slot)
{
    // One comparison covers both ends: -1 becomes 4294967295, which is above 11.
    return static_cast<unsigned>(slot) <= static_cast<unsigned>(PelJobListSettingMdl::kMaxSlot);
}

// Stretches to a square without keeping proportions; a null image stays null, so callers can pass
// on a failed lookup directly.
QImage iconSized(const QImage& image)
{
    if (image.isNull())
        return QImage();
    return image.scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString localized(const char* key)
{
    return pelModelEnv().localizedString(QLatin1String(key));
}

}  // namespace

// The three optional strings start as present but empty, not as none, so a new job writes their
// keys when stored. The number and function type keep their in-class value of -1 until a setter
// runs.
PelJobListSettingMdl::PelJobListSettingMdl()
    : mJList_Title(QString()),
      mJList_FuncSettingMdl(std::make_shared<PelFuncSettingMdl>()),
      mJList_ScanSettingMdl(std::make_shared<PelScanSettingMdl>()),
      mJList_PluginID(QString()),
      mJList_PluginGUID(QString())
{
}

// Slot 0 stores -1, the same number a new job starts with, and slot 11 stores 10. A slot out of
// range is ignored silently, so the earlier number survives.
void PelJobListSettingMdl::setJList_Num(int slot)
{
    if (isListSlot(slot))
        mJList_Num = slot - 1;
}

// The slot is checked before anything is built, and the builders below rely on the null result to
// refuse a bad slot.
std::unique_ptr<PelJobListSettingMdl> PelJobListSettingMdl::initWithBlankJobMdlIndex(int slot)
{
    if (!isListSlot(slot))
        return nullptr;
    auto job = std::make_unique<PelJobListSettingMdl>();
    job->setJList_Num(slot);
    job->setJList_Title(QString());
    job->setJList_FunctionType(PelFuncSettingMdl::FuncSave);
    return job;
}

// Slots 5 to 11 match no case and stay blank save jobs.
std::unique_ptr<PelJobListSettingMdl> PelJobListSettingMdl::initWithJobIndex(int slot)
{
    auto job = initWithBlankJobMdlIndex(slot);
    if (!job || !job->mJList_FuncSettingMdl || !job->mJList_ScanSettingMdl)
        return job;
    PelFuncSettingMdl& func = *job->mJList_FuncSettingMdl;
    // A file format is set at the index of a function type. A case that changes the job's function
    // must therefore pass that function's index, as the mail and application cases do, or the
    // format lands on a different function.
    const int saveSlot = PelFuncSettingMdl::fIndexByFType(PelFuncSettingMdl::FuncSave);
    switch (slot) {
    case kFreeScanSlot:
        // The free scan's title is the key itself: the job table draws row 0 with its own text.
        job->setJList_Title(QStringLiteral("FirstScanTitle"));
        // Status 1 is the value for which createScanBtnImg returns a badge.
        job->setJList_ScanBtnStatus(1);
        job->setJList_IsContinueScan(true);
        break;
    case kHeadingSlot:
        job->setJList_Title(QStringLiteral("JobsTitle"));
        break;
    case 2:
        job->setJList_Title(localized("JobList_Def01"));
        func.setFileFormatType(PelFuncSettingMdl::FormatPDF, saveSlot);
        break;
    case 3: {
        job->setJList_Title(localized("JobList_Def02"));
        job->setJList_FunctionType(PelFuncSettingMdl::FuncMail);
        func.setFileFormatType(PelFuncSettingMdl::FormatPDF,
                               PelFuncSettingMdl::fIndexByFType(PelFuncSettingMdl::FuncMail));
        break;
    }
    case 4: {
        // An empty path means the application was not found, and the slot then becomes a PDF save
        // job with another title. When it is found, the path returned by the lookup, not the name
        // "iPhoto", is stored as the application name.
        const QString photoApp = pelModelEnv().applicationPath(QStringLiteral("iPhoto"));
        if (!photoApp.isEmpty()) {
            job->setJList_Title(localized("JobList_Def03_01"));
            job->setJList_FunctionType(PelFuncSettingMdl::FuncApplication);
            func.setFileFormatType(PelFuncSettingMdl::FormatJPEG, PelFuncSettingMdl::fIndexByFType(
                                                                      PelFuncSettingMdl::FuncApplication));
            func.setApplicationName(photoApp);
            job->mJList_ScanSettingMdl->setIsFullAutoMode(false);
        } else {
            job->setJList_Title(localized("JobList_Def03_02"));
            func.setFileFormatType(PelFuncSettingMdl::FormatPDF, saveSlot);
        }
        break;
    }
    default:
        break;
    }
    return job;
}

// Both variants choose their target through the send-application type and set no application name.
// They differ in title and format, and variant 0 also turns on setIsRecCharDir. For another
// evernoteNum neither branch runs and the blank job is returned.
std::unique_ptr<PelJobListSettingMdl> PelJobListSettingMdl::initEvernoteJob(int slot, int evernoteNum)
{
    auto job = initWithBlankJobMdlIndex(slot);
    if (!job || !job->mJList_FuncSettingMdl || !job->mJList_ScanSettingMdl)
        return job;
    PelFuncSettingMdl& func = *job->mJList_FuncSettingMdl;
    PelScanSettingMdl& scan = *job->mJList_ScanSettingMdl;
    const int appSlot = PelFuncSettingMdl::fIndexByFType(PelFuncSettingMdl::FuncApplication);
    if (evernoteNum == 0) {
        job->setJList_Title(localized("JobList_Def04"));
        job->setJList_FunctionType(PelFuncSettingMdl::FuncApplication);
        func.setFileFormatType(PelFuncSettingMdl::FormatPDF, appSlot);
        func.setSendAppType(PelFuncSettingMdl::SendEvernote);
        scan.setIsFullAutoMode(false);
        scan.setIsRecCharDir(true);
    } else if (evernoteNum == 1) {
        job->setJList_Title(localized("JobList_Def05"));
        job->setJList_FunctionType(PelFuncSettingMdl::FuncApplication);
        func.setFileFormatType(PelFuncSettingMdl::FormatJPEG, appSlot);
        func.setSendAppType(PelFuncSettingMdl::SendEvernote);
        scan.setIsFullAutoMode(false);
    }
    return job;
}

std::unique_ptr<PelJobListSettingMdl> PelJobListSettingMdl::copy() const
{
    auto job = std::make_unique<PelJobListSettingMdl>();
    // The setter expects a slot, so one is added back: number 4 goes in as slot 5 and is stored as
    // 4 again, and -1 goes in as slot 0.
    job->setJList_Num(mJList_Num + 1);
    if (mJList_Title)
        job->setJList_Title(mJList_Title);
    job->setJList_FunctionType(mJList_FunctionType);
    job->setJList_ScanBtnStatus(mJList_ScanBtnStatus);
    job->setJList_IsContinueScan(mJList_IsContinueScan);
    job->setJList_IsConfirmOutput(mJList_IsConfirmOutput);
    // The models are held by shared pointer, so they are copied as objects; handing over the
    // pointer would let a change to one job show up in the other. The list of refused values is
    // not carried over.
    if (mJList_FuncSettingMdl)
        job->setJList_FuncSettingMdl(mJList_FuncSettingMdl->copy());
    if (mJList_ScanSettingMdl)
        job->setJList_ScanSettingMdl(mJList_ScanSettingMdl->copy());
    if (mJList_PluginID)
        job->setJList_PluginID(mJList_PluginID);
    if (mJList_PluginGUID)
        job->setJList_PluginGUID(mJList_PluginGUID);
    return job;
}

// What appPath means depends on the type: for printing it is a name that is looked up first, while
// for applications and plug-ins it is used as a path directly. Saving and mail ignore it. An empty
// path or failed lookup gives a null image.
QImage PelJobListSettingMdl::createFuncTypeImg(int type, const QString& appPath, bool /*isMinSize*/)
{
    const PelModelEnv& env = pelModelEnv();
    switch (type) {
    case PelFuncSettingMdl::FuncSave:
        return iconSized(env.folderIcon());
    case PelFuncSettingMdl::FuncMail: {
        const QString mailApp = env.defaultMailAppPath();
        return mailApp.isEmpty() ? QImage() : iconSized(env.fileIcon(mailApp));
    }
    case PelFuncSettingMdl::FuncPrint: {
        const QString app = appPath.isEmpty() ? QString() : env.applicationPath(appPath);
        return app.isEmpty() ? QImage() : iconSized(env.fileIcon(app));
    }
    case PelFuncSettingMdl::FuncApplication:
        return appPath.isEmpty() ? QImage() : iconSized(env.fileIcon(appPath));
    case PelFuncSettingMdl::FuncPlugin:
        // The path must be an existing regular file, so a directory is turned down here. A file
        // that does not decode as an image gives a null QImage, which iconSized passes through.
        if (appPath.isEmpty() || !QFileInfo(appPath).isFile())
            return QImage();
        return iconSized(QImage(appPath));
    default:
        return QImage();
    }
}

QImage PelJobListSettingMdl::createScanBtnImg(int status, bool /*isMinSize*/)
{
    if (status != 1)
        return QImage();
    // Unlike the function icons, this image is returned at the size the environment supplies.
    return pelModelEnv().themeIcon(kScanBtnThemeIcon);
}

// A string set to none or a null model writes no key, and on loading an absent key leaves what the
// constructor made. Key names must stay identical to those in initWithJobListMdlDict, or stored
// values are lost on reload.
QVariantMap PelJobListSettingMdl::jobListMdlToDict() const
{
    using namespace PelStoredValue;
    QVariantMap d;
    // The number is stored as it is held, slot minus one, so slot 2 writes 1; the reader adds the
    // one back before calling the setter.
    d.insert(QStringLiteral("JLMdlJList_NumKey"), intValue(mJList_Num));
    if (mJList_Title)
        d.insert(QStringLiteral("JLMdlJList_TitleKey"), *mJList_Title);
    d.insert(QStringLiteral("JLMdlJList_FunctionTypeKey"), intValue(mJList_FunctionType));
    d.insert(QStringLiteral("JLMdlJList_ScanBtnStatusKey"), intValue(mJList_ScanBtnStatus));
    d.insert(QStringLiteral("JLMdlJList_IsContinueScanKey"), boolValue(mJList_IsContinueScan));
    d.insert(QStringLiteral("JLMdlJList_IsConfirmOutputKey"), boolValue(mJList_IsConfirmOutput));
    if (mJList_FuncSettingMdl)
        d.insert(QStringLiteral("JLMdlJList_FuncSettingMdlKey"), mJList_FuncSettingMdl->funcMdlToDict());
    if (mJList_ScanSettingMdl)
        d.insert(QStringLiteral("JLMdlJList_ScanSettingMdlKey"), mJList_ScanSettingMdl->scanMdlToDict());
    if (mJList_PluginID)
        d.insert(QStringLiteral("JLMdlJList_PluginIDKey"), *mJList_PluginID);
    if (mJList_PluginGUID)
        d.insert(QStringLiteral("JLMdlJList_PluginGUIDKey"), *mJList_PluginGUID);
    return d;
}

std::unique_ptr<PelJobListSettingMdl> PelJobListSettingMdl::initWithJobListMdlDict(const QVariantMap* dict,
                                                                                 bool isFoaMode)
{
    using namespace PelStoredValue;
    auto job = std::make_unique<PelJobListSettingMdl>();
    if (!dict)
        return job;
    const QVariantMap& d = *dict;
    // The log is not handed to the read calls, yet it supplies their refusals at the end, so it
    // has to be created before the first read and live past the last.
    RefusalLog refused;
    // Numbers -1 to 10 belong to slots 0 to 11; anything else keeps the new job's -1.
    if (auto v = readInt32(d, QStringLiteral("JLMdlJList_NumKey"), -1, kMaxSlot - 1))
        job->setJList_Num(*v + 1);
    if (auto v = readString(d, QStringLiteral("JLMdlJList_TitleKey")))
        job->setJList_Title(*v);
    // This must come after the title is read, since a new job's title is empty and would make
    // every job look blank, and before the output settings are read, which need the answer. A
    // free-scan job with no title still gives false.
    const bool isBlank = !isFoaMode && job->isBlankJob();
    if (auto v = readInt32(d, QStringLiteral("JLMdlJList_FunctionTypeKey"), -1, PelFuncSettingMdl::FuncPlugin))
        job->setJList_FunctionType(*v);
    if (auto v = readInt32(d, QStringLiteral("JLMdlJList_ScanBtnStatusKey")))
        job->setJList_ScanBtnStatus(*v);
    if (auto v = readBool(d, QStringLiteral("JLMdlJList_IsContinueScanKey")))
        job->setJList_IsContinueScan(*v);
    if (auto v = readBool(d, QStringLiteral("JLMdlJList_IsConfirmOutputKey")))
        job->setJList_IsConfirmOutput(*v);
    // A stored dictionary replaces the constructor's model as a whole; without one, the default
    // model stays, so a loaded job is not left without output settings for lack of the key.
    if (auto v = readDict(d, QStringLiteral("JLMdlJList_FuncSettingMdlKey")))
        job->setJList_FuncSettingMdl(PelFuncSettingMdl::initWithFuncMdlDict(*v, isBlank));
    if (auto v = readDict(d, QStringLiteral("JLMdlJList_ScanSettingMdlKey")))
        job->setJList_ScanSettingMdl(PelScanSettingMdl::initWithScanMdlDict(*v));
    if (auto v = readString(d, QStringLiteral("JLMdlJList_PluginIDKey")))
        job->setJList_PluginID(*v);
    if (auto v = readString(d, QStringLiteral("JLMdlJList_PluginGUIDKey")))
        job->setJList_PluginGUID(*v);
    // Refusals become plain text on the job here because the log ends with this method;
    // jobListFromDict later adds the job's name to them.
    for (const Refusal& refusal : refused.refusals())
        job->mRefusedStoredValues.append(refusal.key + QStringLiteral(": ") + refusal.value);
    return job;
}
