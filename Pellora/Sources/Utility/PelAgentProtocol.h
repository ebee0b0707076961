// The protocol between the application and its menu-bar agent, shared by both programs:
// event classes, ids and parameter keywords, send modes, and the keys of the launch record
// and of the settings record "ZQ_AppSetting".
#pragma once

#include <QString>

#include <cstdint>

#include "Carbon/AEDesc.h"

namespace PelAgentProtocol {

using kd::carbon::fourCC;
using kd::carbon::OSType;

// Events: the agent's class 'thZQ' with five ids, and the launch query 'evPL'/'CkSt'.
inline constexpr OSType kClassPerch = fourCC("thZQ");
inline constexpr OSType kEventConnect = fourCC("Cnct");
inline constexpr OSType kEventAppData = fourCC("Data");
inline constexpr OSType kEventActiveWindow = fourCC("actW");
inline constexpr OSType kEventVersionPanel = fourCC("verI");
inline constexpr OSType kEventScan = fourCC("Scan");
inline constexpr OSType kClassLaunch = fourCC("evPL");
inline constexpr OSType kEventCheckStatus = fourCC("CkSt");
inline constexpr OSType kKeyParam = fourCC("Parm");
inline constexpr OSType kKeyStatus = fourCC("PmSt");
inline constexpr OSType kKeyLaunched = fourCC("PmLa");
inline constexpr OSType kKeyReturn = fourCC("Rtrn");
// Send modes of the table of events: wait for the reply, or only deliver.
inline constexpr std::int32_t kSendWaitReply = 0x23;
inline constexpr std::int32_t kSendNoReply = 0x20;

// Keys of the launch record and of the settings record.
inline const QString kLaunchTypeKey = QStringLiteral("PELCom_LaunchType");
inline const QString kDataForScanKey = QStringLiteral("PELCom_DataForScan");
inline const QString kAppSettingKey = QStringLiteral("ZQ_AppSetting");
inline const QString kIsModalKey = QStringLiteral("ZQ_IsModal");
inline const QString kAppStateKey = QStringLiteral("ZQ_AppState");
inline const QString kStartAppPlugInScnKey = QStringLiteral("ZQ_StartAppPlugInScn");
inline const QString kShowIcnLogInPCKey = QStringLiteral("ZQ_ShowIcnLogInPC");
inline const QString kJobMdlArrayKey = QStringLiteral("ZQ_JobMdlArray");
inline const QString kMenuBtnStateKey = QStringLiteral("ZQMenu_BtnState");
inline const QString kMenuFuncTypeKey = QStringLiteral("ZQMenu_FuncType");
inline const QString kMenuFuncIcnsPathKey = QStringLiteral("ZQMenu_FuncIcnsPath");
inline const QString kMenuTitleStrKey = QStringLiteral("ZQMenu_TitleStr");
inline const QString kMenuNumKey = QStringLiteral("ZQMenu_Num");

// Launch types of the launch record.
inline constexpr int kLaunchPlain = 0;
inline constexpr int kLaunchJob = 1;
inline constexpr int kLaunchKey = 2;

}  // namespace PelAgentProtocol
