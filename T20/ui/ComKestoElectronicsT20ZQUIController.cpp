/*
 * Drives the settings window: it loads the windows, ties the basic, enhancement and tone panels
 * together and turns button presses into capability writes and posted notifications. The panels
 * are composed before any window is loaded, and setupMainUIWithParam has to run before the scan
 * actions, because it supplies mSettings, the capability pool they write to. mIsSetupSequence then
 * decides how OK, Cancel and the mode tabs behave. Scans start through postXferReady, whose
 * observers run inside the call, so everything a scan depends on is written before it. A close
 * passes through CloseWatcher and windowWillClose and ends in a delayed close request.
 */
#include "ui/ComKestoElectronicsT20ZQUIController.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <array>

#include "CCapPool.h"
#include "CapValueFunctions.h"
#include "CapabilityTables.h"
#include "Foundation/Bundle.h"
#include "Foundation/Format.h"
#include "Foundation/MainThread.h"
#include "Foundation/NotificationCenter.h"
#include "Host/DataSourceNotifications.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "kd/WindowAccess.h"
#include "ui/BundleNib.h"
#include "ui/ZQHostWindow.h"
#include "ui/ZQUIClasses.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQEnhanceAlert.h"
#include "ui/ZQFocusViews.h"
#include "ui/ZQImages.h"


namespace {

// Names the pending close request, so that performScanComplete can withdraw it alone and leave the
// other delayed calls of this controller pending.
const QString kDelayedCloseRequestKey = QStringLiteral("postCloseRequestNotification");
// Typing is applied this long after the last keystroke.
constexpr double kTextActionDelaySeconds = 1.0;
// The request goes out after the close event has been handled, which leaves performScanComplete
// time to cancel it right after closing the window.
constexpr double kCloseRequestDelaySeconds = 0.1;
// Size of the 66-byte name record of the favourite-name capability.
constexpr size_t kNameRecordSize = 66;

// Looks the bundle up by the address of a function compiled into this module, so the strings come
// from the data source and not from the host application that loaded it. The main bundle is used
// when no bundle contains that address.
kd::Bundle& ModuleBundle() {
    kd::Bundle* bundle = kd::Bundle::containingAddress(reinterpret_cast<const void*>(&RegisterComKestoElectronicsT20ZQUIController));
    return bundle != nullptr ? *bundle : kd::Bundle::main();
}

QString Localized(const char* key) { return ModuleBundle().localizedString(QString::fromLatin1(key), QString()); }

// A host without a widget application cannot show windows; the data source then treats
// the window as one that cannot be made.
std::unique_ptr<IZQUIController> MakeController() {
    // The cast gives null both when there is no application object and when there is one without
    // widget support, so one test covers both.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
    return std::make_unique<ComKestoElectronicsT20ZQUIController>();
}

}  // namespace

namespace {

// Palettes and panels are laid out by their .ui and by code, not by a layout: while shown they
// keep that size (the user does not resize them, which would cut their controls off); hidden,
// the code may lay them out again.
class FixedWhileShown : public QObject {
public:
    // The window becomes the parent, so the filter is deleted with it and whoever creates one need
    // not keep the pointer.
    explicit FixedWhileShown(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The cast holds because the constructor installs this filter on a QWidget and on nothing
        // else.
        auto* window = static_cast<QWidget*>(watched);
        if (watched == parent() && event->type() == QEvent::Show) {
            // Minimum and maximum both become the size at the time of showing: a panel laid out at
            // 400 by 300 is held at 400 by 300.
            window->setFixedSize(window->size());
        } else if (watched == parent() && event->type() == QEvent::Hide) {
            // These are Qt's values for "no limit", not the limits the window had before it was
            // shown.
            window->setMinimumSize(0, 0);
            window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        // Show and Hide are only observed; returning true would keep them from the window itself.
        return false;
    }
};

}  // namespace

// Turns the settings window's close into windowWillClose, before the window goes away.
class ComKestoElectronicsT20ZQUIController::CloseWatcher : public QObject {
public:
    // The plain pointer is enough because the controller owns the watcher through mCloseWatcher.
    explicit CloseWatcher(ComKestoElectronicsT20ZQUIController* owner) : mOwner(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // windowWillClose sets mWindow to null, so a further close event no longer matches and the
        // close is handled once. Returning false afterwards lets the window go on closing.
        if (event->type() == QEvent::Close && watched == mOwner->mWindow) mOwner->windowWillClose();
        return false;
    }

private:
    ComKestoElectronicsT20ZQUIController* mOwner;
};

// Registers the factory under the class name, so a controller is made only when one is asked for.
// The address of this function also serves ModuleBundle to find the module.
void RegisterComKestoElectronicsT20ZQUIController() {
    RegisterZQUIControllerClass(kZQUIControllerClassName, &MakeController);
}

// ---------------------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------------------

ComKestoElectronicsT20ZQUIController::ComKestoElectronicsT20ZQUIController() {
    // The panels come first because the handlers wired while loading the windows call into them.
    composePanels({});
    QList<QWidget*> loaded;
    // A result of 0 means that nothing was loaded, and the list then stays empty. The empty path
    // given to loadWindows below makes it skip its own loading and work on the windows found here.
    if (LoadBundleNib(QStringLiteral("KestZQUI"), ZQUIClassMap(), &ResourcePeeker, &loaded) != 0)
        mTopLevelObjects = loaded;
    loadWindows(QString());
}

// Loads the windows from a .ui file instead of the bundle; the folder of that file then also
// serves the panels that loadPanelNib fetches later.
ComKestoElectronicsT20ZQUIController::ComKestoElectronicsT20ZQUIController(const QString& nibPath,
                                                                           const ZQPanelDialogs& dialogs) {
    composePanels(dialogs);
    loadWindows(nibPath);
}

// What a panel tells the others. A user's change clears the favourite name; a tone change
// re-filters the preview; the basic settings keep the other panels, the preview and the
// favourite in step with what they changed.
void ComKestoElectronicsT20ZQUIController::composePanels(const ZQPanelDialogs& dialogs) {
    mBasic = std::make_unique<ZQBasicPanel>(*this, *this, *this, dialogs.basic);
    mEnhance = std::make_unique<ZQEnhancePanel>(*this, *this, *this, *this, *this);
    mTone = std::make_unique<ZQTonePanel>(*this, *this, *this, dialogs.tone);
    ZQBasicPanel* basic = mBasic.get();
    // In each of these connections the sender is also the context object, so the connection ends
    // with its panel. The handlers look up the other panels through the members when the signal
    // fires, not when it is connected.
    QObject::connect(basic, &ZQBasicPanel::userChanged, basic, [this] { mEnhance->changeFavoriteControls(nullptr); });
    QObject::connect(basic, &ZQBasicPanel::sheetSettingsTaken, basic, [this] { mEnhance->updateFavoriteControls(); });
    QObject::connect(basic, &ZQBasicPanel::othersAffected, basic,
                     [this](bool imageEnhance, bool tone, bool preferencePalette, bool extraSetting) {
                         if (imageEnhance) mEnhance->syncImageEnhanceUI();
                         if (tone) mTone->syncToneSettingUI();
                         if (preferencePalette) mEnhance->syncPreferencePalette();
                         if (extraSetting) mEnhance->syncExtraSettingUI();
                     });
    QObject::connect(basic, &ZQBasicPanel::areaChanged, basic, [this] { syncPrescanUI(); });
    QObject::connect(basic, &ZQBasicPanel::previewOutdated, basic, [this] { setScanImage(QImage(), QVariantList()); });
    QObject::connect(basic, &ZQBasicPanel::areaControlsInitialised, basic, [this] {
        mEnhance->updateUnitControls();
        mEnhance->updateMarginControls();
    });
    ZQEnhancePanel* enhance = mEnhance.get();
    QObject::connect(enhance, &ZQEnhancePanel::areaControlsChanged, enhance,
                     [this] { enhanceChangeScanAreaSettingControls(); });
    QObject::connect(enhance, &ZQEnhancePanel::areaUnitChanged, enhance, [this] { enhanceSyncAreaSelectionUI(); });
    QObject::connect(enhance, &ZQEnhancePanel::physicalHeightChanged, enhance, [this] { enhanceRefreshPaperSizes(); });
    QObject::connect(enhance, &ZQEnhancePanel::areaOutdated, enhance, [this] { mBasic->resetScanArea(); });
    QObject::connect(enhance, &ZQEnhancePanel::areaToBeTaken, enhance, [this] { enhanceDecideScanArea(); });
    QObject::connect(enhance, &ZQEnhancePanel::fullAutoChosen, enhance, [this] { performFullAutoSetting(); });
    QObject::connect(enhance, &ZQEnhancePanel::settingsReplaced, enhance, [this] { initPanels(); });
    ZQTonePanel* tone = mTone.get();
    QObject::connect(tone, &ZQTonePanel::userChanged, tone, [this] { mEnhance->changeFavoriteControls(nullptr); });
    QObject::connect(tone, &ZQTonePanel::filterChanged, tone, [this] { requestImageFilter(); });
}

void ComKestoElectronicsT20ZQUIController::loadWindows(const QString& nibPath) {
    if (!nibPath.isEmpty()) {
        // The folder is set only when a path was given; while it is empty, loadPanelNib reads from
        // the bundle.
        mNibFolder = QFileInfo(nibPath).absolutePath();
        QList<QWidget*> loaded;
        if (LoadNibFile(nibPath, ZQUIClassMap(), &ResourcePeeker, &loaded) != 0) mTopLevelObjects = loaded;
    }
    const QIcon icon = ZQWindowIcon();
    for (QWidget* window : mTopLevelObjects) {
        // The windows are told apart by their object names, so renaming one in the .ui file leaves
        // its member null. A window with another name is still kept in mTopLevelObjects.
        const QString name = window->objectName();
        if (!icon.isNull()) window->setWindowIcon(icon);
        if (name == QLatin1String("mWindow")) mWindow = window;
        else if (name == QLatin1String("mProgressWindow")) mProgressWindow = window;
        else if (name == QLatin1String("mScanPanel")) mScanPanel = window;
    }
    if (mWindow != nullptr) {
        mSettingModeTab = mWindow->findChild<QTabWidget*>(QStringLiteral("mSettingModeTab"));
        mSimpleModeView = mWindow->findChild<QWidget*>(QStringLiteral("mSimpleModeView"));
        mAdvanceModeView = mWindow->findChild<QWidget*>(QStringLiteral("mAdvanceModeView"));
        if (mSettingModeTab != nullptr) {
            // The index is recorded before the signal is connected, since settingModeDidChange
            // compares against it and goes back to it when the user refuses a switch.
            mSelectedModeIndex = mSettingModeTab->currentIndex();
            QObject::connect(mSettingModeTab, &QTabWidget::currentChanged, mSettingModeTab,
                             [this](int index) { settingModeDidChange(index); });
        }
        mCloseWatcher = std::make_unique<CloseWatcher>(this);
        mWindow->installEventFilter(mCloseWatcher.get());
    }
    if (mScanPanel != nullptr) mScanPanel->setWindowFlag(Qt::Tool, true);
    wireActions();
    for (QWidget* window : mTopLevelObjects) watchTextFields(window);
    // The alerts serve the data source also when the window itself is never set up.
    if (!mTopLevelObjects.isEmpty()) loadStateAlerts();
}

ComKestoElectronicsT20ZQUIController::~ComKestoElectronicsT20ZQUIController() {
    // Comes first so that no delayed call can reach the controller while it is being taken apart.
    kd::Delayed::cancelPreviousPerformRequests(this);
    // The advanced tone view gives back its share of the focus hook; a view never set up
    // holds none, and giving one back would take another view's.
    if (auto* scrollable = dynamic_cast<ComKestoElectronicsT20KFScrollableContentView*>(mTone->advImageSettingView);
        scrollable != nullptr && scrollable->focusRingView() != nullptr)
        scrollable->terminate();
    setShield(false);
    hideProgressWindow();
    hideScanPanel();
    mScanPanelSession.reset();
    // Needs mWindow to be alive still: it posts the hide notification and stores the window state
    // if the window is visible. After a close mWindow is null and only the palettes are hidden.
    hideMainWindow();
    // Without this, a close event during the deletion below could lead back into windowWillClose.
    if (mWindow != nullptr) mWindow->removeEventFilter(mCloseWatcher.get());
    // A panel may have moved one of its loaded views into another window; that window
    // deletes it then.
    QList<QPointer<QWidget>> owned;
    // Deleting one window also deletes its children, which may be in the same list. The guarded
    // pointers turn null then, so nothing is deleted twice; a window that has a parent is left to
    // that parent.
    for (QWidget* window : mTopLevelObjects) owned.append(window);
    for (const QPointer<QWidget>& window : owned)
        if (window != nullptr && window->parentWidget() == nullptr) delete window.data();
}

void ComKestoElectronicsT20ZQUIController::wireActions() {
    // A tag that is not found, or that belongs to something other than a button, is passed over,
    // so the .ui file need not hold every button. The button is the context object, so the action
    // is never run for a deleted one.
    auto connectTag = [](QWidget* container, int tag, auto action) {
        if (auto* button = qobject_cast<QAbstractButton*>(ViewWithTag(container, tag)))
            QObject::connect(button, &QAbstractButton::clicked, button, action);
    };
    connectTag(mWindow, kZQTagSimpleScan, [this] { performScan(); });
    connectTag(mWindow, kZQTagAdvancedScan, [this] { performScan(); });
    // The simple mode has no positioning preview: its second scan button hands over the
    // page its prescan showed.
    connectTag(mWindow, kZQTagSimpleContinueScan, [this] { performContinueScan(); });
    connectTag(mWindow, kZQTagAdvancedPreview, [this] { performPrescan(); });
    connectTag(mWindow, kZQTagOK, [this] { performScanComplete(); });
    connectTag(mWindow, kZQTagCancel, [this] { performCancel(); });
    connectTag(mWindow, kZQTagReset, [this] { performReset(); });
    connectTag(mWindow, kZQTagInfo, [this] { mEnhance->showScannerInformationPanel(windowItem(kZQTagInfo)); });
    connectTag(mWindow, kZQTagHelp, [this] { showZQHelp(); });
    connectTag(mProgressWindow, kZQTagCancel, [this] { abortScan(); });
    // Both buttons share one handler, which is given the button itself to tell which of them was
    // pressed.
    for (int tag : {kZQTagScanPanelScan, kZQTagScanPanelStop}) {
        QWidget* button = ViewWithTag(mScanPanel, tag);
        connectTag(mScanPanel, tag, [this, button] { pressScanPanelButton(button); });
    }
}

// Every panel shows the settings afresh, in the order they depend on one another.
void ComKestoElectronicsT20ZQUIController::initPanels() {
    mBasic->initBasicSettingUI();
    mBasic->initAreaSelectionUI();
    mEnhance->initImageEnhanceUI();
    mTone->initToneSettingUI();
    mEnhance->initExtraSettingUI();
    initPrescanUI();
}

// ---------------------------------------------------------------------------------------
// What the enhancement panel reaches through the controller, and how the scan area follows it
// ---------------------------------------------------------------------------------------

bool ComKestoElectronicsT20ZQUIController::enhanceGetScannerInfo(QVariantMap* info) {
    const std::optional<QVariantMap> read = getScannerInfo();
    // The caller's map is written only on success and keeps its old content otherwise.
    if (!read || info == nullptr) return false;
    *info = *read;
    return true;
}

bool ComKestoElectronicsT20ZQUIController::enhanceClearRollerCount(bool pad) { return clearRollerCount(pad); }

bool ComKestoElectronicsT20ZQUIController::enhanceSetMaxScanLength(uint32_t micrometres) {
    return setMaxScanLength(micrometres);
}

int ComKestoElectronicsT20ZQUIController::runEnhanceAlert(const ZQEnhanceAlert& alert) {
    return RunZQEnhanceAlert(alert, mainWindow());
}

void ComKestoElectronicsT20ZQUIController::enhanceChangeScanAreaSettingControls() {
    mBasic->changeScanAreaSettingControls(nullptr);
}

void ComKestoElectronicsT20ZQUIController::enhanceSyncAreaSelectionUI() { mBasic->syncAreaSelectionUI(); }

void ComKestoElectronicsT20ZQUIController::enhanceRefreshPaperSizes() {
    mBasic->buildPaperSizeControls();
    mBasic->updatePaperSizeControls();
}

void ComKestoElectronicsT20ZQUIController::enhanceDecideScanArea() { mBasic->decideScanArea(false); }

// ---------------------------------------------------------------------------------------
// Set-up, showing and hiding
// ---------------------------------------------------------------------------------------

bool ComKestoElectronicsT20ZQUIController::setupMainUIWithParam(QVariantMap* parameters, bool scanning) {
    // windowWillClose clears mWindow, so set-up also fails once the window has been closed.
    if (mWindow == nullptr || parameters == nullptr) return false;
    mUIParameters = *parameters;
    // Without scanning, the window only edits settings: the first mode tab is taken away, OK is
    // the default stop and Cancel closes the window.
    mIsSetupSequence = !scanning;
    // Cleared first, so that parameters without a capability object do not leave the pool of an
    // earlier set-up in use.
    mSettings = nullptr;
    mTone->activeGammaChannel = 0;
    mMinWindowWidth = mWindow->minimumWidth();
    // A failed read keeps the information from an earlier set-up, which the window title below
    // then still uses.
    if (std::optional<QVariantMap> info = getScannerInfo()) mScannerInfo = *info;
    if (mUIParameters.contains(QStringLiteral("CapabiltyObject")))
        mSettings = mUIParameters.value(QStringLiteral("CapabiltyObject")).value<CCapPool*>();

    mWindow->setWindowTitle(kd::formatString(Localized("WindowTitle"),
                                             {mScannerInfo.value(QStringLiteral("ScannerName")).toString()}));

    if (mIsSetupSequence) {
        SetItemString(mWindow, kZQTagCancel, Localized("Cancel"));
        // The count is tested so that a second set-up does not remove the one tab that is left.
        if (mSettingModeTab != nullptr && mSettingModeTab->count() > 1) {
            // Removing the tab can change the current index, and the signal would make
            // settingModeDidChange ask the user about a mode switch and reset the settings.
            const QSignalBlocker quiet(mSettingModeTab);
            mSettingModeTab->removeTab(0);
            // Read again because the indices shift: with tabs 0 and 1 and 1 current, the remaining
            // tab becomes 0. A stale 1 would no longer name a tab to go back to.
            mSelectedModeIndex = mSettingModeTab->currentIndex();
            mSettingModeTab->tabBar()->hide();
            // Without its tabs the mode view takes no focus of its own.
            mSettingModeTab->setFocusPolicy(Qt::NoFocus);
            mSettingModeTab->tabBar()->setFocusPolicy(Qt::NoFocus);
            mSettingModeTab->setDocumentMode(false);
            // removeTab does not delete the page, so it is hidden explicitly.
            if (mSimpleModeView != nullptr) mSimpleModeView->hide();
        }
    }

    // The frame is only fetched here and applied at the end, when the panels have given the window
    // its final minimum size.
    const std::optional<QRect> restoredFrame = restoreWindowState();

    // Filling the panels writes capabilities, which may clear the favourite name; the name
    // chosen before the window opened is kept.
    std::array<uint8_t, kNameRecordSize> favourite{};
    const size_t favouriteSize = GetCapStrValueBounded(mSettings, CCAP_KDIM_FAVORITENAME, favourite.data(), favourite.size());

    // Done before the panels are filled, so that they already show the values the simple mode
    // scans with.
    if (!mIsSetupSequence && isSimpleMode()) resetSettingsForSimpleScan();

    mTone->buildToneSettingView();
    setupRollOverButtons();
    mEnhance->buildFavoriteControls();
    initPanels();
    mEnhance->initScannerInformationPanel();
    decorateSetupViews();
    // Follows the building and filling of the panels, because the layout's minimum size depends on
    // what they contain.
    fitWindowToPanels();

    // A size of 0 means no name was read, and then none is written back.
    if (favouriteSize > 0) SetCapStrValueBounded(mSettings, CCAP_KDIM_FAVORITENAME, favourite.data(), favouriteSize);
    // Has to follow the write above, or the controls would show the name as initPanels left it.
    mEnhance->updateFavoriteControls();

    // Works on the focus chain as it stands, so it runs once the panels have put their controls
    // into the window.
    orderTabStops();

    // Controls without a label beside them are named from the strings table; the others by the
    // label of their row, once the layouts have placed them.
    static const struct {
        const char* object;
        const char* key;
    } kAccessibleNames[] = {{"gammaMode", "Access GammaMode"},           {"gammaChannel", "Access GammaChannel"},
                            {"gammaOutputBar", "Access GammaOutputBar"}, {"gammaInputBar", "Access GammaInputBar"},
                            {"gammaSlider", "Access GammaValue"},        {"mAdvImageSettingView", "Access ImageSettings"},
                            {"icon", "Access WarningIcon"},              {"mMaintenanceTextView", "Access MaintenanceText"},
                            {"rollerReset", "Access RollerReset"},       {"padReset", "Access PadReset"}};
    // The table is tried on every window, because the controls are spread over several; an entry
    // whose object a window does not hold is skipped there.
    for (QWidget* window : mTopLevelObjects) {
        for (const auto& entry : kAccessibleNames) {
            if (QWidget* control = window->findChild<QWidget*>(QLatin1String(entry.object)))
                control->setAccessibleName(Localized(entry.key));
        }
    }
    for (QWidget* window : mTopLevelObjects) {
        // A loaded view that has become part of another window is handled along with that window.
        if (!window->isWindow()) continue;
        if (window->layout() != nullptr) window->layout()->activate();
        kd::ui::nameControlsByTheirLabels(window);
        // Esc (Cancel) and Ctrl+W close a window as its close box does; for the settings window
        // that is Cancel. The progress window and the scan panel belong to the scan, which its
        // own Cancel and Stop end.
        if (window != mProgressWindow && window != mScanPanel)
            kd::ui::installCloseKeys(window, [window] { window->close(); });
        // The property marks a window that already has its filter, so repeated set-ups do not
        // stack them. The settings window and windows with a layout are left out and stay
        // resizable.
        if (window != mWindow && window->layout() == nullptr && !window->property("kdFixedWhileShown").toBool()) {
            window->setProperty("kdFixedWhileShown", true);
            new FixedWhileShown(window);
        }
    }

    const QScreen* screen = QGuiApplication::primaryScreen();
    if (restoredFrame) {
        fitRestoredFrame(*restoredFrame);
    } else if (screen != nullptr) {
        // The frame includes the title bar, and move() also takes the corner of the frame, so the
        // whole window is centred. With an available area of 1920 by 1040 at the origin and a
        // frame of 800 by 600, the corner lands at 560, 220.
        QRect frame = mWindow->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        mWindow->move(frame.topLeft());
    }
    return true;
}

// The mode tabs are made after the panels the .ui files hold, so in the window's focus chain
// they came last: Tab went from the tabs to the preview and back, past every setting. The tabs
// now come first and the rest follows in the order the window holds them.
void ComKestoElectronicsT20ZQUIController::orderTabStops() {
    if (mWindow == nullptr || mSettingModeTab == nullptr) return;
    QWidget* tabs = mSettingModeTab->tabBar();
    QList<QWidget*> stops;
    // The chain is a ring, so the walk ends on coming back to the window. The stops are collected
    // first because setTabOrder relinks the very chain being walked.
    for (QWidget* w = mWindow->nextInFocusChain(); w != nullptr && w != mWindow; w = w->nextInFocusChain()) {
        // Leaves out the tabs themselves, widgets that pass their focus to another, widgets Tab
        // does not reach and those of other windows that share the chain.
        if (w == tabs || w == mSettingModeTab || w->focusProxy() != nullptr || !(w->focusPolicy() & Qt::TabFocus) ||
            w->window() != mWindow)
            continue;
        stops << w;
    }
    QWidget* previous = tabs;
    for (QWidget* stop : stops) {
        // Links the stops pairwise: for stops A, B and C the calls are tabs to A, A to B and B to
        // C, which keeps their relative order.
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

void ComKestoElectronicsT20ZQUIController::showMainWindow() {
    if (mWindow == nullptr) return;
    // Remembered before show() changes it, because the focus is set further down only when the
    // window has just appeared. For a window already visible, only the key view loop is renewed.
    const bool wasVisible = mWindow->isVisible();
    if (!wasVisible) {
        if (!isSimpleMode()) restorePalettes();
        ZQKeepOverHostWindow(mWindow, mUIParameters);
        mWindow->show();
        mWindow->raise();
        mWindow->activateWindow();
        postWindowNotification(kShowZQWindowNotification, mWindow);
    }
    RecalcKeyViewLoop(mWindow);
    if (!wasVisible) {
        // The first focus goes to the button that finishes the task: OK when only settings are
        // edited, otherwise the scan button of the current mode.
        const int tag = mIsSetupSequence ? kZQTagOK : (isSimpleMode() ? kZQTagSimpleScan : kZQTagAdvancedScan);
        if (QWidget* first = ViewWithTag(mWindow, tag)) first->setFocus(Qt::OtherFocusReason);
    }
}

void ComKestoElectronicsT20ZQUIController::hideMainWindow() {
    if (mWindow != nullptr && mWindow->isVisible()) {
        // Posted while the window is still visible. The visibility test around it keeps a second
        // call, such as the one from the destructor, from posting and storing again.
        postWindowNotification(kHideZQWindowNotification, mWindow);
        mWindow->hide();
        storeWindowState();
    }
    // The palettes are windows of their own, so they are hidden even when the settings window is
    // already gone.
    hidePalettes();
}

bool ComKestoElectronicsT20ZQUIController::isMainWindowVisible() const {
    return mWindow != nullptr && mWindow->isVisible();
}

QWidget* ComKestoElectronicsT20ZQUIController::currentView() const {
    return mSettingModeTab != nullptr ? mSettingModeTab->currentWidget() : nullptr;
}

bool ComKestoElectronicsT20ZQUIController::isSimpleMode() const {
    // The null test matters: without a tab widget currentView is null too, and two nulls would
    // compare equal and pass for the simple mode.
    return mSimpleModeView != nullptr && currentView() == mSimpleModeView;
}

bool ComKestoElectronicsT20ZQUIController::hasScanImage() const {
    // An image from a positioning prescan does not count, so performScan then starts a new scan
    // instead of handing the shown page over.
    return !mPositioningPrescanMode && mHasPreviewImage;
}

QWidget* ComKestoElectronicsT20ZQUIController::windowItem(int tag) const { return ViewWithTag(mWindow, tag); }

QList<QWidget*> ComKestoElectronicsT20ZQUIController::loadPanelNib(const QString& name) {
    QList<QWidget*> loaded;
    const int ok = mNibFolder.isEmpty()
                       ? LoadBundleNib(name, ZQUIClassMap(), &ResourcePeeker, &loaded)
                       : LoadNibFile(QDir(mNibFolder).filePath(name + QStringLiteral(".ui")), ZQUIClassMap(),
                                     &ResourcePeeker, &loaded);
    if (ok == 0) return {};
    // From here on the destructor deletes these windows, unless insertPanel or
    // releaseTopLevelWindow takes them off the list or they have gained a parent.
    mTopLevelObjects += loaded;
    for (QWidget* window : loaded) watchTextFields(window);
    return loaded;
}

// The panels stacked into the mode views need more height than the window's nib size; a
// window lower than its layout's minimum squeezes the panels over one another.
// The same holds across: a window narrower than its widest panel cuts that panel's controls.
void ComKestoElectronicsT20ZQUIController::fitWindowToPanels() {
    if (mWindow == nullptr || mWindow->layout() == nullptr) return;
    mWindow->layout()->activate();
    const QSize needed = mWindow->layout()->totalMinimumSize();
    // The minimums are only raised here, never lowered. A window of 500 by 700 whose panels need
    // 640 by 600 ends up at 640 by 700.
    if (needed.height() > mWindow->minimumHeight()) mWindow->setMinimumHeight(needed.height());
    if (needed.width() > mWindow->minimumWidth()) {
        mWindow->setMinimumWidth(needed.width());
        mMinWindowWidth = needed.width();
    }
    if (mWindow->height() < needed.height() || mWindow->width() < needed.width())
        mWindow->resize(std::max(mWindow->width(), needed.width()), std::max(mWindow->height(), needed.height()));
}

QWidget* ComKestoElectronicsT20ZQUIController::topLevelWindow(const QString& objectName) const {
    // Searches from the end, so the window loaded last wins when two share a name.
    for (auto it = mTopLevelObjects.crbegin(); it != mTopLevelObjects.crend(); ++it)
        if ((*it)->objectName() == objectName) return *it;
    return nullptr;
}

// Only forgets the window without deleting it; whoever calls this takes over the ownership.
void ComKestoElectronicsT20ZQUIController::releaseTopLevelWindow(QWidget* window) { mTopLevelObjects.removeAll(window); }

void ComKestoElectronicsT20ZQUIController::insertPanel(QWidget* modeView, QWidget* panel) {
    if (modeView == nullptr || panel == nullptr) return;
    auto* layout = qobject_cast<QBoxLayout*>(modeView->layout());
    if (layout == nullptr && modeView->layout() == nullptr) layout = new QVBoxLayout(modeView);
    if (layout == nullptr) {
        // A layout that is not a box layout has no place to insert at, so the panel merely becomes
        // a child. It stays in mTopLevelObjects, but the destructor leaves it alone because it has
        // a parent.
        panel->setParent(modeView);
        return;
    }
    // Keep the mode view's own buttons (added by the .ui) below the panels.
    int at = 0;
    // Counts the panels already at the top and stops at the first item that is not one, be it a
    // button, a spacer or a nested layout. For two panels followed by a button the result is 2, so
    // the new panel goes between the second panel and the button.
    while (at < layout->count() && layout->itemAt(at)->widget() != nullptr &&
           layout->itemAt(at)->widget()->property("kdPanel").toBool())
        ++at;
    panel->setProperty("kdPanel", true);
    // The mode view owns the panel from here on, so it leaves the list that the destructor deletes
    // from.
    mTopLevelObjects.removeAll(panel);
    layout->insertWidget(at, panel);
}

// ---------------------------------------------------------------------------------------
// Notifications
// ---------------------------------------------------------------------------------------

void ComKestoElectronicsT20ZQUIController::postXferReady(int32_t mode) {
    QVariantMap parameters;
    parameters.insert(kdds::kScanModeParamKey, mode);
    // Only the two modes that hand over a page already scanned carry an image count: 2 for front
    // and back when duplex is on, otherwise 1.
    if (mode == kZQScanModeScanComplete || mode == kZQScanModeContinueScan)
        parameters.insert(kdds::kPendingImageCountKey, GetCapUIntValue(mSettings, CAP_DUPLEXENABLED) != 0 ? 2 : 1);
    // A local variable passed by address, so observers have to read it during the post and must
    // not keep the pointer.
    QVariant object(parameters);
    kd::NotificationCenter::defaultCenter().post(kdds::kXferReadyNotification, &object);
}

void ComKestoElectronicsT20ZQUIController::postWindowNotification(const char* name, QWidget* window) {
    kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(name), window);
}

void ComKestoElectronicsT20ZQUIController::closeRequest(bool save) {
    // The flag is captured by value and the callback does not touch the controller's members. The
    // key makes the request cancellable by name.
    kd::Delayed::performAfterDelay(
        this, kDelayedCloseRequestKey,
        [save] {
            QVariant object(save);
            kd::NotificationCenter::defaultCenter().post(kdds::kCloseRequestNotification, &object);
        },
        kCloseRequestDelaySeconds);
}

void ComKestoElectronicsT20ZQUIController::cancelPreviousPerformRequests() {
    kd::Delayed::cancelPreviousPerformRequests(this);
}

void ComKestoElectronicsT20ZQUIController::windowWillClose() {
    // A re-filter still pending would work on a window that is going away.
    cancelImageFilterRequest();
    // The scan area controls are taken before the window is hidden and mWindow is cleared.
    mBasic->takeScanAreaControls(false);
    // Called while mWindow is still set, because the hide notification and the storing of the
    // window state depend on it.
    hideMainWindow();
    if (mWindow != nullptr) mWindow->removeEventFilter(mCloseWatcher.get());
    // Later calls now see that there is no window. The widget itself remains in mTopLevelObjects,
    // so the destructor still deletes it.
    mWindow = nullptr;
    closeRequest(true);
}

void ComKestoElectronicsT20ZQUIController::watchTextFields(QWidget* window) {
    if (window == nullptr) return;
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        // The property keeps a field from being connected twice when its window is passed in
        // again; a second connection would handle each keystroke twice.
        if (dynamic_cast<ComKestoElectronicsT20FTextField*>(edit) == nullptr || edit->property("kdTypingWatched").toBool())
            continue;
        edit->setProperty("kdTypingWatched", true);
        // textEdited reports typing only, not setText, so values the panels write into a field do
        // not trigger its action.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [this, edit] { controlTextDidChange(edit); });
    }
}

// A field with an action applies the value once, a second after the last keystroke, also
// while a modal panel runs.
void ComKestoElectronicsT20ZQUIController::controlTextDidChange(QWidget* field) {
    auto* textField = dynamic_cast<ComKestoElectronicsT20FTextField*>(field);
    if (textField == nullptr) return;
    if (!textField->hasAction()) {
        fieldTextDidChange(field);
        return;
    }
    // The field's address makes the key its own, so typing in one field does not cancel the
    // pending action of another.
    const QString key = QStringLiteral("textAction:%1").arg(reinterpret_cast<quintptr>(field));
    // Each keystroke restarts the wait: with keys at 0, 0.4 and 0.9 seconds the action runs once,
    // at about 1.9 seconds.
    kd::Delayed::cancelPreviousPerformRequests(this, key);
    // The field may be deleted during the wait; the guarded pointer is null then, the cast gives
    // null and nothing runs.
    QPointer<QWidget> guarded(field);
    kd::Delayed::performAfterDelay(
        this, key,
        [guarded] {
            if (auto* f = dynamic_cast<ComKestoElectronicsT20FTextField*>(guarded.data())) f->performAction();
        },
        kTextActionDelaySeconds, kd::RunLoopMode::Common);
}

void ComKestoElectronicsT20ZQUIController::selectSettingModeQuietly(int index) {
    if (mSettingModeTab == nullptr) return;
    const QSignalBlocker quiet(mSettingModeTab);
    mSettingModeTab->setCurrentIndex(index);
    // Read back instead of copied from the argument, because the tab widget ignores an index it
    // does not have.
    mSelectedModeIndex = mSettingModeTab->currentIndex();
}

// A mode switch returns every setting to its default and drops the preview; the user may
// refuse it, and the tab then stays where it was.
void ComKestoElectronicsT20ZQUIController::settingModeDidChange(int index) {
    // By the time this runs the tab widget already shows the new page, while mSelectedModeIndex
    // still names the old one. Equal values mean there is nothing to switch.
    if (mSettingModeTab == nullptr || index == mSelectedModeIndex) return;
    if (!confirmModeSwitch()) {
        // Going back would emit the signal again; it is blocked so that the refusal does not start
        // another switch.
        const QSignalBlocker quiet(mSettingModeTab);
        mSettingModeTab->setCurrentIndex(mSelectedModeIndex);
        return;
    }
    mSelectedModeIndex = index;
    // isSimpleMode already speaks of the new page, so this saves the palettes on leaving the
    // advanced mode, before they are hidden. The matching test further down restores them on
    // entering it.
    if (isSimpleMode()) savePalettes();
    hidePalettes();
    performReset();
    destroyPreviewImage();
    if (!isSimpleMode()) restorePalettes();
    if (mWindow != nullptr) RecalcKeyViewLoop(mWindow);
}


// ---------------------------------------------------------------------------------------
// Resets
// ---------------------------------------------------------------------------------------

void ComKestoElectronicsT20ZQUIController::resetCaps(bool simpleModeRowsOnly) {
    for (uint32_t i = 0; i < sUIRelatedCapsCount; ++i) {
        // With the flag set, only the table rows marked for the simple mode are reset and the
        // other capabilities keep their values; without it the whole table is.
        if (!simpleModeRowsOnly || sUIRelatedCaps[i].simpleReset == 1) ResetCapValue(mSettings, sUIRelatedCaps[i].capId);
    }
}

void ComKestoElectronicsT20ZQUIController::setScanAreaToPhysicalSize() {
    // Copies the physical size in force at this moment, which is why the callers run it after
    // resetCaps.
    SetCapFloatValue(mSettings, CCAP_KDIM_SCANAREA_WIDTH, GetCapFloatValue(mSettings, ICAP_PHYSICALWIDTH));
    SetCapFloatValue(mSettings, CCAP_KDIM_SCANAREA_HEIGHT, GetCapFloatValue(mSettings, ICAP_PHYSICALHEIGHT));
}

void ComKestoElectronicsT20ZQUIController::resetSettingsForSimpleScan() { resetCaps(true); }

void ComKestoElectronicsT20ZQUIController::performReset() {
    mTone->activeGammaChannel = 0;
    resetCaps(false);
    setScanAreaToPhysicalSize();
    clearScanImage();
    initPanels();
    mEnhance->updateFavoriteControls();
}

void ComKestoElectronicsT20ZQUIController::performFullAutoSetting() {
    // The reset comes first so that the values below are set on top of the defaults. Unlike
    // performReset, this does not fill the panels again itself.
    resetCaps(false);
    setScanAreaToPhysicalSize();
    clearScanImage();
    SetCapSIntValue(mSettings, ICAP_PIXELTYPE, 2);
    SetCapSIntValue(mSettings, CCAP_KDI_DETECTPAGETYPE, 1);
    SetCapSIntValue(mSettings, CCAP_KDIM_PAPERSIZE, -2);
    SetCapSIntValue(mSettings, CCAP_KDI_DETECTPAGESIZE, 1);
    SetCapSIntValue(mSettings, CAP_DUPLEXENABLED, 1);
    SetCapSIntValue(mSettings, CCAP_KDI_BLANKSKIP, 1);
    SetCapSIntValue(mSettings, CCAP_KDI_AUTORESOLUTION, 1);
    SetCapSIntValue(mSettings, CCAP_KDI_DESKEW, 1);
    SetCapSIntValue(mSettings, CCAP_KDI_RECOGNIZE_DIRECTION, 1);
}

// ---------------------------------------------------------------------------------------
// Scan actions
// ---------------------------------------------------------------------------------------

void ComKestoElectronicsT20ZQUIController::performScan() {
    // A simple scan always starts from the reset values. In the advanced mode a page that was
    // already prescanned is handed over instead of being scanned anew.
    if (isSimpleMode()) {
        resetSettingsForSimpleScan();
    } else if (hasScanImage()) {
        performContinueScan();
        return;
    }
    mBasic->takeScanAreaControls(false);
    int32_t mode = kZQScanModeScanWithPrescanCap;
    // Only when the prescan capability is not 1 does this become a plain scan and get its settings
    // saved here; otherwise the mode tells the receiver that a prescan was asked for.
    if (GetCapSIntValue(mSettings, CCAP_KDI_PRESCAN) != 1) {
        mode = kZQScanModeScan;
        saveMainUISettings();
    }
    // Set before the post, because observers act on the notification before postXferReady returns.
    setShieldWindow(mWindow, true);
    postXferReady(mode);
}

void ComKestoElectronicsT20ZQUIController::performPrescan() {
    // The prescan runs inside the post; these are put back once it is over.
    struct Saved {
        uint16_t capId;
        float value;
    };
    // Lists exactly the capabilities overwritten below. One more override needs an entry here too,
    // and both array sizes raised with it, or its prescan value would remain in the user's
    // settings.
    std::array<Saved, 11> saved{{{CCAP_KDI_PRESCAN, 0},
                                 {CCAP_KDI_FEEDER_JAMLESS, 0},
                                 {ICAP_XRESOLUTION, 0},
                                 {ICAP_YRESOLUTION, 0},
                                 {CAP_AUTOFEED, 0},
                                 {CAP_XFERCOUNT, 0},
                                 {CCAP_KDI_MARGINLENGTH, 0},
                                 {CCAP_KDI_BLANKSKIP, 0},
                                 {CCAP_KDI_DETECTDBLFEED_LENGTH, 0},
                                 {CCAP_KDI_DETECTDBLFEED_ULTRASONIC, 0},
                                 {CCAP_KDI_AUTORESOLUTION, 0}}};
    std::array<int32_t, 11> savedInts{};
    for (size_t i = 0; i < saved.size(); ++i) {
        // Each value is read both as a float and as an integer, and the loop at the end picks the
        // reading that fits the capability.
        saved[i].value = GetCapFloatValue(mSettings, saved[i].capId);
        savedInts[i] = GetCapSIntValue(mSettings, saved[i].capId);
    }
    mBasic->takeScanAreaControls(true);
    // From here to the restoring loop the pool holds prescan values, so an early return in between
    // would leave them in force.
    SetCapSIntValue(mSettings, CCAP_KDI_PRESCAN, 1);
    SetCapSIntValue(mSettings, CCAP_KDI_FEEDER_JAMLESS, 0);
    SetCapFloatValue(mSettings, ICAP_XRESOLUTION, 150.0f);
    SetCapFloatValue(mSettings, ICAP_YRESOLUTION, 150.0f);
    SetCapSIntValue(mSettings, CCAP_KDI_AUTORESOLUTION, 0);
    SetCapSIntValue(mSettings, CAP_XFERCOUNT, 1);
    SetCapSIntValue(mSettings, CAP_AUTOFEED, 0);
    SetCapSIntValue(mSettings, CCAP_KDI_MARGINLENGTH, 0);
    SetCapSIntValue(mSettings, CCAP_KDI_BLANKSKIP, 0);
    SetCapSIntValue(mSettings, CCAP_KDI_DETECTDBLFEED_LENGTH, 0);
    SetCapSIntValue(mSettings, CCAP_KDI_DETECTDBLFEED_ULTRASONIC, 0);
    postXferReady(kZQScanModePrescan);
    for (size_t i = 0; i < saved.size(); ++i) {
        // Resolutions are float items; the rest are integers and go back exactly.
        if (saved[i].capId == ICAP_XRESOLUTION || saved[i].capId == ICAP_YRESOLUTION)
            SetCapFloatValue(mSettings, saved[i].capId, saved[i].value);
        else
            SetCapSIntValue(mSettings, saved[i].capId, savedInts[i]);
    }
    // The panels are synchronised last, when the pool holds the user's values again.
    syncAllSettingUI();
}

void ComKestoElectronicsT20ZQUIController::performContinueScan() {
    SetCapSIntValue(mSettings, CCAP_KDI_PRESCAN, -1);
    if (isSimpleMode()) resetSettingsForSimpleScan();
    mBasic->takeScanAreaControls(false);
    // Saved after the reset and the taking of the scan area, so that what is stored is what the
    // scan uses.
    saveMainUISettings();
    if (mIsSetupSequence) {
        // In the set-up sequence the window has done its work, so the shield is lifted and the
        // window hidden before the transfer is announced.
        setShield(false);
        hideMainWindow();
    }
    postXferReady(kZQScanModeContinueScan);
}

void ComKestoElectronicsT20ZQUIController::performScanComplete() {
    mBasic->takeScanAreaControls(false);
    saveMainUISettings();
    // There is a page to hand over during scanning or when a prescan image exists; only a set-up
    // without an image falls through to closing the window with OK.
    if (!mIsSetupSequence || hasScanImage()) {
        setShieldWindow(mWindow, true);
        if (mIsSetupSequence) {
            setShield(false);
            hideMainWindow();
        }
        SetCapSIntValue(mSettings, CCAP_KDI_PRESCAN, -1);
        postXferReady(kZQScanModeScanComplete);
        return;
    }
    // Closing runs windowWillClose through the close watcher, and that queues a close request. The
    // cancel on the next line withdraws it, so the receiver gets the OK notification alone;
    // swapping the two lines would let both go out.
    if (mWindow != nullptr) mWindow->close();
    kd::Delayed::cancelPreviousPerformRequests(this, kDelayedCloseRequestKey);
    QVariant object{QVariantMap()};
    kd::NotificationCenter::defaultCenter().post(kdds::kCloseDSOkayNotification, &object);
}

void ComKestoElectronicsT20ZQUIController::performCancel() {
    if (mIsSetupSequence) {
        // Here the queued close request is left to run, so the receiver learns of the cancel a
        // moment after the window has gone.
        if (mWindow != nullptr) mWindow->close();
        return;
    }
    if (isSimpleMode()) {
        // During scanning Cancel leaves the window open. In the simple mode it first puts
        // brightness and contrast back to their defaults, for the front, the back and the text
        // enhancement.
        for (uint16_t capId : {ICAP_BRIGHTNESS, kdBackSideCap(ICAP_BRIGHTNESS), CCAP_KDI_TEXTENHANCE_BRIGHTNESS,
                               ICAP_CONTRAST, kdBackSideCap(ICAP_CONTRAST), CCAP_KDI_TEXTENHANCE_CONTRAST})
            ResetCapValue(mSettings, capId);
    }
    destroyPreviewImage();
    syncAllSettingUI();
}

void ComKestoElectronicsT20ZQUIController::destroyPreviewImage() {
    // The request carries no parameters, so the object is null. Its observers have run before the
    // controller clears its own image below.
    kd::NotificationCenter::defaultCenter().post(kdds::kDestroyImageRequestNotification, nullptr);
    mBasic->resetScanArea();
    mBasic->takeScanAreaControls(true);
    clearScanImage();
    mBasic->resetScanArea();
}
