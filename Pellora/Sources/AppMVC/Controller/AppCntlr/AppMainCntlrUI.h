// AppMainCntlrUI: what the main controller asks of the main window, the preview, the process
// window and the settings panels. The window code implements it; until a window exists the
// application runs with AppMainCntlrHeadlessUI, which keeps the job table's selection and the
// window geometry in memory and otherwise does nothing. Every call comes on the main thread.
//
// Logic that changes the controller's own state for a state number (the continuous-scan flag
// in 104/105, the fall-back from 307/308 to 200) stays in the controller; the window is only
// told what to show.
#pragma once

#include <QHash>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <atomic>
#include <memory>
#include <optional>

class PelPrefsSettingMdl;
class QObject;
class QWidget;

// Posted by the data source (object: its window) when its settings dialog or its scan panel
// is shown or hidden.
inline constexpr const char* ShowZQWindowNotification = "ShowZQWindowNotification";
inline constexpr const char* HideZQWindowNotification = "HideZQWindowNotification";
// Posted by the window layer (object: the top-level window) when any window of the process
// is miniaturised or restored.
inline constexpr const char* NSWindowWillMiniaturizeNotification = "NSWindowWillMiniaturizeNotification";
inline constexpr const char* NSWindowDidDeminiaturizeNotification = "NSWindowDidDeminiaturizeNotification";

class AppMainCntlrUI {
public:
    virtual ~AppMainCntlrUI() = default;

    // ---- Window refresh for a state ----------------------------------------------------
    // The views for the state just entered (after the controller applied its own rules).
    virtual void updateUIByAppState(int state) = 0;
    virtual void changeKeyView() = 0;
    // The main window's content is to be redrawn.
    virtual void setNeedsDisplayMainContent() = 0;
    // The process window's animation view is to be redrawn.
    virtual void redisplayAnimationView() = 0;
    virtual void transitionViewToScanning() = 0;
    // Shows the confirm view; the controller sets state 200 itself afterwards.
    virtual void transitionViewToConfirmOutput() = 0;
    // Shows the main view; the controller sets state 0 itself afterwards.
    virtual void transitionViewToMain() = 0;
    virtual void updateMainTopView(bool animated) = 0;
    virtual void checkConnect() = 0;
    virtual void setFocusInStartBtn() = 0;
    virtual void orderFrontMainWindow() = 0;
    virtual void endProcWindow() = 0;
    virtual void resizeProcWindow() = 0;
    // The process window's state and info lines (ProcessWindowTag::StateLine, ::InfoLine).
    virtual void setStateInfoStrForProcWin(const QString& state, const QString& info) = 0;
    // The progress line of the output (page n of N and what is done with it) for the process
    // window's info line; called only when it changed (default: not shown).
    virtual void setProgressInfoForProcWin(const QString& /*info*/) {}
    // Disables the process window's cancel button (ProcessWindowTag::Cancel).
    virtual void disableProcCancelButton() = 0;
    // Empties the automatic-quit notice (ProcessWindowTag::InfoLine) and re-sizes the process window.
    virtual void clearAutoCloseNotice() = 0;
    // Ends the in-place new-job field; cancel empties it first.
    virtual void endEditingShortLifeText(bool cancel) = 0;
    virtual bool isShortLifeTextInEditing() const = 0;
    // Opens the in-place field for a new job's title under the last titled row.
    virtual void beginNewJobTitleEditing(int titledRows) = 0;
    // The preview: a page arrived, the pages were trimmed, or none remains.
    virtual void displayOfPreview(int index, const QImage& preview, const QImage& thumbnail) = 0;
    virtual void renewTempArrayOfPre(unsigned pageCount) = 0;
    virtual void resetPreviewArea() = 0;
    // The scanner-key radios of the main view (MainWindowTag::ScannerKey) select a column.
    virtual void selectDeviceBtnColumn(int column) = 0;

    // A main-window control's value by view tag: a field's string, a pop-up's selected
    // item tag or index, a radio matrix's selected column. Invalid when there is none.
    virtual QVariant controlValue(int tag) const = 0;
    // Puts a control to a value (the same forms as controlValue).
    virtual void setControlValue(int tag, const QVariant& value) = 0;
    // Ends editing: the main window's first responder is cleared.
    virtual void clearFirstResponder() = 0;

    // ---- Main settings panel (defaults do nothing) -----------------------------------
    // Copies the current job's models into the controls.
    virtual void reflectValueMainView() {}
    // Enables the controls for the current job.
    virtual void changeEnabledCntlr() {}
    // Opens the dialog a control (MainWindowTag) stands for: SendApp the application sheet,
    // FileNameRuleButton the file-name rule panel, FileOption the file-option panel
    // (argument: the format tag), SaveFolder the folder sheet, PluginSetting the plug-in's
    // settings, Printer the printer panel, PageLayout the page layout.
    // The sheets report back through the controller's ...DidEnd members.
    virtual void openPanelForControl(int /*tag*/, const QVariant& /*argument*/) {}
    // The two disclosure buttons' states.
    virtual void setDisclosureStates(bool /*scanOpen*/, bool /*outputOpen*/) {}

    // ---- Launch and menus (defaults: nothing shown, no window active) ------------------
    // Shows the one-time offer sheet with its text; the sheet's end calls
    // AppMainCntlr::registerEvernoteSheetDidEnd.
    virtual void showEvernoteOffer(const QString& /*text*/) {}
    enum class Window { Main, About, Prefs };
    // The window is visible, key and not miniaturised.
    virtual bool isWindowActive(Window /*window*/) const { return false; }
    // Asks the window to close as its close button would.
    virtual void performCloseWindow(Window /*window*/) {}

    // ---- Job table ---------------------------------------------------------------------
    virtual bool hasJobTable() const = 0;
    // The selected row; -1 when nothing is selected.
    virtual int selectedRowOfJobTable() const = 0;
    // Selects a row (-1: none) without the table's selection-change callback.
    virtual void selectRowOfJobTable(int row) = 0;
    virtual void reloadJobTable() = 0;

    // ---- Modal windows, panels and preferences -----------------------------------------
    // The application has a modal window or sheet, or an option or file-name panel is up.
    virtual bool hasModalWindow() const = 0;
    virtual void closePrefsPanel() = 0;
    // The preferences controller's model; null when there is none.
    virtual std::shared_ptr<PelPrefsSettingMdl> prefsSettingObj() const = 0;
    virtual void checkAndUpdateTheme() = 0;
    // The preferences and the two option-panel controllers save at quit.
    virtual void terminateSettingPanels() = 0;

    // ---- Window geometry ---------------------------------------------------------------
    virtual QRect mainWindowFrame() const = 0;
    virtual void setMainWindowFrame(const QRect& frame) = 0;
    // The visible frame of the main window's screen.
    virtual QRect visibleScreenFrame() const = 0;
    // The job-list pane's size; none when the split view does not have two panes.
    virtual std::optional<QSize> jobListViewSize() const = 0;
    virtual void setJobListViewSize(const QSize& size) = 0;
    virtual bool isThumbnailViewCollapsed() const = 0;

    // The preview area's size now, or at the window's minimum size.
    virtual QSizeF previewSizeByMainWindow(bool atMinimumWindowSize) const = 0;

    // ---- The data source's windows (defaults: no windows, nothing run modal) -------------
    // The window a window notification is about (its object is the window's widget); null
    // when this side has no windows.
    virtual QObject* windowOfNotificationObject(void* /*object*/) const { return nullptr; }
    // Runs the window modal over the process window when it is shown, else over the main
    // window (without animation); ending leaves the window where it is.
    virtual void beginDataSourceModal(QObject* /*window*/) {}
    virtual void endDataSourceModal(QObject* /*window*/) {}
    // Gives the process window (when shown) or the main window its shield, so that it stays
    // blocked while the data source's dialog is miniaturised.
    virtual void shieldDataSourceParent() {}
    // Brings the window to the front when it is visible and the key window.
    virtual void orderFrontIfVisibleAndKey(QObject* /*window*/) {}
    // Shows the about window.
    virtual void showAboutWindow() {}
    // The process window, parent of an output plug-in's own windows during delivery; null
    // without windows.
    virtual QWidget* processWindowForPlugin() const { return nullptr; }

    // ---- Application -------------------------------------------------------------------
    // Asks the application to quit (the terminate request passes the quit guard).
    virtual void requestTerminate() = 0;
};

// The window-less stand-in: a job table that only remembers its selection, geometry in
// memory, the preferences model it is given, and no modal windows.
class AppMainCntlrHeadlessUI : public AppMainCntlrUI {
public:
    explicit AppMainCntlrHeadlessUI(std::shared_ptr<PelPrefsSettingMdl> prefs = nullptr);

    void updateUIByAppState(int) override {}
    void changeKeyView() override {}
    void setNeedsDisplayMainContent() override {}
    void redisplayAnimationView() override {}
    void transitionViewToScanning() override {}
    void transitionViewToConfirmOutput() override {}
    void transitionViewToMain() override {}
    void updateMainTopView(bool) override {}
    void checkConnect() override {}
    void setFocusInStartBtn() override {}
    void orderFrontMainWindow() override {}
    void endProcWindow() override {}
    void resizeProcWindow() override {}
    void setStateInfoStrForProcWin(const QString&, const QString&) override {}
    void disableProcCancelButton() override {}
    void clearAutoCloseNotice() override {}
    void endEditingShortLifeText(bool) override {}
    bool isShortLifeTextInEditing() const override { return false; }
    void beginNewJobTitleEditing(int) override {}
    void displayOfPreview(int, const QImage&, const QImage&) override {}
    void renewTempArrayOfPre(unsigned) override {}
    void resetPreviewArea() override {}
    void selectDeviceBtnColumn(int) override {}

    QVariant controlValue(int tag) const override { return mControls.value(tag); }
    void setControlValue(int tag, const QVariant& value) override { mControls.insert(tag, value); }
    void clearFirstResponder() override {}

    bool hasJobTable() const override { return true; }
    int selectedRowOfJobTable() const override { return mSelectedRow; }
    void selectRowOfJobTable(int row) override { mSelectedRow = row; }
    void reloadJobTable() override {}

    bool hasModalWindow() const override { return false; }
    void closePrefsPanel() override {}
    std::shared_ptr<PelPrefsSettingMdl> prefsSettingObj() const override { return mPrefs; }
    void checkAndUpdateTheme() override {}
    void terminateSettingPanels() override {}

    QRect mainWindowFrame() const override { return mFrame; }
    void setMainWindowFrame(const QRect& frame) override { mFrame = frame; }
    QRect visibleScreenFrame() const override { return mScreen; }
    std::optional<QSize> jobListViewSize() const override { return mJobListSize; }
    void setJobListViewSize(const QSize& size) override { mJobListSize = size; }
    bool isThumbnailViewCollapsed() const override { return false; }

    QSizeF previewSizeByMainWindow(bool) const override { return {600.0, 800.0}; }

    void requestTerminate() override;

    void setVisibleScreenFrame(const QRect& frame) { mScreen = frame; }

private:
    std::shared_ptr<PelPrefsSettingMdl> mPrefs;
    // Read by the page writers' threads through the current job.
    std::atomic<int> mSelectedRow{-1};
    QRect mFrame;
    QRect mScreen{0, 0, 1280, 800};
    std::optional<QSize> mJobListSize;
    QHash<int, QVariant> mControls;
};
