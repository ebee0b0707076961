/*
 * Runs the agent's controller in this process over a temporary settings file and shows its menu
 * and About window to a visitor. A Session replaces the scanner, launcher, alerts and events with
 * stubs and sets the main bundle, which the whole process shares, for as long as it lives. Each
 * start writes or removes the settings file and then builds a new controller, so the menu reflects
 * the rows passed in. The walk visits the default menu, a menu with jobs and the About window in
 * that order, all from one Session, and carries a check for squeezed menu pictures.
 */
#include "PerchUiWalk.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMenu>
#include <QStyle>
#include <QTemporaryDir>

#include <memory>

#include "Foundation/Bundle.h"
#include "Foundation/PropertyList.h"
#include "PerchAppCntlr.h"
#include "PerchApp_AboutWindow.h"

namespace perch_walk {

namespace {

QVariantMap jobRow(int jobNum, const QString& title, int funcType)
{
    return QVariantMap{{QStringLiteral("ZQMenu_Num"), qint64(jobNum)},
                       {QStringLiteral("ZQMenu_TitleStr"), title},
                       {QStringLiteral("ZQMenu_FuncType"), qint64(funcType)},
                       {QStringLiteral("ZQMenu_FuncIcnsPath"), qint64(0)},
                       {QStringLiteral("ZQMenu_BtnState"), qint64(-1)}};
}

// Handling events can post new ones, such as layout and paint requests after a show, so the queue
// is run three times.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The agent over a settings file of its own, with no scanner, application or tray.
class Session {
public:
    explicit Session(const QString& bundleDir)
    {
        kd::Bundle::setMainBundlePath(bundleDir);
        settingsPath = folder.filePath(QStringLiteral("settings.plist"));
        env.buttonStatus = [](int* keyStatus, int* location) {
            *keyStatus = 0;
            *location = 0;
            return 0;
        };
        env.launcher = [](const QString&, const QStringList&) { return false; };
        env.isMainAppRunning = [] { return false; };
        env.alert = [](const QString&, const QString&) { return 1; };
        env.sendEvent = [](const kd::carbon::AppleEvent&, kd::carbon::AppleEvent*, std::int32_t, std::int32_t) {
            return kd::carbon::noErr;
        };
        env.quit = [] {};
        // Captures this, so a Session must stay at its address while the controller lives.
        env.plistPath = [this] { return settingsPath; };
        env.photoAppPath = [] { return QString(); };
        env.mainAppPath = folder.filePath(QStringLiteral("Pellora"));
        env.mainAppIdentifier = QStringLiteral("com.example.pellora");
        env.agentPath = folder.filePath(QStringLiteral("PerchApp"));
        env.agentIdentifier = QStringLiteral("com.example.perch");
        env.statusItem = false;
        env.listenForEvents = false;
        env.pollTimer = false;
    }
    ~Session()
    {
        // The controller goes first, while the bundle path and the settings folder it uses still
        // exist.
        cntlr.reset();
        kd::Bundle::setMainBundlePath(QString());
    }
    void start(const QVariantList& rows)
    {
        // The old controller ends before its settings file changes. With no rows the file is
        // removed, so the new controller falls back to its default entries.
        cntlr.reset();
        if (!rows.isEmpty()) {
            const QVariantMap record{{QStringLiteral("ZQ_IsModal"), false},
                                     {QStringLiteral("ZQ_AppState"), qint64(0)},
                                     {QStringLiteral("ZQ_StartAppPlugInScn"), false},
                                     {QStringLiteral("ZQ_ShowIcnLogInPC"), true},
                                     {QStringLiteral("ZQ_JobMdlArray"), rows}};
            kd::PropertyList::writeDictionary(
                settingsPath, QVariantMap{{QStringLiteral("ZQ_AppSetting"), kd::PropertyList::archive(record)}});
        } else {
            QFile::remove(settingsPath);
        }
        // The agent's own start.
        PerchAppCntlr::installApplicationLook();
        cntlr = std::make_unique<PerchAppCntlr>(env);
        cntlr->init();
        cntlr->menuNeedsUpdate();
    }

    QTemporaryDir folder;
    QString settingsPath;
    PerchAppEnv env;
    std::unique_ptr<PerchAppCntlr> cntlr;
};

void visitMenu(Session& s, const QString& name, const kdui::Visitor& visit)
{
    QMenu* menu = s.cntlr->statusItemMenu();
    // Handed to the visitor as well, so that it can show the menu again after closing it.
    const auto open = [menu] {
        menu->popup(QPoint(40, 40));
        settle();
    };
    open();
    visit({name, menu, kdui::CloseKeys::Esc, open});
    menu->hide();
    settle();
}

// The menu's entries show their pictures whole: the style's picture slot holds each picture at
// its own size (a picture wider than the slot is squeezed to fit it).
QStringList pictureSlotProblems(QWidget* window)
{
    QStringList problems;
    auto* menu = qobject_cast<QMenu*>(window);
    if (!menu)
        return problems;
    const int slot = menu->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, menu);
    for (QAction* action : menu->actions()) {
        const QIcon icon = action->icon();
        // A picture without listed sizes has no size of its own to compare with.
        if (icon.isNull() || icon.availableSizes().isEmpty())
            continue;
        const QSize own = icon.availableSizes().constFirst();
        // actualSize shrinks a picture that is too large but does not enlarge a small one: in a
        // slot of 16, a 32x16 picture gives 16x8 and is reported, while a 12x12 one stays 12x12.
        const QSize shown = icon.actualSize(QSize(slot, slot));
        if (shown != own)
            problems << QStringLiteral("picture squeezed: \"%1\": its %2x%3 picture shows at %4x%5 in a %6-point slot")
                            .arg(action->text())
                            .arg(own.width())
                            .arg(own.height())
                            .arg(shown.width())
                            .arg(shown.height())
                            .arg(slot);
    }
    return problems;
}

}  // namespace

kdui::Walk walk(const QString& bundleDir)
{
    // bundleDir is captured by value because the walk runs after this function has returned. The
    // Session, in contrast, lives for one run, and the open callbacks refer to it, so a visitor
    // must not keep them.
    kdui::Walk walk{QStringLiteral("PerchApp"), [bundleDir](const kdui::Visitor& visit) {
                Session s(bundleDir);
                s.start({});
                visitMenu(s, QStringLiteral("perch-menu-default"), visit);
                s.start({jobRow(-1, QString(), 0), jobRow(1, QStringLiteral("Invoices to the accounts folder"), 0),
                         jobRow(2, QStringLiteral("Letters by e-mail"), 1), jobRow(3, QStringLiteral("Print a copy"), 2)});
                visitMenu(s, QStringLiteral("perch-menu-jobs"), visit);
                const auto openAbout = [&s] {
                    s.cntlr->openVersionPanel();
                    settle();
                };
                openAbout();
                visit({QStringLiteral("perch-about"), s.cntlr->versionPanel(), kdui::CloseKeys::EscAndCtrlW, openAbout});
                s.cntlr->versionPanel()->hide();
            },
            pictureSlotProblems};
    walk.checkLook = true;
    return walk;
}

}  // namespace perch_walk
