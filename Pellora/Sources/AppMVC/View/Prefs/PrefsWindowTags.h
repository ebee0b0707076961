// The preferences window's tags, by tab: general (200s), e-mail (210s), themes (220s) and
// plug-ins (230s). Each tab's first and last tag bound the controls its size is measured from.
#pragma once

#include "kd/ViewTag.h"

enum class PrefsWindowTag : int {
    // General
    AgentCaption = 200,
    Residing = 201,  // keep the menu-bar agent running
    ResidingNote = 202,
    ConnectCaption = 203,
    PlugInScan = 204,
    BackupCaption = 205,
    BackUp = 206,
    Restore = 207,

    // E-mail
    MailCaption = 210,
    MailLimitCaption = 211,
    MailLimitText = 212,
    MailLimitStepper = 213,
    MailLimitUnit = 214,
    LimitOverMsg = 215,

    // Themes
    ThemeCaption = 220,
    ThemeCaptionDetail = 221,
    Theme = 222,

    // Plug-ins
    PluginTable = 230,
    PluginRemove = 231,
    PluginCommonSetting = 232,
};
