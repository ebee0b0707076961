// AppMainCntlrMemberPeers: the application's peers, each call forwarded to the controller's
// own member of the output, printing, delivery, plug-in and agent concerns.
#pragma once

#include "AppMainCntlrPeers.h"

class AppMainCntlr;

// Turns the do-nothing defaults of AppMainCntlrPeers into real work by calling back into one
// controller. The forward declaration is enough here because the class stores just a pointer; the
// bodies that use the controller's members are in the .cpp file.
class AppMainCntlrMemberPeers : public AppMainCntlrPeers {
public:
    // Stores the pointer unchecked, and the methods dereference it without a test, so it must not
    // be null.
    explicit AppMainCntlrMemberPeers(AppMainCntlr* cntlr) : mCntlr(cntlr) {}

    void readImgFiles() override;
    void readImgFileForJobScn(int index, const QImage& preview, const QImage& thumbnail) override;
    void checkRotateAndRemakeImg() override;
    void renameAndMoveFiles() override;
    void exePrintImgFiles() override;
    void openFileOnApp(bool isFinal) override;
    void sendFileToPlugin() override;
    void checkClosePDF() override;
    void initWriteFilePathArray() override;
    void releaseWriteFilePathArray(bool deleteFiles) override;
    QString firstWrittenFilePath() const override;
    void clearTmpWriteFileNames() override;
    void createPluginArray() override;
    void checkPluginAndSetup() override;
    void releasePluginArray() override;
    void setupAndAddDataToPluginDict() override;
    int copyPluginJobID(const PelJobListSettingMdl& job, QString* newID) override;
    void deletePluginJobID(const PelJobListSettingMdl& job) override;
    QString pluginIDAtIndex(int index) const override;
    std::shared_ptr<PelJobListSettingMdl> pluginModData(const QString& pluginID) const override;
    // Unlike the plain forwards, this one has logic of its own: the plug-in lookup and the error
    // alert.
    int createPluginJobID(const QString& pluginID, QString* newID) override;
    void setAppleEvent() override;
    void saveAppSettingForLogin() override;
    void releaseAgentTarget() override;
    void scanFromPerchMenu(int jobNum) override;
    void scanFromPerchDeviceBtn(int connectStatus, uint32_t btnStatus, bool isLaunchApp) override;

private:
    // Not owned. The controller must outlive this object and any detached thread still inside one
    // of its calls.
    AppMainCntlr* mCntlr;
};
