// The settings window controller: what it keeps of the window in the data source's
// preferences file (frames, mode, palettes), its alerts (reset, continue mode, double feed
// with the held page's thumbnail, roller and pad exchange) and the help book.
//
// The preferences file is shared with the data source and the other panels: every writer
// reads the whole file, changes its own keys and writes it back whole.
#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QPushButton>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTransform>
#include <QTabWidget>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <mutex>
#include <thread>

#include "CDataSourcePreferences.h"
#include "CapValueFunctions.h"
#include "kd/TwainCustom.h"
#include "Foundation/Bundle.h"
#include "Foundation/Format.h"
#include "Foundation/MainThread.h"
#include "ui/ComKestoElectronicsT20ZQUIController.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQImages.h"
#include "ui/ZQUserNotification.h"
#include "ui/ZQPatternView.h"
#include "ui/ZQStateGeometry.h"
#include "ui/ZQUIClasses.h"

Q_LOGGING_CATEGORY(lcZQState, "kd.t20.ui.state")

// Shared by the double-feed alert and its thumbnail task; changed only under the lock.
struct ZQThumbnailTaskState {
    static constexpr uint32_t kRunning = 0x1;
    static constexpr uint32_t kNotWanted = 0x80000000u;
    std::mutex lock;
    uint32_t flags = 0;
    uint32_t read() {
        std::lock_guard<std::mutex> guard(lock);
        return flags;
    }
};

namespace {

const QString kWindowFrameKey = QStringLiteral("WindowFrame");
const QString kSetupSequenceWindowFrameKey = QStringLiteral("SetupSequenceWindowFrame");
const QString kSettingModeKey = QStringLiteral("SettingMode");
const QString kResetMessageNotDisplayedKey = QStringLiteral("ResetMessageNotDisplayed");
const QString kRollerExchangeMessageNotDisplayedKey = QStringLiteral("RollerExchangeMessageNotDisplayed");
const QString kPadExchangeMessageNotDisplayedKey = QStringLiteral("PadExchangeMessageNotDisplayed");

// The palettes in the order their state is saved: image, gamma, preference.
struct PaletteKeys {
    const char* objectName;
    const char* positionKey;
    const char* showKey;
};
constexpr PaletteKeys kPalettes[3] = {
    {"mImagePalette", "ImagePalettePosition", "ShowImagePalette"},
    {"mGammaPalette", "GammaPalettePosition", "ShowGammaPalette"},
    {"mPreferencePalette", "PreferencePalettePosition", "ShowPreferencePalette"},
};
// Gap between the palettes and the screen's right and top edges when placed afresh.
constexpr int kPaletteMargin = 2;
// Gap between the preview box and the window's other views when the preview area shows.
constexpr int kPreviewAreaGap = 2;

// Item tags inside the alerts.
constexpr int kTagAlertDefault = +ZQTag::AlertDefault;
constexpr int kTagAlertIcon = +ZQTag::AlertIcon;
constexpr int kTagAlertDoNotShow = +ZQTag::AlertDoNotShow;
constexpr int kTagAlertMessage = +ZQTag::AlertMessage;
constexpr int kTagDoubleFeedClose = +ZQTag::Cancel;
constexpr int kTagDoubleFeedThumbnail = +ZQTag::AlertThumbnail;
constexpr int kTagAlertText = +ZQTag::AlertText;
constexpr int kAlertIconSide = 64;

const char* const kAlertLoopProperty = "kdAlertLoop";
const char* const kAlertResultProperty = "kdAlertResult";
const char* const kAboveModalPanelsProperty = "kdAboveModalPanels";

kd::Bundle& ModuleBundle() {
    kd::Bundle* bundle = kd::Bundle::containingAddress(reinterpret_cast<const void*>(&RegisterComKestoElectronicsT20ZQUIController));
    return bundle != nullptr ? *bundle : kd::Bundle::main();
}

QString Localized(const QString& key) { return ModuleBundle().localizedString(key, QString()); }

QVariantMap ReadPreferences() { return CDataSourcePreferences::Read().value_or(QVariantMap()); }

// A failed write keeps the old file; the window has nothing better to do about it.
void StorePreferences(const QVariantMap& preferences) { (void)CDataSourcePreferences::Write(preferences); }

void StorePreference(const QString& key, const QVariant& value) {
    QVariantMap preferences = ReadPreferences();
    preferences.insert(key, value);
    StorePreferences(preferences);
}

bool IsChecked(QWidget* alert, int tag) {
    auto* box = qobject_cast<QAbstractButton*>(ViewWithTag(alert, tag));
    return box != nullptr && box->isChecked();
}

void SetItemPixmap(QWidget* container, int tag, const QPixmap& pixmap) {
    if (auto* label = qobject_cast<QLabel*>(ViewWithTag(container, tag))) label->setPixmap(pixmap);
}

// Calls back when an alert window gets an event of one type (its close, its resize); the
// event goes on as usual.
class AlertEventWatcher : public QObject {
public:
    AlertEventWatcher(QObject* parent, QEvent::Type type, std::function<void(QWidget*)> handler)
        : QObject(parent), mType(type), mHandler(std::move(handler)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == mType) {
            if (auto* window = qobject_cast<QWidget*>(watched)) mHandler(window);
        }
        return false;
    }

private:
    QEvent::Type mType;
    std::function<void(QWidget*)> mHandler;
};

QProgressBar* DoubleFeedSpinner(QWidget* alert) {
    return alert != nullptr ? alert->findChild<QProgressBar*>(QStringLiteral("mDoubleFeedImageProgress")) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Loading the alerts
// ---------------------------------------------------------------------------------------

void ComKestoElectronicsT20ZQUIController::loadStateAlerts() {
    const QList<QWidget*> loaded = loadPanelNib(QStringLiteral("KestZQUI+State"));
    for (QWidget* window : loaded) {
        const QString name = window->objectName();
        if (name == QLatin1String("mResetSettingsAlert")) mAlerts->resetSettingsAlert = window;
        else if (name == QLatin1String("mRollerExchangeAlert")) mAlerts->rollerExchangeAlert = window;
        else if (name == QLatin1String("mPadExchangeAlert")) mAlerts->padExchangeAlert = window;
        else if (name == QLatin1String("mDoubleFeedErrorAlert")) mAlerts->doubleFeedErrorAlert = window;
        else if (name == QLatin1String("mContinueModeAlert")) mAlerts->continueModeAlert = window;
        else continue;
        for (QWidget* item : window->findChildren<QWidget*>()) {
            const QString key = item->property("kdTextKey").toString();
            if (!key.isEmpty()) {
                if (auto* button = qobject_cast<QAbstractButton*>(item)) button->setText(Localized(key));
                else if (auto* label = qobject_cast<QLabel*>(item)) label->setText(Localized(key));
            }
            auto* button = qobject_cast<QPushButton*>(item);
            if (button != nullptr && item->property("tag").isValid())
                QObject::connect(button, &QAbstractButton::clicked, button, [this, button] { exitModalAlert(button); });
        }
        // Closing an alert presses the button its Part names: the double-feed alert's Stop;
        // any other alert ends with 0.
        window->installEventFilter(new AlertEventWatcher(window, QEvent::Close, [this](QWidget* alert) {
            if (alert->property(kAlertLoopProperty).isValid() && alert->property(kAlertResultProperty).isNull())
                exitModalAlert(alert == mAlerts->doubleFeedErrorAlert ? ViewWithTag(alert, kTagDoubleFeedClose) : alert);
        }));
    }
    if (mAlerts->doubleFeedErrorAlert != nullptr) {
        mAlerts->doubleFeedErrorAlert->installEventFilter(new AlertEventWatcher(
            mAlerts->doubleFeedErrorAlert, QEvent::Resize, [this](QWidget*) { centreDoubleFeedSpinner(); }));
        centreDoubleFeedSpinner();
    }
}

// The spinner turns over the middle of the page thumbnail whatever size the alert takes.
void ComKestoElectronicsT20ZQUIController::centreDoubleFeedSpinner() {
    QWidget* alert = mAlerts->doubleFeedErrorAlert;
    QWidget* thumbnail = ViewWithTag(alert, kTagDoubleFeedThumbnail);
    QProgressBar* spinner = DoubleFeedSpinner(alert);
    if (thumbnail == nullptr || spinner == nullptr || spinner->parentWidget() == nullptr) return;
    const QRect image(thumbnail->mapTo(alert, QPoint(0, 0)), thumbnail->size());
    const QPoint origin = image.topLeft() + QPoint((image.width() - spinner->width()) / 2,
                                                   (image.height() - spinner->height()) / 2);
    spinner->move(spinner->parentWidget()->mapFrom(alert, origin));
}

// ---------------------------------------------------------------------------------------
// Modal runs
// ---------------------------------------------------------------------------------------

void ComKestoElectronicsT20ZQUIController::exitModalAlert(QWidget* sender) {
    if (sender == nullptr) return;
    QWidget* alert = sender->window();
    const int tag = sender == alert ? 0 : sender->property("tag").toInt();
    alert->setProperty(kAlertResultProperty, tag);
    alert->hide();
    if (auto* loop = reinterpret_cast<QEventLoop*>(alert->property(kAlertLoopProperty).value<quintptr>())) loop->exit(tag);
}

int ComKestoElectronicsT20ZQUIController::runModalAlertWindow(QWidget* alert) {
    if (alert == nullptr) return 0;
    QEventLoop loop;
    alert->setProperty(kAlertResultProperty, QVariant());
    alert->setProperty(kAlertLoopProperty, QVariant::fromValue(reinterpret_cast<quintptr>(&loop)));
    alert->setWindowModality(Qt::ApplicationModal);
    alert->show();
    alert->raise();
    alert->activateWindow();
    const int result = kd::runModal([&loop] { return loop.exec(); });
    alert->setProperty(kAlertLoopProperty, QVariant());
    alert->hide();
    return result;
}

void ComKestoElectronicsT20ZQUIController::bringToFront(QWidget* window) {
    if (window == nullptr) return;
    window->setProperty(kAboveModalPanelsProperty, true);
    window->raise();
    window->activateWindow();
}

// ---------------------------------------------------------------------------------------
// Alerts
// ---------------------------------------------------------------------------------------

int ComKestoElectronicsT20ZQUIController::runModalResetSettingsAlert() {
    if (ReadPreferences().value(kResetMessageNotDisplayedKey).toBool()) return 1;
    if (mAlerts->resetSettingsAlert == nullptr) return 1;
    SetItemPixmap(mAlerts->resetSettingsAlert, kTagAlertIcon, ZQAlertIcon(QSize(kAlertIconSide, kAlertIconSide), true));
    const int result = runModalAlertWindow(mAlerts->resetSettingsAlert);
    if (result != 1) return result;
    if (IsChecked(mAlerts->resetSettingsAlert, kTagAlertDoNotShow)) StorePreference(kResetMessageNotDisplayedKey, true);
    return 1;
}

// A switch into the view that already holds the keyboard focus needs no question.
bool ComKestoElectronicsT20ZQUIController::confirmModeSwitch() {
    const QWidget* focus = QApplication::focusWidget();
    const QWidget* target = currentView();
    if (focus != nullptr && target != nullptr && target->isAncestorOf(focus)) return true;
    return runModalResetSettingsAlert() != 0;
}

int ComKestoElectronicsT20ZQUIController::runModalContinueModeAlert(bool endOfBatchDoubleFeed, const QString& message) {
    QWidget* alert = endOfBatchDoubleFeed ? mAlerts->doubleFeedErrorAlert : mAlerts->continueModeAlert;
    if (alert == nullptr) return 0;
    setScanPanelEnabled(false);

    std::shared_ptr<ZQThumbnailTaskState> task;
    std::thread worker;
    QProgressBar* spinner = DoubleFeedSpinner(alert);
    if (endOfBatchDoubleFeed) {
        task = std::make_shared<ZQThumbnailTaskState>();
        task->flags = ZQThumbnailTaskState::kRunning;
        mAlerts->thumbnailTask = task;
        // The filter a prescan's page goes through is read here, from the window's controls.
        QVariantMap filter;
        if (GetCapSIntValue(mSettings, CCAP_KDI_PRESCAN) == 1) filter = mTone->currentImageFilterParam();
        worker = std::thread([this, task, filter] { showThumbnailImage(task, filter); });
        if (spinner != nullptr) spinner->show();
    }
    SetItemString(alert, kTagAlertText, message);

    // Raised above the other modal panels once its own modal run has begun.
    QPointer<QWidget> guarded(alert);
    kd::Delayed::performAfterDelay(
        this, QStringLiteral("bringToFront"), [guarded] { bringToFront(guarded); }, 0.0, kd::RunLoopMode::Common);
    const int result = runModalAlertWindow(alert);
    kd::Delayed::cancelPreviousPerformRequests(this, QStringLiteral("bringToFront"));
    alert->setProperty(kAboveModalPanelsProperty, false);

    if (task) {
        {
            std::lock_guard<std::mutex> guard(task->lock);
            task->flags |= ZQThumbnailTaskState::kNotWanted;
        }
        // The task ends soon after it sees the flag; its last call to this thread may
        // still be queued, so events run while waiting.
        while ((task->read() & ZQThumbnailTaskState::kRunning) != 0) kd::MainThread::runEventLoopFor(0.01, kd::RunLoopMode::Common);
        worker.join();
        QCoreApplication::sendPostedEvents();
        mAlerts->thumbnailTask.reset();
        SetItemPixmap(alert, kTagDoubleFeedThumbnail, QPixmap());
    }
    setScanPanelEnabled(true);
    return result;
}

void ComKestoElectronicsT20ZQUIController::showThumbnailImage(std::shared_ptr<ZQThumbnailTaskState> state,
                                                              const QVariantMap& filter) {
    const QImage image = createThumbnailImage(
        [state] { return (state->read() & ZQThumbnailTaskState::kNotWanted) != 0; }, filter);
    QPointer<QWidget> alert(mAlerts->doubleFeedErrorAlert);
    kd::MainThread::perform([alert, image, state] {
        if (alert == nullptr || (state->read() & ZQThumbnailTaskState::kNotWanted) != 0) return;
        if (!image.isNull()) {
            const QSize box = ViewWithTag(alert, kTagDoubleFeedThumbnail) != nullptr
                                  ? ViewWithTag(alert, kTagDoubleFeedThumbnail)->size()
                                  : image.size();
            SetItemPixmap(alert, kTagDoubleFeedThumbnail,
                          QPixmap::fromImage(image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
        if (QProgressBar* spinner = DoubleFeedSpinner(alert)) spinner->hide();
    });
    std::lock_guard<std::mutex> guard(state->lock);
    state->flags = 0;
}

int ComKestoElectronicsT20ZQUIController::runModalRollerExchangeAlert(const QString& message, bool pad, bool backgroundOnly) {
    QWidget* alert = pad ? mAlerts->padExchangeAlert : mAlerts->rollerExchangeAlert;
    const QString key = pad ? kPadExchangeMessageNotDisplayedKey : kRollerExchangeMessageNotDisplayedKey;
    if (ReadPreferences().value(key).toBool()) return 1;
    if (alert == nullptr) return 1;
    if (backgroundOnly) {
        const std::optional<bool> suppress =
            runUserNotification(GetItemString(alert, kTagAlertMessage), GetItemString(alert, kTagAlertDefault),
                                GetItemString(alert, kTagAlertDoNotShow));
        if (suppress.value_or(false)) StorePreference(key, true);
        return 1;
    }
    SetItemPixmap(alert, kTagAlertIcon, ZQAlertIcon(QSize(kAlertIconSide, kAlertIconSide), true));
    if (!message.isNull()) {
        // The alert's own text is the format the message fills; it is kept for the next run.
        if (QWidget* item = ViewWithTag(alert, kTagAlertMessage)) {
            if (!item->property("kdFormat").isValid()) item->setProperty("kdFormat", GetItemString(alert, kTagAlertMessage));
            SetItemString(alert, kTagAlertMessage, kd::formatString(item->property("kdFormat").toString(), {message}));
        }
    }
    const int result = runModalAlertWindow(alert);
    if (result != 1) return result;
    if (IsChecked(alert, kTagAlertDoNotShow)) StorePreference(key, true);
    return 1;
}

std::optional<bool> ComKestoElectronicsT20ZQUIController::runUserNotification(const QString& header,
                                                                              const QString& buttonTitle,
                                                                              const QString& checkBoxTitle) {
    return ZQRunUserNotification(header, buttonTitle, checkBoxTitle);
}

// ---------------------------------------------------------------------------------------
// Window state and palettes
// ---------------------------------------------------------------------------------------

QWidget* ComKestoElectronicsT20ZQUIController::palette(int which) const {
    if (which < 0 || which > 2) return nullptr;
    const QLatin1String name(kPalettes[which].objectName);
    for (QWidget* window : mTopLevelObjects)
        if (window->objectName() == name) return window;
    return nullptr;
}

void ComKestoElectronicsT20ZQUIController::adoptTopLevelWindow(QWidget* window) {
    if (window != nullptr && !mTopLevelObjects.contains(window)) mTopLevelObjects.append(window);
}

void ComKestoElectronicsT20ZQUIController::saveMainUISettings() {
    QVariantMap preferences = ReadPreferences();
    if (!mIsSetupSequence && mSettingModeTab != nullptr) preferences.insert(kSettingModeKey, mSettingModeTab->currentIndex());
    StorePreferences(preferences);
    if (!isSimpleMode()) savePalettes();
}

// The window has just been hidden: its frame and mode, and in the advanced mode the
// palettes, as they were.
void ComKestoElectronicsT20ZQUIController::storeWindowState() {
    if (mWindow == nullptr) return;
    // The stored frame is that of the whole window, preview area included.
    showPreviewArea(true, false);
    QVariantMap preferences = ReadPreferences();
    const QString frame = ZQStringFromRect(mWindow->geometry());
    if (mIsSetupSequence) {
        preferences.insert(kSetupSequenceWindowFrameKey, frame);
    } else {
        preferences.insert(kWindowFrameKey, frame);
        if (mSettingModeTab != nullptr) preferences.insert(kSettingModeKey, mSettingModeTab->currentIndex());
    }
    StorePreferences(preferences);
    if (!isSimpleMode()) savePalettes();
}

std::optional<QRect> ComKestoElectronicsT20ZQUIController::restoreWindowState() {
    if (mWindow == nullptr) return std::nullopt;
    const std::optional<QVariantMap> preferences = CDataSourcePreferences::Read();
    if (!preferences) return std::nullopt;
    const std::optional<QRect> frame =
        ZQRectFromString(preferences->value(mIsSetupSequence ? kSetupSequenceWindowFrameKey : kWindowFrameKey).toString());
    if (!mIsSetupSequence && mSettingModeTab != nullptr && preferences->contains(kSettingModeKey)) {
        const int mode = preferences->value(kSettingModeKey).toInt();
        if (mode >= 0 && mode < mSettingModeTab->count()) selectSettingModeQuietly(mode);
    }
    if (!frame) return std::nullopt;
    mWindow->setGeometry(*frame);
    return frame;
}

// The window is stored with its preview area shown (storeWindowState), but the preview's
// views join the window only after the frame was restored, and the panels then decide
// whether the area shows. Without this the window would keep the stored width without the
// area, or grow by the area once more, and so widen at every opening.
void ComKestoElectronicsT20ZQUIController::fitRestoredFrame(const QRect& frame) {
    QWidget* box = previewFrameBox();
    if (mWindow == nullptr || box == nullptr) return;
    const bool shown = box->parentWidget() == mWindow;
    // Out of the window first, so the area's width and place are those it will come back with.
    if (shown) showPreviewArea(false, false);
    const int areaWidth = mPrescan->previewBoxFrame.x() + mPrescan->previewBoxFrame.width() + kPreviewAreaGap;
    const QRect without = frame.adjusted(areaWidth, 0, 0, 0);
    // A window without its preview area keeps its width (see showPreviewArea).
    const int minimumWidth = mWindow->minimumWidth();
    const int maximumWidth = mWindow->maximumWidth();
    const bool widthFixed = minimumWidth == maximumWidth;
    mWindow->setMinimumWidth(std::min(minimumWidth, without.width()));
    mWindow->setMaximumWidth(std::max(maximumWidth, without.width()));
    mWindow->setGeometry(without);
    mWindow->setMinimumWidth(widthFixed ? mWindow->width() : minimumWidth);
    mWindow->setMaximumWidth(widthFixed ? mWindow->width() : maximumWidth);
    if (shown) showPreviewArea(true, false);
}

void ComKestoElectronicsT20ZQUIController::savePalettes() {
    QVariantMap preferences = ReadPreferences();
    for (int i = 0; i < 3; ++i) {
        QWidget* window = palette(i);
        if (window == nullptr) continue;
        preferences.insert(QString::fromLatin1(kPalettes[i].positionKey), ZQStringFromOrigin(window->frameGeometry()));
        preferences.insert(QString::fromLatin1(kPalettes[i].showKey), window->isVisible());
    }
    StorePreferences(preferences);
}

void ComKestoElectronicsT20ZQUIController::restorePalettes() {
    const std::optional<QVariantMap> preferences = CDataSourcePreferences::Read();
    bool allPlaced = preferences.has_value();
    for (int i = 0; i < 3; ++i) {
        QWidget* window = palette(i);
        const QString position = preferences ? preferences->value(QString::fromLatin1(kPalettes[i].positionKey)).toString() : QString();
        const std::optional<QPoint> topLeft =
            window != nullptr ? ZQTopLeftFromOriginString(position, window->frameGeometry().size()) : std::nullopt;
        if (!topLeft) {
            allPlaced = false;
            continue;
        }
        window->move(*topLeft);
    }
    if (!allPlaced) placePalettesAfresh();
    if (!preferences) return;
    for (int i = 0; i < 3; ++i) {
        QWidget* window = palette(i);
        if (window != nullptr && preferences->value(QString::fromLatin1(kPalettes[i].showKey)).toBool()) {
            window->show();
            window->raise();
        }
    }
}

// Against the right edge of the settings window, top down: image, preference, gamma palette,
// so that a palette opens over the window it belongs to and not in a far corner of a large
// screen. A palette's place is that of its frame, title bar included; it is kept on the
// screen. Without a window the screen's right edge stands in.
void ComKestoElectronicsT20ZQUIController::placePalettesAfresh() {
    const QScreen* screen = mWindow != nullptr && mWindow->screen() != nullptr ? mWindow->screen()
                                                                              : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect visible = screen->availableGeometry();
    const QRect parent = mWindow != nullptr ? mWindow->frameGeometry().intersected(visible) : QRect();
    const QRect area = parent.isEmpty() ? visible : parent;
    int top = area.top() + kPaletteMargin;
    for (int which : {kZQImagePalette, kZQPreferencePalette, kZQGammaPalette}) {
        QWidget* window = palette(which);
        if (window == nullptr) continue;
        const QRect frame = window->frameGeometry();
        int x = area.left() + area.width() - kPaletteMargin - frame.width();
        int y = top;
        x = std::clamp(x, visible.left(), std::max(visible.left(), visible.left() + visible.width() - frame.width()));
        y = std::clamp(y, visible.top(), std::max(visible.top(), visible.top() + visible.height() - frame.height()));
        window->move(x, y);
        top += frame.height() + kPaletteMargin;
    }
}

void ComKestoElectronicsT20ZQUIController::hidePalettes() {
    for (int i = 0; i < 3; ++i)
        if (QWidget* window = palette(i)) window->hide();
}

void ComKestoElectronicsT20ZQUIController::syncAllSettingUI() {
    mBasic->syncBasicSettingUI();
    mBasic->syncAreaSelectionUI();
    mEnhance->syncImageEnhanceUI();
    mTone->syncToneSettingUI();
    mEnhance->syncExtraSettingUI();
    syncPrescanUI();
    mEnhance->syncPreferencePalette();
}

void ComKestoElectronicsT20ZQUIController::fieldTextDidChange(QWidget* field) { (void)field; }

// ---------------------------------------------------------------------------------------
// Looks of the set-up views
// ---------------------------------------------------------------------------------------

// Called once the panels have put their views in place (the preview's views load with them).
void ComKestoElectronicsT20ZQUIController::decorateSetupViews() {
    if (QWidget* area = scanAreaSettingView())
        ZQPatternViewSetColor(area, area->palette().color(QPalette::Inactive, QPalette::Highlight));
    QPixmap line = ZQBundlePixmap(QString::fromLatin1(kZQSeparatorImage));
    // Without the image the separators keep their own look rather than a plain fill.
    if (line.isNull()) return;
    line = line.transformed(QTransform().scale(1, -1));
    for (const char* name : {"mSimPreviewControlSeparator1", "mSimPreviewControlSeparator2"}) {
        for (QWidget* holder : {mainWindow(), mPrescan->views}) {
            QWidget* separator = holder != nullptr ? holder->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
            if (separator == nullptr) continue;
            ZQPatternViewSetPatternImage(separator, line);
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Help
// ---------------------------------------------------------------------------------------

void ComKestoElectronicsT20ZQUIController::showZQHelp() {
    // The user's data folder stands in for the Library folder.
    const QString library = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (library.isEmpty()) {
        qCWarning(lcZQState) << "User's Library folder is not found";
        return;
    }
    kd::Bundle& bundle = ModuleBundle();
    const QString name = bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleHelpBookName")).toString();
    const QString folder = bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleHelpBookFolder")).toString();
    // Names from the bundle's own Info.plist, yet still kept to one path component each.
    if (name.isEmpty() || folder.isEmpty() || name.contains(QLatin1Char('/')) || folder.contains(QLatin1Char('/')) ||
        name.startsWith(QLatin1Char('.')) || folder.startsWith(QLatin1Char('.')))
        return;
    const QString bookParent = QDir(library).filePath(QStringLiteral("pageORBIT/") + name);
    const QString installed = QDir(bookParent).filePath(folder);
    if (!QFileInfo(installed).isDir()) {
        const QString source = QDir(bundle.resourcePath()).filePath(folder);
        if (!QDir().mkpath(bookParent) || !CopyFolder(source, installed)) {
            qCWarning(lcZQState) << kd::formatString(QStringLiteral("Failed copy %@ to %@"), {source, installed});
            return;
        }
    }
    openHelpPage(QDir(installed).filePath(QStringLiteral("0001.html")));
}

bool ComKestoElectronicsT20ZQUIController::openHelpPage(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool ComKestoElectronicsT20ZQUIController::CopyFolder(const QString& source, const QString& destination) {
    const QDir from(source);
    if (!from.exists() || !QDir().mkpath(destination)) return false;
    for (const QFileInfo& entry : from.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(destination).filePath(entry.fileName());
        if (entry.isSymLink()) continue;
        if (entry.isDir() ? !CopyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target)) return false;
    }
    return true;
}
