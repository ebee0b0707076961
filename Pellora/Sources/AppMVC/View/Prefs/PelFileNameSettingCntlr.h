// PelFileNameSettingCntlr: the file-name rule panel of the selected job's function: a prefix,
// the date and time in one of four orders, and a running number of 1 to 6 digits with its
// start number. The panel shows the name the rule in its controls gives now; OK validates
// the rule and writes it into the job's output settings, Cancel drops the edits.
//
// The panel is a HUD window built in code; its controls are found by tag. It runs
// window-modal over the main window. Main thread only.
#pragma once

#include <QPointer>
#include <QString>

#include "KdHUDWindow.h"
class QWidget;

class PelFileNameSettingCntlr {
public:
    static PelFileNameSettingCntlr* sharedFileNameSettingCntlr();
    static void terminateFileNameSettingCntlr();

    KdHUDWindow* fileNameSettingPanel() const { return mFileNameSettingPanel; }
    // A control of the panel by tag; null when none.
    QWidget* item(int tag) const;

    // Opens the panel for the selected job.
    void runModalFileNameSttngPnl();

    // Actions.
    void changeIsAddDateTime() { updateFileNameCntlr(); }
    void changeDateTimeType() { updateFileNameCntlr(); }
    void changeIsAddNum() { updateFileNameCntlr(); }
    void changeDigitType();
    // Tag 0 is Cancel, any other tag OK.
    void closeFileNameSttngPnl(int senderTag);

    // Text delegate: the prefix (FileNamePanelTag::Prefix) or the start number (StartNumber) was edited / ended.
    void controlTextDidChange(QWidget* field);
    void controlTextDidEndEditing(QWidget* field);

    void initFileNameCntlr();
    void updateFileNameCntlr();
    void updateFileNameDisplay();
    void changePrtFileName();
    void changeDigit();
    // The largest number `digits` digits hold (9, 99, ..., 999999).
    static int maxDigNum(int digits);
    // Throws PelError named by the message key when the rule in the controls is not valid.
    void checkFNameStngSave() const;
    void adjustLayoutInFileName();

    // The name the rule in the controls gives now (what FileNamePanelTag::SampleName shows).
    QString sampleFileName() const;

private:
    PelFileNameSettingCntlr();
    ~PelFileNameSettingCntlr();
    void buildPanel();
    QString trimmedPrefix() const;
    int fIndex() const;

    QPointer<KdHUDWindow> mFileNameSettingPanel;
    static PelFileNameSettingCntlr* sSharedFileNameSettingCntlr;
};
