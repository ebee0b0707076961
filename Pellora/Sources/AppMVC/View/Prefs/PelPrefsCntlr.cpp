/*
 * Runs the preferences window: it builds a tool bar over four tabs, moves values between the
 * controls and the settings object, and backs up and restores all settings as a property list. The
 * controls are filled from the object in one pass when the window is shown or a restore ends; in
 * the other direction, user actions go through one dispatcher keyed by control tag, which writes
 * to the object at once. The tabs share one index order, on which the tool bar table, the tag
 * ranges and the measured heights all rely. The controller is a single shared object whose window
 * is hidden on closing and reused, and its termination saves the settings before deleting it.
 */
#include "PelPrefsCntlr.h"

#include <QShortcut>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "AppMainCntlr.h"
#include "Foundation/PropertyList.h"
#include "KD_Func.h"
#include "KD_Message.h"
#include "KdScroller.h"
#include "KdTextField.h"
#include "KdUI.h"
#include "KdWindow.h"
#include "kd/WindowAccess.h"
#include "PelModelEnv.h"
#include "PelPrefsSettingMdl.h"
#include "PelPrefsSupport.h"
#include "PelSettingPopUps.h"
#include "PelUtilsMethod.h"

using namespace PelPrefsSupport;

namespace {

// The tags each tab measures, first to last.
struct TagRange {
    PrefsWindowTag first, last;
};
// Indexed by tab. setUpPrefsWindowSize walks all numbers from first to last, so a new control
// counts towards its tab's height only if its tag lies inside the range.
constexpr TagRange kTabTagRanges[] = {{PrefsWindowTag::AgentCaption, PrefsWindowTag::Restore},
                                      {PrefsWindowTag::MailCaption, PrefsWindowTag::LimitOverMsg},
                                      {PrefsWindowTag::ThemeCaption, PrefsWindowTag::Theme},
                                      {PrefsWindowTag::PluginTable, PrefsWindowTag::PluginCommonSetting}};

// Room a tab keeps around its measured controls.
constexpr int kTabMargin = 60;
// The same for all tabs; switching a tab changes only the height.
constexpr int kWindowWidth = 500;
constexpr int kMailLimitLength = 2;

// Returns the widget it was given, so creating and placing fit in one expression. The frame is in
// the parent's coordinates, and the tag is what item() later finds the control by.
template <class T>
T* place(T* w, QWidget* parent, PrefsWindowTag tag, const QRect& frame)
{
    w->setParent(parent);
    setTag(w, tag);
    w->setGeometry(frame);
    return w;
}

// The preferences window is a plain window: its texts are plain labels, captions in bold
// (the themed static texts are made for the dark panels and lay themselves out anew).
QLabel* label(QWidget* parent, PrefsWindowTag tag, const char* key, const QRect& frame, bool isCaption = false)
{
    auto* l = place(new QLabel, parent, tag, frame);
    l->setText(localized(key));
    if (isCaption) {
        QFont bold = l->font();
        bold.setBold(true);
        l->setFont(bold);
    }
    return l;
}

// A missing widget, or one that is not a button, counts as off.
bool isOn(QWidget* w)
{
    auto* box = qobject_cast<QAbstractButton*>(w);
    return box && box->isChecked();
}

void setOn(QWidget* w, bool on)
{
    if (auto* box = qobject_cast<QAbstractButton*>(w))
        box->setChecked(on);
}

}  // namespace

// One row for each tab, in tab order: buildWindow gives row i's tab identifier to the i-th page
// and starts with row 0 checked. The last column is the control that receives the focus when the
// tab is chosen.
const PelPrefsCntlr::ToolbarItem PelPrefsCntlr::sToolbarItemTable[] = {
    {"ToolItem_General_ID", "Prefs_General", "32pix_general", "Tab_General_ID", 0, PrefsWindowTag::Residing},
    {"ToolItem_Email_ID", "Prefs_Email", "32pix_email", "Tab_Email_ID", 1, PrefsWindowTag::MailLimitText},
    {"ToolItem_Themes_ID", "Prefs_Themes", "32pix_themes", "Tab_Themes_ID", 2, PrefsWindowTag::Theme},
    {"ToolItem_Plugin_ID", "Prefs_Plugin", "general_32", "Tab_Plugin_ID", 3, PrefsWindowTag::PluginTable},
};
const int PelPrefsCntlr::sToolbarItemTableCnt = int(std::size(PelPrefsCntlr::sToolbarItemTable));

PelPrefsCntlr* PelPrefsCntlr::sSharedPrefsCntlr = nullptr;

// The first call builds the whole window, hidden. Code that must not cause that asks
// existingPrefsCntlr instead and has to expect null.
PelPrefsCntlr* PelPrefsCntlr::sharedPrefsCntlr()
{
    if (!sSharedPrefsCntlr)
        sSharedPrefsCntlr = new PelPrefsCntlr;
    return sSharedPrefsCntlr;
}

PelPrefsCntlr* PelPrefsCntlr::existingPrefsCntlr()
{
    return sSharedPrefsCntlr;
}

// Both saves come first, while the object is still complete. The shared pointer is cleared before
// the delete, so existingPrefsCntlr already answers null while the destructor runs.
void PelPrefsCntlr::terminatePrefsCntlr()
{
    PelPrefsCntlr* c = sSharedPrefsCntlr;
    if (!c)
        return;
    c->savePrefsCntlr();
    if (c->mPrefsSettingObj)
        c->mPrefsSettingObj->savePrefsSttingToFile();
    sSharedPrefsCntlr = nullptr;
    delete c;
}

// The window is built before the settings object exists, so nothing in buildWindow may rely on the
// settings. The controls get their values later, when runModalPrefs calls initPrefsPanel.
PelPrefsCntlr::PelPrefsCntlr()
{
    buildWindow();
    mPrefsSettingFilePath.clear();
    mPrefsSettingObj = std::make_shared<PelPrefsSettingMdl>();
    initPrefsCntlr();
}

PelPrefsCntlr::~PelPrefsCntlr()
{
    // The tool bar, the tabs and the plug-in model are children of this window and go with it,
    // along with the connections whose lambdas hold this controller's pointer.
    delete mPrefsPanel;
}

// ---- Building ------------------------------------------------------------------------------

void PelPrefsCntlr::buildWindow()
{
    // A dialog of the main window for the window manager (see runModalPrefs).
    auto* window = new KdWindow(nullptr, Qt::Dialog);
    mPrefsPanel = window;
    window->setWindowTitle(localized("Title_PrefWin"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolbar = new QToolBar(window);
    mToolbar = toolbar;
    toolbar->setObjectName(QStringLiteral("Toolbar_Prefs_ID"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    auto* group = new QActionGroup(toolbar);
    // Exclusive, so checking one item unchecks the others; selectedToolbarItemIdentifier relies on
    // at most one being checked.
    group->setExclusive(true);
    for (const ToolbarItem& row : sToolbarItemTable) {
        auto* action = new QAction(toolbar);
        action->setObjectName(QString::fromLatin1(row.identifier));
        action->setText(localized(row.labelKey));
        action->setIconText(localized(row.labelKey));
        action->setToolTip(QString());
        const QImage image = KdUI::imageNamed(QString::fromLatin1(row.imageName));
        if (!image.isNull())
            action->setIcon(QIcon(QPixmap::fromImage(image)));
        action->setCheckable(true);
        group->addAction(action);
        toolbar->addAction(action);
        const QString identifier = action->objectName();
        // triggered comes from the user's click and not from setChecked, so changeToolbarItem can
        // check the item itself without being called again.
        QObject::connect(action, &QAction::triggered, toolbar, [this, identifier] { changeToolbarItem(identifier); });
    }
    layout->addWidget(toolbar);

    auto* tabs = new QStackedWidget(window);
    mPrefsTabView = tabs;
    tabs->setFrameShape(QFrame::NoFrame);
    // The window's height comes from resizeWindowToHeight alone. With a normal policy the stack
    // would ask for the room of its largest page, whichever tab is shown.
    tabs->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // The order has to match sToolbarItemTable, kTabTagRanges and the rectangles in tabHeight,
    // since all of them are addressed by the same index from 0 to 3.
    QWidget* views[] = {buildGeneralTab(), buildMailTab(), buildThemeTab(), buildPluginTab()};
    for (int i = 0; i < 4; ++i) {
        views[i]->setObjectName(QString::fromLatin1(sToolbarItemTable[i].tabIdentifier));
        tabs->addWidget(views[i]);
    }
    layout->addWidget(tabs, 1);

    // Preparing the window, as its layout would.
    if (auto* limit = dynamic_cast<KD_FTextField*>(item(1, PrefsWindowTag::MailLimitText))) {
        limit->setValidCharsInString(QStringLiteral("1234567890"));
        limit->setValidLength(kMailLimitLength);
    }
    tabs->setCurrentIndex(0);
    if (QAction* general = toolbarItem(QString::fromLatin1(sToolbarItemTable[0].identifier)))
        general->setChecked(true);
    // The window closes as others do from the keyboard: Esc and Ctrl+W, wherever the focus
    // is inside it.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, [this] { closePrefsPanel(); });
    }
    // Measures the controls' geometry, so it has to follow the building of all four pages.
    setUpPrefsWindowSize();
    // Finds the table through item(3, ...), which searches the tab view. Called before the pages
    // are added it would find nothing and leave the table without a model.
    initPrefPluginTableView();
    // Controls without a text of their own are named by the label of their row.
    kd::ui::nameControlsByTheirLabels(window);
}

QWidget* PelPrefsCntlr::buildGeneralTab()
{
    auto* view = new QWidget;
    label(view, PrefsWindowTag::AgentCaption, "Prefs_AgentCaption", {20, 20, 460, 20}, true);
    auto* residing = place(new QCheckBox(localized("Prefs_IsPELResiding")), view, PrefsWindowTag::Residing, {40, 46, 440, 22});
    label(view, PrefsWindowTag::ResidingNote, "Prefs_IsPELResidingNote", {60, 70, 420, 20});
    label(view, PrefsWindowTag::ConnectCaption, "Prefs_ConnectCaption", {20, 100, 460, 20}, true);
    auto* plugInScan = place(new QCheckBox(localized("Prefs_IsShowPlugInScan")), view, PrefsWindowTag::PlugInScan, {40, 126, 440, 22});
    label(view, PrefsWindowTag::BackupCaption, "Prefs_BackupCaption", {20, 160, 460, 20}, true);
    auto* backUp = place(new QPushButton(localized("Prefs_BackUp")), view, PrefsWindowTag::BackUp, {40, 186, 180, 28});
    auto* restore = place(new QPushButton(localized("Prefs_Restore")), view, PrefsWindowTag::Restore, {230, 186, 180, 28});
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(residing), static_cast<QAbstractButton*>(plugInScan),
                               static_cast<QAbstractButton*>(backUp), static_cast<QAbstractButton*>(restore)}) {
        const int tag = tagOf(b);
        // One handler serves check boxes and buttons, told apart by the captured tag. clicked is
        // not emitted by setChecked, so filling the boxes in initPrefsPanel does not write back to
        // the settings.
        QObject::connect(b, &QAbstractButton::clicked, view, [this, tag] { changePrefsSettings(tag); });
    }
    return view;
}

QWidget* PelPrefsCntlr::buildMailTab()
{
    auto* view = new QWidget;
    label(view, PrefsWindowTag::MailCaption, "Prefs_MailCaption", {20, 20, 460, 20}, true);
    label(view, PrefsWindowTag::MailLimitCaption, "Prefs_MailLimit", {40, 48, 200, 26});
    auto* limit = place(new KD_FTextField, view, PrefsWindowTag::MailLimitText, {245, 48, 40, 26});
    auto* stepper = place(new KdStepper, view, PrefsWindowTag::MailLimitStepper, {288, 48, 19, 26});
    // The same two limits are applied again in changePrefsSettings, because a typed number does
    // not pass through the stepper.
    stepper->setRange(PelPrefsSettingMdl::kMinMailAttachLimit, PelPrefsSettingMdl::kMaxMailAttachLimit);
    stepper->setIncrement(1);
    label(view, PrefsWindowTag::MailLimitUnit, "Prefs_MailLimitUnit", {312, 48, 60, 26});
    auto* notice = place(new QCheckBox(localized("Prefs_IsShowMsgLimitOver")), view, PrefsWindowTag::LimitOverMsg, {40, 84, 440, 22});
    // textEdited reports typing only. The handler may therefore correct the field with setText
    // without starting itself again.
    QObject::connect(limit, &QLineEdit::textEdited, view, [this, limit](const QString&) { controlTextDidChange(limit); });
    // The new value passed in is ignored; changePrefsSettings reads it from the stepper, as it
    // does for the other controls.
    stepper->setOnValueChanged([this](double) { changePrefsSettings(PrefsWindowTag::MailLimitStepper); });
    QObject::connect(notice, &QAbstractButton::clicked, view, [this] { changePrefsSettings(PrefsWindowTag::LimitOverMsg); });
    return view;
}

QWidget* PelPrefsCntlr::buildThemeTab()
{
    auto* view = new QWidget;
    label(view, PrefsWindowTag::ThemeCaption, "Prefs_ThemeCaption", {20, 20, 460, 20}, true);
    label(view, PrefsWindowTag::ThemeCaptionDetail, "Prefs_Theme", {40, 50, 150, 26});
    auto* theme = place(new PelPrefsThemePopup, view, PrefsWindowTag::Theme, {195, 50, 200, 26});
    theme->awakeFromNib();
    // activated is emitted for a choice by the user, even of the entry already shown, and not for
    // setCurrentIndex, so filling the popup does not apply a theme.
    QObject::connect(theme, &QComboBox::activated, view, [this](int) { changePrefsSettings(PrefsWindowTag::Theme); });
    return view;
}

// ---- Access ------------------------------------------------------------------------------

QWidget* PelPrefsCntlr::tabView(int index) const
{
    // Null for an index outside the pages and before the tab view exists, so callers can pass an
    // index on unchecked.
    return mPrefsTabView && index >= 0 && index < mPrefsTabView->count() ? mPrefsTabView->widget(index) : nullptr;
}

QWidget* PelPrefsCntlr::item(int tabIndex, int tag) const
{
    return PelPrefsSupport::item(tabView(tabIndex), tag);
}

int PelPrefsCntlr::selectedTabIndex() const
{
    return mPrefsTabView ? mPrefsTabView->currentIndex() : -1;
}

// Empty when there is no tool bar or no item is checked.
QString PelPrefsCntlr::selectedToolbarItemIdentifier() const
{
    if (!mToolbar)
        return {};
    for (QAction* a : mToolbar->actions())
        if (a->isChecked())
            return a->objectName();
    return {};
}

QAction* PelPrefsCntlr::toolbarItem(const QString& identifier) const
{
    if (!mToolbar)
        return nullptr;
    for (QAction* a : mToolbar->actions())
        if (a->objectName() == identifier)
            return a;
    return nullptr;
}

// The measured height of a tab's controls with the margin already added, 0 for an unknown index.
// The tool bar's height is not included; callers add chromeHeight(). The order of the rectangles
// must equal the one in setUpPrefsWindowSize.
int PelPrefsCntlr::tabHeight(int index) const
{
    const QRect* rects[] = {&mBasicViewRect, &mMailViewRect, &mThemeViewRect, &mPluginViewRect};
    return index >= 0 && index < 4 ? rects[index]->height() : 0;
}

// ---- Sizes -------------------------------------------------------------------------------

void PelPrefsCntlr::setUpPrefsWindowSize()
{
    if (!mPrefsPanel || !mToolbar)
        return;
    // The window's chrome is what the tool bar takes above the tabs.
    mTitleRect = QRect(mPrefsPanel->pos(), QSize(kWindowWidth, mToolbar->sizeHint().height()));
    QRect* rects[] = {&mBasicViewRect, &mMailViewRect, &mThemeViewRect, &mPluginViewRect};
    // Each tab's extent is the union of its tagged controls. In the general tab the topmost
    // caption starts at y 20 and the restore button ends at 186 + 28 = 214, which makes 194, and
    // with the margin of 60 a tab height of 254. In the plug-in tab the buttons end at 258, giving
    // 238 + 60 = 298.
    for (int tab = 0; tab < 4; ++tab) {
        QRect extent;
        for (int tag = kd::tagValue(kTabTagRanges[tab].first); tag <= kd::tagValue(kTabTagRanges[tab].last); ++tag)
            if (QWidget* w = item(tab, tag))
                extent = extent.isNull() ? w->geometry() : extent.united(w->geometry());
        extent.setHeight(int(std::ceil(double(extent.height()))) + kTabMargin);
        *rects[tab] = extent;
    }
    // The window starts at the height of tab 0, the page that buildWindow selects.
    mPrefsPanel->setFixedSize(kWindowWidth, chromeHeight() + tabHeight(0));
    mPrefsPanel->setFrame(QRect(mPrefsPanel->pos(), QSize(kWindowWidth, chromeHeight() + tabHeight(0))), false, false);
}

// The old geometry is read before the fixed size is set, because setFixedSize can itself change
// the window's size.
void PelPrefsCntlr::resizeWindowToHeight(int height, bool animate)
{
    if (!mPrefsPanel)
        return;
    // Qt frames grow downwards from their top edge, so keeping x and y keeps the top edge.
    const QRect old = mPrefsPanel->geometry();
    // Each tab has the size its controls need; the user does not resize the window.
    mPrefsPanel->setFixedSize(old.width(), height);
    mPrefsPanel->setFrame(QRect(old.x(), old.y(), old.width(), height), true, animate);
}

// Selects the page, checks the tool bar item, moves the window to the page's height and then sets
// the focus. An identifier that is not in the table only brings the window to the first tab's
// height and leaves the shown page alone.
void PelPrefsCntlr::changeToolbarItem(const QString& identifier)
{
    const ToolbarItem* row = nullptr;
    for (const ToolbarItem& r : sToolbarItemTable)
        if (identifier == QLatin1String(r.identifier))
            row = &r;
    if (!row) {
        resizeWindowToHeight(chromeHeight() + tabHeight(0), true);
        return;
    }
    mPrefsTabView->setCurrentIndex(row->tabIndex);
    // A click has checked the item already; this is for calls from code.
    if (QAction* a = toolbarItem(identifier))
        a->setChecked(true);
    QWidget* view = tabView(row->tabIndex);
    // A hidden widget cannot hold the keyboard focus, so the tab view holds it while the page is
    // hidden. The page's own control receives it at the end, after show().
    mPrefsPanel->makeFirstResponder(mPrefsTabView);
    // The tab's controls would show stretched while the frame moves.
    view->hide();
    resizeWindowToHeight(chromeHeight() + tabHeight(row->tabIndex), true);
    view->show();
    if (QWidget* focus = item(row->tabIndex, row->focusTag))
        mPrefsPanel->makeFirstResponder(focus);
}

// ---- Controls ----------------------------------------------------------------------------

void PelPrefsCntlr::initPrefsPanel()
{
    if (!mPrefsSettingObj)
        return;
    // The object is looked up on each call, because a restore puts a new one in its place. A
    // reference to it must not be kept beyond this function.
    const PelPrefsSettingMdl& m = *mPrefsSettingObj;
    setOn(item(0, PrefsWindowTag::Residing), m.isPELResiding());
    setOn(item(0, PrefsWindowTag::PlugInScan), m.isShowPlugInScan());
    if (auto* limit = qobject_cast<QLineEdit*>(item(1, PrefsWindowTag::MailLimitText)))
        limit->setText(QString::number(m.mailAttachLimit()));
    if (auto* stepper = dynamic_cast<KdStepper*>(item(1, PrefsWindowTag::MailLimitStepper)))
        stepper->setValue(m.mailAttachLimit());
    setOn(item(1, PrefsWindowTag::LimitOverMsg), m.isShowMsgLimitOver());
    if (auto* theme = qobject_cast<QComboBox*>(item(2, PrefsWindowTag::Theme)))
        theme->setCurrentIndex(PelPrefsSettingMdl::themeIndexFromType(int(m.themeType())));
}

// Other fields, and a null one, are ignored; only the mail limit is handled while it is being
// typed.
void PelPrefsCntlr::controlTextDidChange(QWidget* field)
{
    if (field && PrefsWindowTag(tagOf(field)) == PrefsWindowTag::MailLimitText)
        changePrefsSettings(PrefsWindowTag::MailLimitText);
}

// The way from the controls to the settings object, for all tabs but the plug-in one. A change is
// in effect in memory at once; terminatePrefsCntlr has it written to the file. Unknown tags do
// nothing.
void PelPrefsCntlr::changePrefsSettings(int senderTag)
{
    // Taken before the switch. A restore replaces the object this points to, so the Restore case
    // must not use m after runModalLoadPanel returns.
    PelPrefsSettingMdl* m = mPrefsSettingObj.get();
    switch (PrefsWindowTag(senderTag)) {
    case PrefsWindowTag::Residing:
        if (m)
            m->setIsPELResiding(isOn(item(0, PrefsWindowTag::Residing)));
        break;
    case PrefsWindowTag::PlugInScan:
        if (m)
            m->setIsShowPlugInScan(isOn(item(0, PrefsWindowTag::PlugInScan)));
        break;
    case PrefsWindowTag::BackUp:
        runModalSavePanel();
        break;
    case PrefsWindowTag::Restore:
        runModalLoadPanel();
        break;
    case PrefsWindowTag::MailLimitText:
    case PrefsWindowTag::MailLimitStepper: {
        auto* text = qobject_cast<QLineEdit*>(item(1, PrefsWindowTag::MailLimitText));
        auto* stepper = dynamic_cast<KdStepper*>(item(1, PrefsWindowTag::MailLimitStepper));
        // The text field and the stepper show one number: the sender's value is read, limited to
        // the range and then written to both. Text that is empty or not a number reads as 0, which
        // the clamp lifts to the minimum when 0 lies below it.
        int value = 0;
        if (PrefsWindowTag(senderTag) == PrefsWindowTag::MailLimitText)
            value = text ? text->text().toInt() : 0;
        else
            value = stepper ? int(stepper->value()) : 0;
        value = std::clamp(value, int(PelPrefsSettingMdl::kMinMailAttachLimit),
                           int(PelPrefsSettingMdl::kMaxMailAttachLimit));
        // Written only when it differs, since setText moves the cursor to the end and would
        // disturb typing. The comparison is between texts, so "05" is rewritten as "5" when 5 is
        // within the range.
        if (text && text->text() != QString::number(value))
            text->setText(QString::number(value));
        if (stepper)
            stepper->setValue(value);
        // The field already holds the limited number here, so the object never receives a value
        // outside the range from this path.
        if (m && text)
            m->setMailAttachLimit(text->text().toInt());
        break;
    }
    case PrefsWindowTag::LimitOverMsg:
        if (m)
            m->setIsShowMsgLimitOver(isOn(item(1, PrefsWindowTag::LimitOverMsg)));
        break;
    case PrefsWindowTag::Theme:
        if (auto* theme = qobject_cast<QComboBox*>(item(2, PrefsWindowTag::Theme)); m && theme) {
            // The type has to be stored first, as checkAndUpdateTheme takes it from the settings
            // object and not from the popup.
            m->setThemeType(uint32_t(PelPrefsSettingMdl::themeTypeFromIndex(theme->currentIndex())));
            checkAndUpdateTheme();
        }
        break;
    default:
        break;
    }
}

// One stored type determines both the background theme and the item theme. It is applied after a
// choice in the popup and by updateAfterRestore.
void PelPrefsCntlr::checkAndUpdateTheme()
{
    if (!mPrefsSettingObj)
        return;
    const int type = int(mPrefsSettingObj->themeType());
    KdUI::setBackgroundTheme(kdBackgroundThemeOfType(type), true);
    KdUI::setItemTheme(kdItemThemeOfType(type), true);
}

// ---- Showing -----------------------------------------------------------------------------

void PelPrefsCntlr::runModalPrefs()
{
    // The controls are refilled on each call, even when the window is already open, so they match
    // the settings object.
    initPrefsPanel();
    if (!appCntlr() || !mPrefsPanel)
        return;
    mPrefsPanel->setWindowTitle(localized("Title_PrefWin"));
    // Only a hidden window is set up and centred. Calling this while it is open keeps its position
    // and the plug-in selection and just brings it forward.
    if (!mPrefsPanel->isVisible()) {
        setupPrefPluginTableView();
        if (QWidget* main = mainWindow()) {
            KD_Func::windowPositionAdjustment(mPrefsPanel, main, KD_Func::kAlignCentre);
            // Kept over the main window by the window manager, never behind it.
            (void)mPrefsPanel->winId();
            // A widget has no window handle until its native window exists; asking for winId()
            // above creates it, so that the transient parent can be set before the window is
            // shown.
            if (QWindow* handle = mPrefsPanel->windowHandle())
                handle->setTransientParent(main->window()->windowHandle());
        }
    }
    mPrefsPanel->makeKeyAndOrderFront();
}

// The window is only hidden, and the next runModalPrefs reuses it. Settings are not written here.
void PelPrefsCntlr::closePrefsPanel()
{
    if (mPrefsPanel && mPrefsPanel->isVisible())
        mPrefsPanel->hide();
}

// ---- Stored preferences ------------------------------------------------------------------

void PelPrefsCntlr::initPrefsCntlr()
{
    const auto& defaults = pelModelEnv().userDefaults;
    const QVariant stored = defaults ? defaults->objectForKey(QString::fromLatin1(kPrefsSettingFilePathKey)) : QVariant();
    // A stored value counts only if it really is a string. A missing entry, another type or absent
    // user defaults give the default document folder.
    mPrefsSettingFilePath = stored.typeId() == QMetaType::QString ? stored.toString() : KD_Func::defaultDocumentFolder();
}

void PelPrefsCntlr::savePrefsCntlr()
{
    const auto& defaults = pelModelEnv().userDefaults;
    // An empty path is not stored, so a folder saved earlier stays in the user defaults.
    if (defaults && !mPrefsSettingFilePath.isEmpty())
        defaults->setObject(QString::fromLatin1(kPrefsSettingFilePathKey), mPrefsSettingFilePath);
}

// Empty both when there is no settings object and when encoding fails. savePanelDidEnd then leaves
// the entry out, and a restore from such a file stops at that part.
QByteArray PelPrefsCntlr::prefsStngMdlDictData() const
{
    if (!mPrefsSettingObj)
        return {};
    return PelUtilsMethod::encodeDictToData(mPrefsSettingObj->prefsSttingToDict()).value_or(QByteArray());
}

// Decoding comes first, so data that cannot be decoded leaves the present object in place. On
// success a new object replaces it; anyone still sharing the old one keeps the old values, and the
// controls are stale until initPrefsPanel runs.
bool PelPrefsCntlr::loadPrefsStngMdlFromData(const QByteArray& data)
{
    const auto dict = PelUtilsMethod::decodeDataToDict(data);
    if (!dict)
        return false;
    mPrefsSettingObj = std::shared_ptr<PelPrefsSettingMdl>(PelPrefsSettingMdl::initWithPrefsSttingDict(&*dict));
    return true;
}

// ---- Backup and restore ------------------------------------------------------------------

QString PelPrefsCntlr::displayableBackupFolder() const
{
    return KD_Func::isDisplaysDirectory(mPrefsSettingFilePath) ? mPrefsSettingFilePath
                                                               : KD_Func::defaultDocumentFolder();
}

// An empty path means that no file was chosen and nothing is written. The remembered folder may
// have changed even then, to the default one if it could not be displayed.
void PelPrefsCntlr::runModalSavePanel()
{
    mPrefsSettingFilePath = displayableBackupFolder();
    const QString path = chooseSavePath(mPrefsPanel, mPrefsSettingFilePath);
    if (!path.isEmpty())
        savePanelDidEnd(path);
}

void PelPrefsCntlr::savePanelDidEnd(const QString& chosen)
{
    // Only the part after the last dot counts, in any case: "set.PLIST" stays as it is, "set"
    // becomes "set.plist" and "set.xml" becomes "set.xml.plist".
    QString path = chosen;
    // The file type is required: a name without it gets it.
    if (QFileInfo(path).suffix().compare(QLatin1String("plist"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".plist");
    const QFileInfo info(path);
    if (info.fileName().isEmpty() || info.absolutePath().isEmpty())
        return;
    // Despite its name the member holds a folder: absolutePath() leaves the file name out. The
    // next file dialog starts there, and savePrefsCntlr stores it for later runs.
    mPrefsSettingFilePath = info.absolutePath();
    AppMainCntlr* cntlr = appCntlr();
    if (!cntlr)
        return;
    // Runs before the parts are collected, so the backup holds the settings as they are after this
    // call.
    cntlr->clearExceptTargetFuncByIndex(-1, false, true);

    // The version goes in first, because a restore checks it before anything else. Each part is
    // added only if it has data, and since the restore requires the application, preferences and
    // job parts, an omitted one makes it end as failed.
    QVariantMap dict;
    PelSettingsStore::saveFileVersionToFile(dict);
    const QByteArray app = cntlr->settingsStore().appStngMdlDictData();
    if (!app.isEmpty())
        dict.insert(QString::fromLatin1(kBackUpAppStngMdlKey), app);
    const QByteArray prefs = prefsStngMdlDictData();
    if (!prefs.isEmpty())
        dict.insert(QString::fromLatin1(kBackUpPrefsStngMdlKey), prefs);
    const QByteArray jobs = cntlr->settingsStore().jobJLMdlDictData();
    if (!jobs.isEmpty())
        dict.insert(QString::fromLatin1(kBackUpJobJLMdlKey), jobs);
    // The plug-in data is optional: a restore accepts a file without it.
    if (const auto plugins = cntlr->pluginsData())
        dict.insert(QString::fromLatin1(kPluginsKey), *plugins);

    const bool written = kd::PropertyList::writeDictionary(path, dict, kd::PropertyList::Format::Xml);
    postResultAlert(written, "Cnfm_BackUpSuccess", "Err_RightOfAccessFile");
}

void PelPrefsCntlr::runModalLoadPanel()
{
    // The question comes before the file dialog, so a refusal leaves both the settings and the
    // remembered folder unchanged.
    if (KD_Message::showPanel("Confirm", "Cnfm_RestoreYesOrNo", "OK", "Cancel", nullptr, 1, 1, false) !=
        KD_Message::kResultFirst)
        return;
    mPrefsSettingFilePath = displayableBackupFolder();
    const QString path = chooseOpenPath(mPrefsPanel, mPrefsSettingFilePath);
    if (!path.isEmpty())
        loadPanelDidEnd(path);
}

void PelPrefsCntlr::loadPanelDidEnd(const QString& path)
{
    const QFileInfo info(path);
    if (info.fileName().isEmpty() || info.absolutePath().isEmpty())
        return;
    mPrefsSettingFilePath = info.absolutePath();
    AppMainCntlr* cntlr = appCntlr();
    if (!cntlr)
        return;
    // A file that cannot be read as a dictionary ends the restore here, with no setting changed.
    const auto dict = kd::PropertyList::readDictionary(path);
    if (!dict)
        return;

    // The versions must be equal; an older or a newer file fails alike. With success false from
    // the start, part() skips every load and only the error alert follows.
    bool success = PelSettingsStore::loadFileVersionFromFile(*dict) == PelSettingsStore::currentFileVersion();
    // Each part loads only while every earlier one has; what loaded before a gap stays.
    auto part = [&](const char* key, const std::function<bool(const QByteArray&)>& load) {
        if (!success)
            return;
        const QVariant value = dict->value(QString::fromLatin1(key));
        // A missing entry fails just like a load that returns false. If the preferences entry is
        // absent, for example, the application settings are already loaded, the jobs and plug-ins
        // are skipped, and the error alert is posted.
        success = value.isValid() && load(value.toByteArray());
    };
    part(kBackUpAppStngMdlKey, [&](const QByteArray& d) { return cntlr->settingsStore().loadAppStngMdlFromData(d); });
    part(kBackUpPrefsStngMdlKey, [&](const QByteArray& d) { return loadPrefsStngMdlFromData(d); });
    part(kBackUpJobJLMdlKey, [&](const QByteArray& d) { return cntlr->settingsStore().loadJobJLMdlFromData(d); });
    // Plug-in data is loaded only after the three required parts. Its absence does not turn the
    // result into a failure.
    if (success) {
        const QVariant plugins = dict->value(QString::fromLatin1(kPluginsKey));
        if (plugins.isValid())
            cntlr->loadPluginsData(plugins.toByteArray());
    }
    // Runs after a failure too, since the parts before the gap are already in effect and the
    // display has to follow them.
    updateAfterRestore();
    // The settings object may have been replaced, so the controls are filled again from the
    // present one.
    initPrefsPanel();
    postResultAlert(success, "Cnfm_RestoreSuccess", "Err_NotGetSetting");
}

void PelPrefsCntlr::postResultAlert(bool success, const char* successKey, const char* failureKey)
{
    // Shown on the next pass of the event loop, after the file dialog has gone.
    const QVariantList args = KD_Message::paramShowPanel(success ? "Confirm" : "Error",
                                                         success ? successKey : failureKey, "OK", nullptr, nullptr,
                                                         success ? 1 : 2, 0, false);
    // The arguments are captured by value, because the call runs after this function has returned.
    // The controller itself is not captured, so the alert does not depend on it still existing.
    QTimer::singleShot(0, [args] { KD_Message::performShowPanel(args); });
}

// Brings the main window in line with the settings now loaded: the selected job, the job table,
// the top view and the theme. removePlugin uses it as well, as jobs and display may depend on the
// plug-in list.
void PelPrefsCntlr::updateAfterRestore()
{
    AppMainCntlr* cntlr = appCntlr();
    if (!cntlr)
        return;
    if (AppMainCntlrUI* ui = cntlr->ui()) {
        const auto app = cntlr->appSettingObj();
        // Read from the controller at this moment, because a restore may have changed the
        // application settings. No settings object, or any negative index, results in -1.
        const int selected = app ? app->selJobIndex() : -1;
        ui->selectRowOfJobTable(selected < 0 ? -1 : selected);
        ui->reloadJobTable();
        ui->updateMainTopView(true);
    }
    // Applied even when there is no main interface to refresh, but not without a controller, which
    // returns above.
    checkAndUpdateTheme();
}
