// AppMainCntlrPeers: the work of the output, printing, delivery, plug-in and agent concerns
// that the workflow concerns (state machine, scan run, job selection, quit) start. The
// controller reaches them only through this object, so that the workflow can run with
// scripted writers; the default object does nothing and answers neutrally, and
// AppMainCntlr::memberPeers() gives the one that calls the controller's own members.
//
// "Thread" below: the controller calls it on a new detached thread; otherwise on the main
// thread.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

class PelJobListSettingMdl;

class AppMainCntlrPeers {
public:
    virtual ~AppMainCntlrPeers() = default;

    // ---- Output steps of the state machine ---------------------------------------------
    // State 301 (thread): write every page of a free scan.
    virtual void readImgFiles() {}
    // A job-scan page arrived (thread): show it and write it at once.
    virtual void readImgFileForJobScn(int /*index*/, const QImage& /*preview*/, const QImage& /*thumbnail*/) {}
    // State 303 (thread): the passing state after the confirm view.
    virtual void checkRotateAndRemakeImg() {}
    // State 304 (thread): final names and folders.
    virtual void renameAndMoveFiles() {}
    // State 302: print the pages.
    virtual void exePrintImgFiles() {}
    // State 305 for mail and applications (thread).
    virtual void openFileOnApp(bool /*isFinal*/) {}
    // State 305 for plug-ins.
    virtual void sendFileToPlugin() {}

    // ---- Written files -----------------------------------------------------------------
    virtual void checkClosePDF() {}
    virtual void initWriteFilePathArray() {}
    // Drops the written-file list; true deletes the files too.
    virtual void releaseWriteFilePathArray(bool /*deleteFiles*/) {}
    // The first written file; empty when none.
    virtual QString firstWrittenFilePath() const { return {}; }
    // Drops the names edited at confirm.
    virtual void clearTmpWriteFileNames() {}

    // ---- Plug-ins ----------------------------------------------------------------------
    virtual void createPluginArray() {}
    virtual void checkPluginAndSetup() {}
    virtual void releasePluginArray() {}
    virtual void setupAndAddDataToPluginDict() {}
    // Asks the job's plug-in (when loaded) to copy its per-job settings: the plug-in's
    // code (0 success; any other code was already shown to the user) and the new per-job
    // id. Not loaded: 0 and no id.
    virtual int copyPluginJobID(const PelJobListSettingMdl& /*job*/, QString* newID)
    {
        if (newID)
            newID->clear();
        return 0;
    }
    virtual void deletePluginJobID(const PelJobListSettingMdl& /*job*/) {}
    // The id of the loaded plug-in at an index of the function menus' plug-in part; empty
    // when none.
    virtual QString pluginIDAtIndex(int /*index*/) const { return {}; }
    // The plug-in's working job (its default job data); null when the plug-in is unknown.
    virtual std::shared_ptr<PelJobListSettingMdl> pluginModData(const QString& /*pluginID*/) const { return nullptr; }
    // Asks the plug-in for a new per-job id: its code (non-zero codes already shown to the
    // user); -1 without such a plug-in.
    virtual int createPluginJobID(const QString& /*pluginID*/, QString* /*newID*/) { return -1; }

    // ---- Agent link --------------------------------------------------------------------
    // Asks the agent for the launch reason: fills the controller's launch fields.
    virtual void setAppleEvent() {}
    virtual void saveAppSettingForLogin() {}
    virtual void releaseAgentTarget() {}
    virtual void scanFromPerchMenu(int /*jobNum*/) {}
    virtual void scanFromPerchDeviceBtn(int /*connectStatus*/, uint32_t /*btnStatus*/, bool /*isLaunchApp*/) {}
    // Tells the agent whether it may watch the scanner's key.
    virtual void sendChangeValidWatchingDeviceBtn(bool /*valid*/) {}
};
