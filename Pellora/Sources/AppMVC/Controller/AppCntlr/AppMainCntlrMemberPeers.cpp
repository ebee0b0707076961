/*
 * Passes the workflow's requests for output, plug-in and agent work to the controller held in
 * mCntlr. Nearly every method is a single call with the same arguments, so results, alerts and
 * threading are those of the controller's member, and a call runs on whichever thread made it.
 * Creating a plug-in job id is the exception: it finds the plug-in, calls it and reports a failure
 * here. No state is kept between calls, so any needed order has to come from the caller.
 */
#include "AppMainCntlrMemberPeers.h"

#include "AppMainCntlr.h"
#include "PelOutputPlugin.h"

void AppMainCntlrMemberPeers::readImgFiles() { mCntlr->readImgFiles(); }
void AppMainCntlrMemberPeers::readImgFileForJobScn(int index, const QImage& preview, const QImage& thumbnail)
{
    mCntlr->readImgFileForJobScn(index, preview, thumbnail);
}
void AppMainCntlrMemberPeers::checkRotateAndRemakeImg() { mCntlr->checkRotateAndRemakeImg(); }
void AppMainCntlrMemberPeers::renameAndMoveFiles() { mCntlr->renameAndMoveFiles(); }
void AppMainCntlrMemberPeers::exePrintImgFiles() { mCntlr->exePrintImgFiles(); }
void AppMainCntlrMemberPeers::openFileOnApp(bool isFinal) { mCntlr->openFileOnApp(isFinal); }
void AppMainCntlrMemberPeers::sendFileToPlugin() { mCntlr->sendFileToPlugin(); }
void AppMainCntlrMemberPeers::checkClosePDF() { mCntlr->checkClosePDF(); }
void AppMainCntlrMemberPeers::initWriteFilePathArray() { mCntlr->initWriteFilePathArray(); }
void AppMainCntlrMemberPeers::releaseWriteFilePathArray(bool deleteFiles)
{
    mCntlr->releaseWriteFilePathArray(deleteFiles);
}
QString AppMainCntlrMemberPeers::firstWrittenFilePath() const { return mCntlr->writeFilePathAtIndex(0); }
// std::nullopt sets the edited names to "no list", which is a different value from a list with no
// entries.
void AppMainCntlrMemberPeers::clearTmpWriteFileNames() { mCntlr->setTmpWriteFileNameArray(std::nullopt); }
void AppMainCntlrMemberPeers::createPluginArray() { mCntlr->createPluginArray(); }
void AppMainCntlrMemberPeers::checkPluginAndSetup() { mCntlr->checkPluginAndSetup(); }
void AppMainCntlrMemberPeers::releasePluginArray() { mCntlr->releasePluginArray(); }
void AppMainCntlrMemberPeers::setupAndAddDataToPluginDict() { mCntlr->setupAndAddDataToPluginDict(); }
// Adds no alert of its own: callers expect a non-zero code to have been shown already, so the
// controller's member has to do that.
int AppMainCntlrMemberPeers::copyPluginJobID(const PelJobListSettingMdl& job, QString* newID)
{
    return mCntlr->copyPluginJobID(job, newID);
}
void AppMainCntlrMemberPeers::deletePluginJobID(const PelJobListSettingMdl& job) { mCntlr->deletePluginJobID(job); }
void AppMainCntlrMemberPeers::setAppleEvent() { mCntlr->setAppleEvent(); }
void AppMainCntlrMemberPeers::saveAppSettingForLogin() { mCntlr->saveAppSettingForLogin(); }
void AppMainCntlrMemberPeers::releaseAgentTarget() { mCntlr->releaseAgentTarget(); }
void AppMainCntlrMemberPeers::scanFromPerchMenu(int jobNum) { mCntlr->scanFromPerchMenu(jobNum); }
void AppMainCntlrMemberPeers::scanFromPerchDeviceBtn(int connectStatus, uint32_t btnStatus, bool isLaunchApp)
{
    mCntlr->scanFromPerchDeviceBtn(connectStatus, btnStatus, isLaunchApp);
}
QString AppMainCntlrMemberPeers::pluginIDAtIndex(int index) const { return mCntlr->pluginIDAtIndex(index); }
std::shared_ptr<PelJobListSettingMdl> AppMainCntlrMemberPeers::pluginModData(const QString& pluginID) const
{
    return mCntlr->pluginModData(pluginID);
}
int AppMainCntlrMemberPeers::createPluginJobID(const QString& pluginID, QString* newID)
{
    PelOutputPlugin* plugin = mCntlr->pluginObjectByID(pluginID);
    // Without the plug-in, the result is -1 with no alert, and newID is left as the caller passed
    // it.
    if (!plugin)
        return -1;
    const int code = plugin->createID(newID);
    // The alert is raised here, so a caller that shows the code again would alert twice. For
    // example, code 5 is shown once and then returned as 5, while 0 returns silently.
    if (code != 0)
        AppMainCntlr::showPluginError(code);
    return code;
}
