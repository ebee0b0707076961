// PerchApp_AboutWindow: the agent's version window. Its content views carry the tags of
// AgentAboutWindowTag (icon, name, version, rights notice); Esc and Ctrl+W close it.
#pragma once

#include <QWidget>

#include "AgentAboutWindowTags.h"

class PerchApp_AboutWindow : public QWidget {
public:
    static constexpr int kTagIcon = kd::tagValue(AgentAboutWindowTag::Icon);
    static constexpr int kTagName = kd::tagValue(AgentAboutWindowTag::Name);
    static constexpr int kTagVersion = kd::tagValue(AgentAboutWindowTag::Version);
    static constexpr int kTagRights = kd::tagValue(AgentAboutWindowTag::Rights);

    explicit PerchApp_AboutWindow(QWidget* parent = nullptr);
    // Fills the views from the agent's Info.plist.
    void awakeFromNib();
    void centerOnScreen();
};
