/*
 * Runs the tray agent around a repeating poll and the launch of the scanning application. Poll
 * results go through checkConnectStatus() to checkScannerAction(), which compares them with
 * mConnectErr and mButtonStatus and either forwards a change or launches the application.
 * launchMainApp() stops the poll; handleCheckStatus() sets mOpenAppStatus and starts it again, and
 * that flag then decides whether menu choices become events or launches. The job part of the menu
 * is rebuilt whenever the menu is about to open, reusing the prepared default entries. init()
 * comes first, since it creates the menu and the event target.
 */
#include "PerchAppCntlr.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QFont>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QSystemTrayIcon>

#include "Foundation/Bundle.h"
#include "Foundation/Clock.h"
#include "Foundation/Format.h"
#include "Foundation/PropertyList.h"
#include "Foundation/Timer.h"
#include "PerchAppKeys.h"
#include "PerchSleepWatcher.h"
#include "PerchApp_AboutWindow.h"
#include "PerchApp_Utility.h"

using namespace PerchKeys;

namespace {

// These names are also listed in imageNamesInUse(); an image added here has to be added there.
const QString kImageEnabled = QStringLiteral("pel_osx");
const QString kImageDisabled = QStringLiteral("pel_osx_disable");
const QString kImageKeyBadge = QStringLiteral("16pix_device_button_white");
const QString kImageFirstScan = QStringLiteral("16pix_first_scan_white");

// The style of the agent's menu: the application's, with a picture slot as wide as the job
// entries' pictures.
class JobMenuStyle : public QProxyStyle {
public:
    // Menus take the width of their icon column from PM_SmallIconSize, usually a small square,
    // which would shrink the wide job pictures. Other metrics pass through unchanged.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_SmallIconSize) return PerchAppCntlr::kJobImageWidth;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// The values come from the settings record and also index kFuncImages, so the order of both must
// stay the same.
enum FuncType { FuncSave = 0, FuncMail = 1, FuncPrint = 2, FuncApplication = 3, FuncPlugin = 4 };

// The agent's own image of each job function, shown when the function has no icon of its own.
constexpr const char* kFuncImages[] = {"16pix_save_as_file_white", "16pix_attach_to_email_white", "16pix_print_white",
                                       "16pix_open_by_app_white", "general_16"};

QString loc(const char* key) { return kd::localizedString(QString::fromLatin1(key)); }

// Checks the stored type instead of asking whether the value converts: a string "1" would convert,
// but is not taken as a number here.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

std::optional<qint64> numberValue(const QVariant& v) {
    if (!isNumber(v)) return std::nullopt;
    // The fraction is cut off, so 1.9 becomes 1.
    if (v.typeId() == QMetaType::Double) return qint64(v.toDouble());
    if (v.typeId() == QMetaType::ULongLong) return qint64(v.toULongLong());
    return v.toLongLong();
}

// A missing key gives an invalid variant and so the fallback, as does a value of another type.
// Larger numbers keep their low 32 bits: 4294967297 becomes 1.
int intValue(const QVariantMap& map, const QString& key, int fallback) {
    const auto v = numberValue(map.value(key));
    return v ? int(std::int32_t(*v)) : fallback;
}

// Separators carry no tag property and read as 0, like a null action.
int tagOf(const QAction* action) { return action ? action->property("tag").toInt() : 0; }

// The image of a desktop entry (its Icon key), else the file's icon.
QIcon applicationIcon(const QString& path) {
    if (path.endsWith(QLatin1String(".desktop")) && QFileInfo(path).isFile()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& raw : file.readAll().split('\n')) {
                const QString line = QString::fromUtf8(raw).trimmed();
                // The first line that starts with exactly "Icon=" decides; translated keys such as
                // "Icon[de]=" do not match.
                if (!line.startsWith(QLatin1String("Icon="))) continue;
                const QString icon = line.mid(5).trimmed();
                // An absolute path to a missing file gives an empty icon, which lets
                // createFuncItemIcon() use its own image. Any other value is looked up as a theme
                // name.
                if (QFileInfo(icon).isAbsolute()) return QFileInfo(icon).isFile() ? QIcon(icon) : QIcon();
                return QIcon::fromTheme(icon);
            }
        }
    }
    // Reached for other kinds of files, and for a desktop entry that cannot be opened or has no
    // Icon line.
    return PerchApp_Utility::fileIcnImage(path);
}

}  // namespace

// Stores the environment; handlers, menu and timer wait for init().
PerchAppCntlr::PerchAppCntlr(PerchAppEnv env, QObject* parent) : QObject(parent), mEnv(std::move(env)) {}

// Events and poll stop first, since both call back into this object. The tray icon goes before the
// menu, which it uses without owning it.
PerchAppCntlr::~PerchAppCntlr() {
    removeAppleEvent();
    terminateTimer();
    delete mStatusItem;
    delete mStatusItemMenu;
    // The prepared entries have no parent, so deleting the menu leaves them alive and they are
    // deleted here.
    for (QAction* prepared : {mDefFoaMItem, mDef01MItem, mDef0301MItem, mDef0302MItem}) delete prepared;
    delete mVersionPanel.data();
}

// The order matters: the key drain sets the mConnectErr that the status image shows, the prepared
// entries must exist before a menu is built, and the poll starts last, when all it touches is
// there.
void PerchAppCntlr::init() {
    setAppleEvent();
    clearDeviceBtnStatus();
    mOpenAppStatus = checkLaunchedMainApp();
    mScanModeNum = 0;
    mTargetAppAed = getTargetDescriptor();
    mHasTarget = !mTargetAppAed.isNull();

    // A transparent picture of full size gives the fixed entries the same icon space as the job
    // entries, so that their texts line up.
    QPixmap empty(kJobImageWidth, kJobImageHeight);
    empty.fill(Qt::transparent);
    mDammyImage = QIcon(empty);
    makeDefMenuItems();

    mStatusItemMenu = new QMenu();
    mStatusItemMenu->setTitle(QString());
    // The entries' pictures are 37 x 16 (key badge, gap, function): the menu's picture slot
    // is as wide, so they show at their own size.
    auto* style = new JobMenuStyle;
    // QWidget::setStyle() does not take ownership; with the menu as parent the style is deleted
    // along with it.
    style->setParent(mStatusItemMenu);
    mStatusItemMenu->setStyle(style);
    mStatusToolTip =
        PerchApp_Utility::stripPathExtension(PerchApp_Utility::objectFromInfoDict(QStringLiteral("KDTwainDriverName")).toString());
    if (mEnv.statusItem) {
        mStatusItem = new QSystemTrayIcon();
        mStatusItem->setContextMenu(mStatusItemMenu);
        mStatusItem->setToolTip(mStatusToolTip);
        // A plain click opens the menu too, as a menu-bar item does.
        connect(mStatusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger && mStatusItemMenu) mStatusItemMenu->popup(QCursor::pos());
        });
    }
    setStatusImage(mConnectErr);
    // Jobs are filled in when the menu opens. Until then it holds just the fixed entries.
    connect(mStatusItemMenu, &QMenu::aboutToShow, this, &PerchAppCntlr::menuNeedsUpdate);
    createDefaultMenuItem();
    if (mStatusItem) mStatusItem->show();

    // Each true result stands for one removed entry, so the loop ends when no old copy is left or
    // can be removed.
    while (deleteJunkLoginItem()) {
    }
    // False applies the settings, the login item among them, without building job entries.
    checkAppDataPlist(false);
    if (mEnv.watchSleep && !mSleepWatcher) {
        mSleepWatcher = new PerchSleepWatcher([this] { sleep(); }, [this] { wakeUp(); }, this);
        mSleepWatcher->start();
    }
    runTimer();
}

bool PerchAppCntlr::isWatchingSleep() const { return mSleepWatcher && mSleepWatcher->isWatching(); }

// The poll stops first, so that it cannot launch or report anything while the agent is ending.
void PerchAppCntlr::applicationWillTerminate() {
    terminateTimer();
    if (mOpenAppStatus) transCloseAppInfo();
    loginEntry(mEnv.agentPath, mShowIcnLogInPC);
}

// ---- Poll -----------------------------------------------------------------------------------

void PerchAppCntlr::runTimer() {
    // Several paths call this (init, launch query, failed launch, wake-up); the flag keeps them
    // from starting a second timer.
    if (mTimerRunning) return;
    mTimerRunning = true;
    // The flag is set even when the environment wants no timer, so isTimerRunning() still follows
    // the starts and stops.
    if (!mEnv.pollTimer) return;
    // The callback holds a guarded pointer, which turns null if the controller is destroyed while
    // the timer still exists.
    QPointer<PerchAppCntlr> self(this);
    mConnectStatusTimer = kd::Timer::schedule(kPollIntervalSeconds, true, [self](kd::Timer&) {
        if (self) self->checkConnectStatus();
    });
}

void PerchAppCntlr::terminateTimer() {
    if (mConnectStatusTimer) mConnectStatusTimer->invalidate();
    mConnectStatusTimer.reset();
    mTimerRunning = false;
}

bool PerchAppCntlr::isTimerRunning() const { return mTimerRunning; }

// One poll step. The end of the application is handled first, so the scanner's answer below is
// already judged with mOpenAppStatus false.
void PerchAppCntlr::checkConnectStatus() {
    // The platform tells of no application ending; the poll finds it instead.
    if (mOpenAppStatus && mEnv.isMainAppRunning && !mEnv.isMainAppRunning()) didTerminateApp();
    int keyStatus = 0;
    int location = 0;
    // Without a status source the scanner counts as absent and no key as pressed.
    const int result = mEnv.buttonStatus ? mEnv.buttonStatus(&keyStatus, &location) : PerchApp_Utility::kStatusNoScanner;
    checkScannerAction(result, std::uint32_t(keyStatus));
}

// Acts on changes alone: a key held over several polls is reported or launches once. With the
// application closed, a change launches it if a key is down, or if the status goes from
// kStatusNoScanner to kStatusOK while mStartingAppPlugInScn is on. Going from another error to
// kStatusOK does not launch.
void PerchAppCntlr::checkScannerAction(int connectErr, std::uint32_t btnStatus) {
    if (connectErr != mConnectErr || btnStatus != mButtonStatus) {
        if (mOpenAppStatus) {
            transConnectInfo(std::int16_t(connectErr), btnStatus, mOpenAppStatus);
        } else if (btnStatus != 0 ||
                   (mStartingAppPlugInScn && mConnectErr == PerchApp_Utility::kStatusNoScanner &&
                    connectErr == PerchApp_Utility::kStatusOK)) {
            // Stored first: the application's launch query asks for it.
            mConnectErr = connectErr;
            mButtonStatus = btnStatus;
            launchMainApp();
        }
        // The image follows the connection whether or not the change caused a launch.
        setStatusImage(connectErr);
    }
    // Stored after the comparison, which needs the old values, and on each path, so that the next
    // poll compares with this one.
    mConnectErr = connectErr;
    mButtonStatus = btnStatus;
}

// Reads the key until it reports 0, so that a press left over from before the start does not
// launch the application. The connection result of the last read is kept.
void PerchAppCntlr::clearDeviceBtnStatus() {
    const qint64 start = kd::Clock::current().monotonicMs();
    int counter = 0;
    int result = PerchApp_Utility::kStatusNoScanner;
    for (;;) {
        int keyStatus = 0;
        int location = 0;
        result = mEnv.buttonStatus ? mEnv.buttonStatus(&keyStatus, &location) : PerchApp_Utility::kStatusNoScanner;
        if (keyStatus == 0) break;
        // Checked after each read, so one slow read can go past the limit. A monotonic clock is
        // not moved by changes of the system time.
        if (kd::Clock::current().monotonicMs() - start > kDrainMaxMs) break;
        // The counter is raised after this test, so a key that stays down is read 21 times at
        // most: the 21st read finds the counter at 20.
        if (counter >= kDrainMaxCounter) break;
        ++counter;
    }
    mConnectErr = result;
    mButtonStatus = 0;
}

// ---- Settings and menu ------------------------------------------------------------------------

void PerchAppCntlr::checkAppDataPlist(bool buildMenu) {
    // The path is asked for on each call; without a provider it is empty.
    const QString path = mEnv.plistPath ? mEnv.plistPath() : QString();
    createCustomMenuItem(PerchApp_Utility::readAppSetting(path), buildMenu);
}

// The menu becomes the parent, but the entry is not yet in it; the caller inserts it. The tag is
// read at the click and selectedAction() decides by it.
QAction* PerchAppCntlr::newEntry(const QString& title, int tag, const QIcon& icon) {
    auto* action = new QAction(title, mStatusItemMenu);
    action->setProperty("tag", tag);
    action->setIcon(icon);
    action->setIconVisibleInMenu(true);
    connect(action, &QAction::triggered, this, [this, action] { selectedAction(tagOf(action)); });
    return action;
}

// Applies the settings to the agent's flags and, on request, appends the job entries. A key
// missing from the record leaves its flag as it was. Without any record the flags stay too, the
// agent is made a login item, and the default jobs are shown.
void PerchAppCntlr::createCustomMenuItem(const std::optional<QVariantMap>& settings, bool createMenu) {
    if (settings) {
        if (settings->contains(kIsModalKey)) mModalFlag = intValue(*settings, kIsModalKey, 0) != 0;
        if (settings->contains(kAppStateKey)) mAppState = std::uint32_t(intValue(*settings, kAppStateKey, 0));
        if (settings->contains(kStartAppPlugInScnKey))
            mStartingAppPlugInScn = intValue(*settings, kStartAppPlugInScnKey, 0) != 0;
        if (settings->contains(kShowIcnLogInPCKey)) {
            const bool resident = intValue(*settings, kShowIcnLogInPCKey, 1) != 0;
            // The login item is touched here just when the setting changes; mShowIcnLogInPC starts
            // as true.
            if (resident != mShowIcnLogInPC) {
                loginEntry(mEnv.agentPath, resident);
                mShowIcnLogInPC = resident;
            }
        }
    } else {
        loginEntry(mEnv.agentPath, true);
    }
    if (!createMenu || !mStatusItemMenu) return;

    // After the trimming in menuNeedsUpdate() this is 5, the first place behind the fixed entries.
    const int start = int(mStatusItemMenu->actions().size());
    // A null position makes insertAction() append, which is the case at the end of the menu.
    auto insertAt = [this](int index, QAction* action) {
        const QList<QAction*> actions = mStatusItemMenu->actions();
        mStatusItemMenu->insertAction(index < actions.size() ? actions[index] : nullptr, action);
    };
    if (settings) {
        // A record without the job array gives an empty list and thus no job entries; the defaults
        // are for a missing record.
        const QVariantList rows = settings->value(kJobMdlArrayKey).toList();
        // Counts inserted entries, not rows, so a skipped row leaves no gap in the positions.
        int index = 0;
        for (const QVariant& rowValue : rows) {
            if (rowValue.typeId() != QMetaType::QVariantMap) continue;
            const QVariantMap row = rowValue.toMap();
            const int jobNum = intValue(row, kMenuNumKey, 0);
            const QVariant titleValue = row.value(kMenuTitleStrKey);
            // Job -1 is the first scan and gets the agent's own localized title, whatever the
            // record says.
            const QString title = jobNum == -1 ? loc("JobList_Def00")
                                  : titleValue.typeId() == QMetaType::QString ? titleValue.toString()
                                                                              : QString();
            const QVariant pathValue = row.value(kMenuFuncIcnsPathKey);
            const QString iconPath = pathValue.typeId() == QMetaType::QString ? pathValue.toString() : QString();
            // The tag carries the job number: job 3 becomes kTagJobBase + 3, and selectedAction()
            // subtracts the base again. A row without a number counts as job 0.
            QAction* entry = newEntry(title, kTagJobBase + jobNum, QIcon());
            setJobMenuImg(entry, jobNum == -1, intValue(row, kMenuBtnStateKey, -1),
                          createFuncItemIcon(intValue(row, kMenuFuncTypeKey, -1), iconPath));
            insertAt(start + index, entry);
            ++index;
        }
    } else {
        // The fourth default depends on whether makeDefMenuItems() could prepare the entry for a
        // photo application.
        const bool photoApp = mDef0301MItem != nullptr;
        struct Default {
            QAction* prepared;
            const char* key;
            int funcType;
        };
        // The mail entry has no prepared action and is made anew on each build, so its icon
        // follows the current default mail application.
        const Default defaults[4] = {
            {mDefFoaMItem, "JobList_Def00", -1},
            {mDef01MItem, "JobList_Def01", FuncSave},
            {nullptr, "JobList_Def02", FuncMail},
            {photoApp ? mDef0301MItem : mDef0302MItem, photoApp ? "JobList_Def03_01" : "JobList_Def03_02",
             photoApp ? FuncApplication : FuncSave},
        };
        for (int i = 0; i < 4; ++i) {
            QAction* entry = defaults[i].prepared;
            if (!entry) {
                entry = newEntry(loc(defaults[i].key), i == 0 ? kTagFirstScan : kTagJobBase + i, QIcon());
                const QString appPath = defaults[i].funcType == FuncMail ? PerchApp_Utility::defaultMailAppPath()
                                        : photoApp && i == 3 && mEnv.photoAppPath ? mEnv.photoAppPath()
                                                                                   : QString();
                setJobMenuImg(entry, i == 0, i == 0 ? 1 : -1, createFuncItemIcon(defaults[i].funcType, appPath));
            }
            insertAt(start + i, entry);
        }
    }
    // Sets the first job apart when others follow. With start 5 and four defaults at 5 to 8, the
    // separator takes place 6 and the other three move to 7 to 9.
    if (mStatusItemMenu->actions().size() - start > 1) {
        QAction* separator = new QAction(mStatusItemMenu);
        separator->setSeparator(true);
        insertAt(start + 1, separator);
    }
}

// Must add exactly kFixedEntryCount entries: menuNeedsUpdate() trims the menu down to that number
// and treats the rest as jobs.
void PerchAppCntlr::createDefaultMenuItem() {
    if (!mStatusItemMenu) return;
    const QList<QAction*> old = mStatusItemMenu->actions();
    for (qsizetype i = old.size() - 1; i >= 0; --i) mStatusItemMenu->removeAction(old[i]);
    auto separator = [this] {
        QAction* s = new QAction(mStatusItemMenu);
        s->setSeparator(true);
        return s;
    };
    mStatusItemMenu->addAction(newEntry(loc("CloseApp"), kTagCloseApp, dammyImage()));
    mStatusItemMenu->addAction(separator());
    mStatusItemMenu->addAction(newEntry(loc("VersionInfo"), kTagVersionInfo, dammyImage()));
    mStatusItemMenu->addAction(newEntry(loc("LaunchApp"), kTagLaunchApp, dammyImage()));
    mStatusItemMenu->addAction(separator());
}

void PerchAppCntlr::makeDefMenuItems() {
    // Prepared entries belong to the controller, not to the menu, so trimming the menu keeps them.
    auto prepared = [this](const char* key, int tag, bool firstScan, int funcType, const QString& appPath) -> QAction* {
        const QIcon icon = firstScan ? QIcon() : createFuncItemIcon(funcType, appPath);
        // No icon, no prepared entry; createCustomMenuItem() then makes one itself when it finds
        // the null pointer.
        if (!firstScan && icon.isNull()) return nullptr;
        auto* action = new QAction(loc(key), nullptr);
        action->setProperty("tag", tag);
        action->setIconVisibleInMenu(true);
        connect(action, &QAction::triggered, this, [this, action] { selectedAction(tagOf(action)); });
        setJobMenuImg(action, firstScan, firstScan ? 1 : -1, icon);
        return action;
    };
    mDefFoaMItem = prepared("JobList_Def00", kTagFirstScan, true, -1, QString());
    mDef01MItem = prepared("JobList_Def01", kTagJobBase + 1, false, FuncSave, QString());
    const QString photo = mEnv.photoAppPath ? mEnv.photoAppPath() : QString();
    // Both variants share the tag of job 3, and just one of them is put into the menu.
    if (!photo.isEmpty()) mDef0301MItem = prepared("JobList_Def03_01", kTagJobBase + 3, false, FuncApplication, photo);
    mDef0302MItem = prepared("JobList_Def03_02", kTagJobBase + 3, false, FuncSave, QString());
}

// Finds the icon by function type and falls back to the agent's own image. The path counts for
// print, application and plug-in; save and mail find their icon themselves.
QIcon PerchAppCntlr::createFuncItemIcon(int funcType, const QString& appPath) const {
    QIcon icon;
    switch (funcType) {
    case FuncSave:
        icon = PerchApp_Utility::defaultOSFolderIcnImage();
        break;
    case FuncMail:
        icon = applicationIcon(PerchApp_Utility::defaultMailAppPath());
        break;
    case FuncPrint:
    case FuncApplication:
        icon = appPath.isEmpty() ? QIcon() : applicationIcon(appPath);
        break;
    case FuncPlugin:
        // A plug-in's path names the picture itself, while the other paths name a program whose
        // icon is looked up.
        if (!appPath.isEmpty() && QFileInfo(appPath).isFile()) {
            const QPixmap image(appPath);
            if (!image.isNull()) icon = QIcon(image);
        }
        break;
    default:
        // Unknown types, such as the -1 for a missing value, leave here, which keeps the index
        // into kFuncImages within 0 to 4.
        return {};
    }
    // QIcon::pixmap() may return less than the size asked for, so smaller pictures are scaled up
    // to fit 16 x 16.
    if (!icon.isNull()) return QIcon(icon.pixmap(16, 16).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return PerchApp_Utility::namedImage(QString::fromLatin1(kFuncImages[funcType]));
}

QStringList PerchAppCntlr::imageNamesInUse() {
    QStringList names{kImageEnabled, kImageDisabled, kImageKeyBadge, kImageFirstScan};
    for (const char* name : kFuncImages) names << QString::fromLatin1(name);
    return names;
}

void PerchAppCntlr::installApplicationLook() {
    // Style and palette need a widget application; with a plain core application, or none, nothing
    // happens.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        // The application takes ownership of the style, so the pointer stays valid for the palette
        // below.
        QApplication::setStyle(fusion);
        QApplication::setPalette(fusion->standardPalette());
    }
}

// Draws the picture and, when an item is given, sets it there. The width is 16 for the badge, 5 of
// gap and 16 for the function, hence the 21 below. Missing images leave their part transparent.
QIcon PerchAppCntlr::setJobMenuImg(QAction* item, bool isFoaMenu, int btnStatus, const QIcon& funcImg) const {
    QPixmap image(kJobImageWidth, kJobImageHeight);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Exactly 1 shows the badge; the default -1 and other states leave the place empty but
        // keep its width.
        if (btnStatus == 1) {
            const QIcon badge = PerchApp_Utility::namedImage(kImageKeyBadge);
            if (!badge.isNull()) painter.drawPixmap(0, 0, badge.pixmap(16, 16));
        }
        const QIcon right = isFoaMenu ? PerchApp_Utility::namedImage(kImageFirstScan) : funcImg;
        if (!right.isNull()) painter.drawPixmap(21, 0, right.pixmap(16, 16));
    }
    const QIcon icon(image);
    if (item) {
        item->setCheckable(false);
        item->setChecked(false);
        item->setIcon(icon);
    }
    return icon;
}

// Drops the old job entries from the end, reads the settings again (through the application if it
// runs) and then enables or greys the entries. The settings must come before the enabling, because
// they refresh mModalFlag and mAppState.
void PerchAppCntlr::menuNeedsUpdate() {
    if (!mStatusItemMenu) return;
    for (QList<QAction*> actions = mStatusItemMenu->actions(); actions.size() > kFixedEntryCount;
         actions = mStatusItemMenu->actions()) {
        QAction* last = actions.last();
        mStatusItemMenu->removeAction(last);
        // Prepared entries are just taken out and go back in on a later build; the others were
        // made for one build and are deleted.
        if (last != mDefFoaMItem && last != mDef01MItem && last != mDef0301MItem && last != mDef0302MItem)
            delete last;
    }
    if (mOpenAppStatus)
        transAppDataCheck(true);
    else
        checkAppDataPlist(true);

    const QFont font = QApplication::font("QMenuBar");
    // mAppState counts only while the application runs, since it describes that application. A
    // modal flag blocks in either case. Version and launch stay usable even then.
    const bool busy = mModalFlag || (mOpenAppStatus && mAppState != kStateMain && mAppState != kStateOutputDone);
    const QList<QAction*> actions = mStatusItemMenu->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QAction* action = actions[i];
        action->setFont(font);
        const int tag = tagOf(action);
        bool enabled = tag == kTagVersionInfo || tag == kTagLaunchApp || !busy;
        // No job can be started without a scanner.
        if (mConnectErr != 0 && i >= 4) enabled = false;
        action->setEnabled(enabled);
    }
}

void PerchAppCntlr::selectedAction(int tag) {
    // Without an installed application, quitting is the one choice left; the others show the
    // alert.
    if (tag != kTagCloseApp && mEnv.mainAppPath.isEmpty()) {
        showAlert();
        return;
    }
    switch (tag) {
    case kTagCloseApp:
        if (mEnv.quit) mEnv.quit();
        return;
    case kTagVersionInfo:
        if (mOpenAppStatus)
            transVersionPanelInfo();
        else
            openVersionPanel();
        return;
    case kTagLaunchApp:
        if (mOpenAppStatus)
            transAppActiveWindowInfo();
        else
            launchMainApp();
        return;
    default:
        if (mOpenAppStatus) {
            transScanInfo(tag - kTagJobBase);
        } else {
            // Kept for the launch query: handleCheckStatus() hands this job to the application
            // once it has started.
            mScanModeNum = tag - kTagJobBase;
            launchMainApp();
        }
        return;
    }
}

// ---- Application ------------------------------------------------------------------------------

bool PerchAppCntlr::checkLaunchedMainApp() const {
    // Without a path or a probe the application counts as not running.
    return !mEnv.mainAppPath.isEmpty() && mEnv.isMainAppRunning && mEnv.isMainAppRunning();
}

// True means launched or already running, not yet ready: mOpenAppStatus stays false until the
// launch query comes.
bool PerchAppCntlr::launchMainApp() {
    if (mOpenAppStatus) return true;
    bool launched = false;
    if (!mEnv.mainAppPath.isEmpty()) {
        // The poll stays stopped until the application's launch query arrives.
        terminateTimer();
        launched = mEnv.launcher && mEnv.launcher(mEnv.mainAppPath, {});
        // After a failed launch no query will come to restart the poll, so it is restarted here.
        if (!launched) runTimer();
    }
    // Covers the missing path as well as the failed start.
    if (!launched) showAlert();
    return launched;
}

void PerchAppCntlr::openVersionPanel() {
    // The guarded pointer is null before the first use and after the panel was deleted; otherwise
    // the same panel is used again.
    if (!mVersionPanel) mVersionPanel = new PerchApp_AboutWindow();
    // Centred just when it was hidden, so a panel the user has moved stays where it is.
    if (!mVersionPanel->isVisible()) mVersionPanel->centerOnScreen();
    mVersionPanel->show();
    mVersionPanel->raise();
    mVersionPanel->activateWindow();
}

int PerchAppCntlr::showAlert() {
    // Without an alert function the result is -2 and nothing is shown.
    if (!mEnv.alert) return -2;
    const QString appName =
        PerchApp_Utility::stripPathExtension(PerchApp_Utility::objectFromInfoDict(QStringLiteral("KDMainAppName")).toString());
    const QString info = kd::format(loc("Err_Message"), appName.toUtf8());
    return mEnv.alert(loc("Error"), info);
}

// Returns to the closed state. Clearing the job and key keeps the next launch query from repeating
// an old request. The settings are read before the login item is set, since the application may
// have changed mShowIcnLogInPC while it ran.
void PerchAppCntlr::didTerminateApp() {
    mOpenAppStatus = false;
    mScanModeNum = 0;
    mButtonStatus = 0;
    checkAppDataPlist(false);
    loginEntry(mEnv.agentPath, mShowIcnLogInPC);
    // An agent that is not to stay resident ends together with the application.
    if (!mShowIcnLogInPC && mEnv.quit) mEnv.quit();
}

void PerchAppCntlr::willPowerOff() {
    if (mEnv.quit) mEnv.quit();
}

void PerchAppCntlr::sleep() { terminateTimer(); }

// If the poll is already running, a wake-up changes nothing.
void PerchAppCntlr::wakeUp() { runTimer(); }

void PerchAppCntlr::setStatusImage(int connectErr) {
    // Just a missing scanner shows the disabled image; other errors keep the normal one, although
    // menuNeedsUpdate() disables the jobs for any error. The name is stored even without a tray
    // icon.
    mStatusImageName = connectErr == PerchApp_Utility::kStatusNoScanner ? kImageDisabled : kImageEnabled;
    if (mStatusItem) mStatusItem->setIcon(PerchApp_Utility::namedImage(mStatusImageName));
}

QIcon PerchAppCntlr::dammyImage() const { return mDammyImage; }
