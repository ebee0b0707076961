// PelFileOptionSettingCntlr: the format options of the selected job's output files, in three
// HUD panels that run window-modal: the PDF panel (page splitting, compression type, the
// compression-rate panel, the searchable text layer and its language), the TIFF panel (page
// splitting) and the compression panel (the JPEG quality, or, opened over the PDF panel, the
// PDF compression rate). One page-splitting group moves between the PDF and the TIFF panel.
//
// Nothing reaches the job before OK; the PDF rate chosen in the compression panel is kept
// here until the PDF panel's OK. Controls are found by their int property `tag`. Main
// thread only.
#pragma once

#include <QPointer>

#include "KdHUDWindow.h"
class QTimer;
class QWidget;

class PelFileOptionSettingCntlr {
public:
    enum Format { kFormatPDF = 0, kFormatTIFF = 1, kFormatJPEG = 2 };
    // Delay after the last keystroke in the page count before it is normalised.
    static constexpr int kMultiValueDelayMs = 500;
    static constexpr int kInitialCompRate = 3;

    static PelFileOptionSettingCntlr* sharedFileOptionSettingCntlr();
    static void terminateFileOptionSettingCntlr();

    KdHUDWindow* opPDFPanel() const { return mOpPDFPanel; }
    KdHUDWindow* opCompPanel() const { return mOpCompPanel; }
    KdHUDWindow* opTIFFPanel() const { return mOpTIFFPanel; }
    QWidget* multiFileView() const { return mMultiFileView; }
    int tmpCompRatePDF() const { return mTmpCompRate_PDF; }
    // A control by tag inside a panel's content (the group's controls inside whichever
    // panel holds it).
    static QWidget* item(KdHUDWindow* panel, int tag);

    // Opens the panel of a format (0 PDF, 1 TIFF, anything else JPEG) over the main window.
    void runModalFileOptionPnl(int format);
    // Opens the compression panel over the PDF panel.
    void runModalCompPnl();

    // Actions; a sender is a control's tag (0 or a missing tag: none).
    void changeMultiRdBtn(int senderTag);
    void changeMultiValue(int senderTag);
    void changeAddOCR();
    // Tag 0 is Cancel, any other tag OK.
    void closePDFPnl(int senderTag);
    void closeTIFFPnl(int senderTag);
    void closeCompPnl(int senderTag);
    // Text delegate: the page count (FileOptionPanelTag::MultiText) was edited.
    void controlTextDidChange(QWidget* field);

    void initFileOptionPnl(int format);
    void initFileOptionCntlr(int format);
    void updateOCRCntlr(bool on);
    static void selectCellAtRow(int row, QWidget* view);
    static int selectedRow(QWidget* view);
    void selectChangeRdBtn();
    void changeKeyViewPdfTiffPnl(int format);
    void adjustLayoutInPDF();
    void adjustLayoutInTIFF();
    // 0 the compression-rate title, anything else the JPEG title.
    void adjustLayoutInComp(int kind);
    // Whether the delayed normalisation of the page count is pending.
    bool isMultiValuePending() const;

private:
    PelFileOptionSettingCntlr();
    ~PelFileOptionSettingCntlr();
    void buildPanels();
    void buildMultiFileView();
    void layoutMultiFileView();
    KdHUDWindow* newPanel();
    // The content of the visible PDF or TIFF panel, else the group itself.
    QWidget* visibleMultiTarget() const;
    bool isPDFPanelVisible() const;
    int fIndex() const;
    void layoutPanel(KdHUDWindow* panel, const QList<QList<int>>& rows, const QList<int>& captions);

    QPointer<KdHUDWindow> mOpPDFPanel;
    QPointer<KdHUDWindow> mOpCompPanel;
    QPointer<KdHUDWindow> mOpTIFFPanel;
    QPointer<QWidget> mMultiFileView;
    QPointer<QWidget> mPDFDummyMultiView;
    QPointer<QWidget> mTIFFDummyMultiView;
    QTimer* mMultiValueTimer = nullptr;
    int mTmpCompRate_PDF = kInitialCompRate;

    static PelFileOptionSettingCntlr* sSharedFileOptionSettingCntlr;
};
