// AppMainCntlr(OpenApp): state 305 hands the written files to the mail program, an
// application or the job's output plug-in.
#include "AppMainCntlr.h"

#include "AppMainCntlrLinkHooks.h"
#include "KD_Func.h"
#include "KD_Message.h"
#include "PelError.h"
#include "PelFuncSettingMdl.h"
#include "PelJobListSettingMdl.h"
#include "PelPluginHost.h"
#include "PelUtilsMethod.h"

// Carries out the last step of a run by passing the finished files on and choosing the state that
// follows. Both senders work alike: a flag starts false, a failed check throws, one catch-all
// shows the error panel, and the state is set in a single place at the end, 306 after delivery and
// 308 otherwise. The hooks object is created on first use and then kept by the controller. A hook
// that is filled in replaces the normal launcher or window check, and an empty one falls back to
// the default.
AppMainCntlr::LinkHooks& AppMainCntlr::linkHooks() {
    if (!mLinkHooks) mLinkHooks = std::make_shared<LinkHooks>();
    return *mLinkHooks;
}

void AppMainCntlr::openFileOnApp(bool isFinal) {
    bool delivered = false;
    try {
        const int type = curFuncTypeApp();
        // A call with isFinal false takes the same way out as a wrong function type: error panel,
        // then 308.
        if (!isFinal || (type != PelFuncSettingMdl::FuncMail && type != PelFuncSettingMdl::FuncApplication))
            throw PelError(QStringLiteral("Err_UnknownError"));
        const std::shared_ptr<PelFuncSettingMdl> settings = curFuncMdlApp();
        QString application;
        if (type == PelFuncSettingMdl::FuncApplication) {
            // Without settings, or with send type 0, the default path is used. A non-zero type
            // without a name passes on an empty string.
            application = settings && settings->sendAppType() != 0 ? settings->applicationName().value_or(QString())
                                                                    : KD_Func::defaultEvernotePath();
        } else {
            application = PelUtilsMethod::defaultMailAppPath();
        }
        const QStringList files = PelDelivery::existingFiles(cpyWriteFilePathArray().value_or(QStringList()));
        const PelDelivery::Launcher launch =
            linkHooks().launcher ? linkHooks().launcher : PelDelivery::systemLauncher();
        const QString key = type == PelFuncSettingMdl::FuncMail
                                ? PelDelivery::openFilesInMail(application, files, launch)
                                : PelDelivery::openFilesWithApplication(application, files, launch);
        // Both openers report through a message key, where empty means success. Throwing the key
        // sends their failures through the same handler as the checks above.
        if (!key.isEmpty()) throw PelError(key);
        delivered = true;
    } catch (...) {
        // The exception is captured here because current_exception() is only set inside this
        // handler on this thread; called within the lambda on another thread it would be null.
        const std::exception_ptr error = std::current_exception();
        performOnMainWaiting([error] { KD_Message::showErrorPanel(error); });
    }
    setAppStateNum(delivered ? 306 : 308);
}

void AppMainCntlr::sendFileToPlugin() {
    bool delivered = false;
    try {
        if (curFuncTypeApp() != PelFuncSettingMdl::FuncPlugin) throw PelError(QStringLiteral("Err_UnknownError"));
        const QStringList files = cpyWriteFilePathArray().value_or(QStringList());
        if (files.isEmpty()) throw PelError(QStringLiteral("Err_NotFoundFile"));
        const std::shared_ptr<PelJobListSettingMdl> job = curJobListMdl();
        PelOutputPlugin* plugin = job ? pluginObjectByID(job->jList_PluginID().value_or(QString())) : nullptr;
        // Without the hook the process window counts as shown.
        const bool windowShown = linkHooks().isProcWindowVisible ? linkHooks().isProcWindowVisible() : true;
        // Must stay ahead of the uses of job below: a non-null plug-in proves that job is non-null
        // too.
        if (!windowShown || !plugin) throw PelError(QStringLiteral("Err_UnknownError"));
        const std::shared_ptr<PelFuncSettingMdl> settings = job->jList_FuncSettingMdl();
        // Files are marked for deletion unless the settings explicitly ask to leave them, so a job
        // without settings gives true.
        const bool deleteAfterUse = !(settings && settings->isLeaveFile());
        setIsShowedPluginWin(true);
        // The plug-in runs its own windows over the process window.
        const int code = plugin->executeOperationWithID(job->jList_PluginGUID().value_or(QString()), files,
                                                        deleteAfterUse, mUI->processWindowForPlugin());
        // Lowered before the code is tested, so a non-zero result does not leave the flag set.
        setIsShowedPluginWin(false);
        if (code != 0)
            throw PelError(QStringLiteral("Err_NotPossibleContinue"),
                           QVariantMap{{QString::fromLatin1(PelError::kPluginErrCodeKey), code}});
        delivered = true;
    } catch (...) {
        KD_Message::showErrorPanel(std::current_exception());
    }
    setAppStateNum(delivered ? 306 : 308);
}
