// PelAgentSession: the running link with the menu-bar agent: the launch query at start, the
// five 'thZQ' event handlers and the agent's quit, the scan starters they call, and the
// settings record the agent reads. The rules and the wire records are PelAgentLink's; this
// puts them together with the controller's state, jobs and window.
//
// The controller owns one for its whole life and offers its calls under their own names.
// The handlers run on the main thread and name this object until releaseAgentTarget.
#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <optional>

class AppMainCntlr;

class PelAgentSession {
public:
    explicit PelAgentSession(AppMainCntlr& cntlr) : mCntlr(cntlr) {}
    PelAgentSession(const PelAgentSession&) = delete;
    PelAgentSession& operator=(const PelAgentSession&) = delete;

    // Once, from init: launches the agent when needed, asks it why the application was
    // launched, listens for events under the application's bundle identifier and installs
    // the handlers (the five 'thZQ' events and the agent's quit). Without the agent nothing
    // is installed.
    void setAppleEvent();
    bool launchTaskApp(const QString& path);
    // The launch query to the agent at `path`; fills the controller's launch information.
    void sendAEToPerchApp(const QString& path);
    // At quit: no more events; the agent's address is dropped.
    void releaseAgentTarget();
    // The agent's bundle identifier (the data of its 'bund' address); empty without one.
    QString targetDescForAE() const { return mTargetDescForAE; }

    // The scan starters (also used at launch for launch types 2 and 1).
    void scanFromPerchDeviceBtn(int connectStatus, uint32_t btnStatus, bool isLaunchApp);
    void scanFromPerchMenu(int jobNum);
    void exeJobScanByLogin(int slot);
    bool isValidScanByDviceBtn() const;

    // The settings record "ZQ_AppSetting".
    void saveAppSettingForLogin();
    std::optional<QVariantMap> pipeAppSettingForLogin() const;
    QVariantList pipeJobMdlArrayForLogin() const;

private:
    AppMainCntlr& mCntlr;
    QString mTargetDescForAE;
};
