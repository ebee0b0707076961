// PerchApp_AboutWindow: the agent's version window. Its content views carry the tags 600
// (icon), 601 (name), 602 (version) and 603 (rights notice); Esc and Ctrl+W close it.
#pragma once

#include <QWidget>

class PerchApp_AboutWindow : public QWidget {
public:
    static constexpr int kTagIcon = 600;
    static constexpr int kTagName = 601;
    static constexpr int kTagVersion = 602;
    static constexpr int kTagRights = 603;

    explicit PerchApp_AboutWindow(QWidget* parent = nullptr);
    // Fills the views from the agent's Info.plist.
    void awakeFromNib();
    void centerOnScreen();
};
