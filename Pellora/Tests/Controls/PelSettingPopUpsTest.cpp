/*
 * Exercises setting pop-ups filled from tables, the button that opens them, and the menu view that
 * tracks keys and pointer. The pop-up tests call awakeFromNib first, then compare row counts, tags
 * and titles. The early menu view tests drive a hand-built panel with synthetic events, without a
 * running loop. The later ones open a real menu through showPopup or popUpContextMenu. Those calls
 * return only once the menu has closed, so input has to be queued on timers beforehand, along with
 * a late Escape that stops a failing test from hanging.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QVariantMap>

#include "Foundation/Bundle.h"
#include "Foundation/PropertyList.h"
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include "KD_Func.h"
#include "KdFlip.h"
#include "KdMenuView.h"
#include "KdTextField.h"
#include "PelSettingPopUps.h"

namespace {

// Reads the tags in row order. A row without a tag reads as 0, because an invalid QVariant
// converts to 0, so a missing tag looks the same as tag 0.
QList<int> tags(const QComboBox& popUp) {
    QList<int> list;
    for (int i = 0; i < popUp.count(); ++i) list.append(popUp.itemData(i, KD_Func::kTagRole).toInt());
    return list;
}

}  // namespace

// The item added before awakening must vanish: the count is 4, not 5.
TEST(PelSettingPopUps, AwakeningReplacesLayoutItemsByTheTableRows) {
    PelColorPopUp color;
    color.addItem(QStringLiteral("from the layout"));
    color.awakeFromNib();
    ASSERT_EQ(color.count(), 4);
    // A tag packs two numbers, the row's code in the low bits and a second number from bit 24 up.
    // The shift binds tighter than the or, so 1 | 15 << 24 is 251658240 + 1 = 251658241.
    EXPECT_EQ(tags(color), (QList<int>{0 | 14 << 24, 1 | 15 << 24, 2 | 16 << 24, 3 | 17 << 24}));

    PelFuncPopUp func;
    func.awakeFromNib();
    EXPECT_EQ(tags(func), (QList<int>{0 | 5 << 24, 1 | 6 << 24, 2 | 7 << 24, 3 | 8 << 24}));

    PelReadPagePopUp sides;
    sides.awakeFromNib();
    EXPECT_EQ(tags(sides), (QList<int>{0 | 19 << 24, 1 | 20 << 24, 2 | 21 << 24}));

    PelPaperSizePopUp paper;
    paper.awakeFromNib();
    EXPECT_EQ(paper.count(), 8);
    EXPECT_EQ(paper.itemData(7, KD_Func::kTagRole).toInt(), 7 | 18 << 24);
    EXPECT_TRUE(paper.itemIcon(3).isNull());
    EXPECT_TRUE(paper.cell().imageOnRight());

    PelOCRLangPopUp ocr;
    ocr.awakeFromNib();
    EXPECT_EQ(ocr.count(), 12);
    // These tags have nothing above bit 24, so the last of the twelve rows reads as plain 11.
    EXPECT_EQ(ocr.itemData(11, KD_Func::kTagRole).toInt(), 11);
}

// Awakening goes by type: an ordinary combo box and a KD_FComboBox in the same window keep the
// items they had.
TEST(KdPopUpButton, AwakeningAWindowWakesOnlyItsPopUps) {
    QWidget window;
    auto* plain = new QComboBox(&window);
    plain->addItem(QStringLiteral("kept"));
    auto* filtered = new KD_FComboBox(&window);
    filtered->addItem(QStringLiteral("kept too"));
    // The extra widget puts this pop-up two levels below the window, so a search of direct
    // children alone would miss it.
    auto* color = new PelColorPopUp(new QWidget(&window));
    color->addItem(QStringLiteral("from the layout"));
    KdPopUpButton::awakeAllFromNib(&window);
    EXPECT_EQ(color->count(), 4) << "the nested pop-up has its rows";
    ASSERT_EQ(plain->count(), 1);
    EXPECT_EQ(plain->itemText(0), QStringLiteral("kept"));
    ASSERT_EQ(filtered->count(), 1);
    EXPECT_EQ(filtered->itemText(0), QStringLiteral("kept too"));
}

TEST(KdPopUpButton, LayoutsContinuousSwitchChoosesTheDarkStyle) {
    KdPopUpButton dark;
    // The value ends up as the cell's control kind, 256 for true and 0 for false. The property
    // itself reads back invalid afterwards, so it cannot be used to query the style later.
    dark.setProperty("continuous", true);
    EXPECT_EQ(dark.cell().controlKind(), 256);
    EXPECT_FALSE(dark.property("continuous").isValid()) << "the switch has no other effect";
    KdPopUpButton grey;
    grey.setProperty("continuous", false);
    EXPECT_EQ(grey.cell().controlKind(), 0);
}

// The separator takes up a row but no tag. Past it, a row's tag is one less than its index: row 3
// has tag 2 and row 4 has tag 3, so an index must not be used as a tag here.
TEST(PelSettingPopUps, ThemePopUpHasItsSeparatorAtPositionTwo) {
    PelPrefsThemePopup themes;
    themes.awakeFromNib();
    ASSERT_EQ(themes.count(), 5);
    // Qt marks a combo box separator by storing this text under the accessible description role.
    EXPECT_EQ(themes.itemData(2, Qt::AccessibleDescriptionRole).toString(), QStringLiteral("separator"));
    EXPECT_EQ(themes.itemData(3, KD_Func::kTagRole).toInt(), 2);
    EXPECT_EQ(themes.itemData(4, KD_Func::kTagRole).toInt(), 3);
    // The menu keeps the separator as an action of its own, so action indexes match the combo box
    // rows.
    auto menu = themes.itemsAsMenu();
    ASSERT_EQ(menu->actions().size(), 5);
    EXPECT_TRUE(menu->actions()[2]->isSeparator());
}

namespace {

// A main bundle whose English strings give the date rows, one of them an empty title.
void installDateStrings(const QByteArray& strings, const QString& name) {
    // The folder has a fixed name under the temporary directory, so a later run writes over the
    // same files; Truncate clears the old strings.
    const QString path = QDir::tempPath() + QStringLiteral("/") + name;
    QDir().mkpath(path + QStringLiteral("/Resources/en.lproj"));
    kd::PropertyList::writeDictionary(path + QStringLiteral("/Info.plist"),
                                      QVariantMap{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("test.controls")},
                                                  {QStringLiteral("CFBundleDevelopmentRegion"), QStringLiteral("en")}});
    QFile file(path + QStringLiteral("/Resources/en.lproj/Localizable.strings"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(strings);
    file.close();
    // The main bundle is shared by the whole process and is not put back here, so a test that
    // depends on localized titles has to install its own strings first.
    kd::Bundle::setMainBundlePath(path);
}

}  // namespace

// The Japanese title is present in the first bundle, yet the count stays 3, so that row depends on
// the language and not on whether its title exists.
TEST(PelSettingPopUps, DateOrderHasThreeRowsOutsideJapaneseAndDropsEmptyTitles) {
    installDateStrings("\"DateTime_YYYYMMDD\" = \"Year first\";\n"
                       "\"DateTime_MMDDYYYY\" = \"Month first\";\n"
                       "\"DateTime_DDMMYYYY\" = \"Day first\";\n"
                       "\"DateTime_Jap_YYYYMMDD\" = \"Japanese\";\n", QStringLiteral("full-bundle"));
    PelDateTimeAddPopUp dates;
    dates.awakeFromNib();
    EXPECT_EQ(dates.count(), 3);
    EXPECT_EQ(dates.itemText(0), QStringLiteral("Year first"));
    // A key without a string gives an empty title, not the key itself. That is what lets a row
    // with no title be recognised and dropped.
    EXPECT_EQ(PelPopUpTitle("Missing_Key"), QString());

    installDateStrings("\"DateTime_YYYYMMDD\" = \"Year first\";\n"
                       "\"DateTime_MMDDYYYY\" = \"\";\n"
                       "\"DateTime_DDMMYYYY\" = \"Day first\";\n", QStringLiteral("gap-bundle"));
    PelDateTimeAddPopUp dropped;
    dropped.awakeFromNib();
    // The month row had tag 1 and is gone, so row 1 now carries tag 2. Selection has to go by tag,
    // since a dropped row shifts the indexes after it.
    EXPECT_EQ(tags(dropped), (QList<int>{0, 2})) << "later rows keep their table tags";
}

TEST(PelSettingPopUps, SendToApplicationWithoutEvernoteStartsAtRowOne) {
    PelSendAppPopUp send;
    send.awakeFromNib();
    // This is a precondition for the rest: with an Evernote path found, the expectation of tags 1
    // and 2 alone would not apply.
    ASSERT_TRUE(KD_Func::defaultEvernotePath().isEmpty()) << "the test home has no applications";
    EXPECT_EQ(tags(send), (QList<int>{1, 2}));
    // Tag 0 has no row here, so the function falls back to index 0, which holds tag 1, and returns
    // false to say the wanted tag was not found. Tag 2 is then found at index 1.
    EXPECT_FALSE(PelSelectItemWithTagOrFirst(&send, 0));
    EXPECT_EQ(send.currentIndex(), 0);
    EXPECT_TRUE(PelSelectItemWithTagOrFirst(&send, 2));
    EXPECT_EQ(send.currentIndex(), 1);
}

// Follows one pop-up through adding, showing and removing plug-in menus. Later steps depend on the
// menus registered by earlier ones, so their order matters.
TEST(PelFileFormatPopUp, PluginMenusOfferOnlyTheirFormats) {
    PelFileFormatPopUp format;
    format.addOtherMenu({0}, QStringLiteral("early.plugin"));
    EXPECT_TRUE(format.menuIdentifiers().isEmpty()) << "nothing before awakening";
    format.awakeFromNib();
    ASSERT_EQ(format.count(), 3);
    // The repeated 2 and the 7, which has no row in the base menu, are dropped. One row is left
    // when this menu is shown.
    format.addOtherMenu({2, 2, 7}, QStringLiteral("jpeg.plugin"));
    // An empty list still registers a menu, which shows zero rows, whereas an empty identifier
    // registers nothing.
    format.addOtherMenu({}, QStringLiteral("none.plugin"));
    format.addOtherMenu({1}, QString());
    EXPECT_EQ(format.menuIdentifiers(),
              (QStringList{PelFileFormatPopUp::kBaseMenuKey, "jpeg.plugin", "none.plugin"}));

    EXPECT_TRUE(format.selectItemWithFormatTypeTag(1));
    EXPECT_EQ(format.selectedFormatTypeTag(), 1);

    format.changeMenuByPluginID(QStringLiteral("jpeg.plugin"));
    ASSERT_EQ(format.count(), 1);
    EXPECT_EQ(format.selectedFormatTypeTag(), 2) << "the plug-in's item reads the same code";
    // The full tag still holds the number above bit 24; selectedFormatTypeTag returns just the low
    // part, 2.
    EXPECT_EQ(format.itemData(0, KD_Func::kTagRole).toInt(), 2 | 13 << 24);

    // An unknown identifier leaves the menu already on show in place.
    format.changeMenuByPluginID(QStringLiteral("unknown"));
    EXPECT_EQ(format.shownMenuIdentifier(), QStringLiteral("jpeg.plugin"));

    format.changeMenuByPluginID(QStringLiteral("none.plugin"));
    EXPECT_EQ(format.count(), 0);

    // The menu must be on show when it is removed, because the point is that its removal brings
    // back the base menu with its three rows.
    format.changeMenuByPluginID(QStringLiteral("jpeg.plugin"));
    format.removeMenuByPluginID(QStringLiteral("jpeg.plugin"));
    EXPECT_EQ(format.shownMenuIdentifier(), QString::fromLatin1(PelFileFormatPopUp::kBaseMenuKey));
    EXPECT_EQ(format.count(), 3);
    // Removing an unknown identifier changes nothing; the base menu and the empty plug-in menu
    // make up the two left.
    format.removeMenuByPluginID(QStringLiteral("absent"));
    EXPECT_EQ(format.menuIdentifiers().size(), 2);
}

// ---- The menu view's rules ----------------------------------------------------------------

namespace {

// Builds a menu panel without showing it or running a loop. Row 2 is a separator and row 3 is
// disabled, which leaves 0, 1 and 4 as the rows that can be chosen; the expected indexes in the
// tests below rest on this layout.
struct OpenMenu {
    OpenMenu() {
        // The null entry stands for the separator.
        for (const char* title : std::initializer_list<const char*>{"Zero", "One", nullptr, "Three", "Four"}) {
            if (!title) {
                menu.addSeparator();
                continue;
            }
            menu.addAction(QString::fromLatin1(title));
        }
        menu.actions()[3]->setEnabled(false);
        panel = new KdMenuWindow;
        view = new KdMenuView(panel);
        panel->setMenuView(view);
        view->setMenu(&menu);
        view->adjustMenuPositionWithFrame(QRectF(100, 300, 0, 0));
    }
    // Runs before the menu member is destroyed, so the panel and its view go while the actions
    // they were given still exist.
    ~OpenMenu() { delete panel; }
    // Cell frames measure y from the bottom edge, while mouse positions run from the top, so the
    // frame is flipped with the view's height before its centre is taken.
    QPointF rowCentre(int row) const {
        return KdFlip::toQt(view->cells()[row]->cellFrameForDraw(), view->height()).center();
    }
    // The time since opening matters for releases: an early one counts as the click that opened
    // the menu, a later one as a choice.
    KdMenuView::TrackEvent at(KdMenuView::TrackEvent::Type type, const QPointF& p, qint64 ms) const {
        KdMenuView::TrackEvent e;
        e.type = type;
        e.position = p;
        e.msSinceOpen = ms;
        return e;
    }
    QMenu menu;
    KdMenuWindow* panel;
    KdMenuView* view;
};

}  // namespace

TEST(KdMenuView, RowsStackFromTheTopWithMargins) {
    OpenMenu m;
    ASSERT_EQ(m.view->cells().size(), 5);
    const qreal h = m.view->height();
    // The 20 is a margin of 10 above the rows and 10 below. Four normal rows and one separator
    // fill the rest.
    EXPECT_EQ(h, 20 + 4 * KMenuItemCell::kRowHeight + KMenuItemCell::kSeparatorHeight);
    const QRectF first = m.view->cells()[0]->cellFrameForDraw();
    // With y counted from the bottom, the first row has the highest position, one row height and
    // the margin below the top edge.
    EXPECT_EQ(first.y(), h - KMenuItemCell::kRowHeight - 10);
    EXPECT_EQ(m.view->indexOfCellWithMousePoint(m.rowCentre(4)), 4);
    EXPECT_EQ(m.view->indexOfCellWithMousePoint(QPointF(5, 2)), -1) << "the bottom margin holds no row";
}

TEST(KdMenuView, OpenMenuReadsAsAPopUpMenuOfItems) {
    OpenMenu m;
    m.view->setHilitedCellIndex(1);
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(m.panel);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->role(), QAccessible::PopupMenu);
    ASSERT_EQ(panel->childCount(), 5);
    QAccessibleInterface* one = panel->child(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->role(), QAccessible::MenuItem);
    EXPECT_EQ(one->text(QAccessible::Name), QStringLiteral("One"));
    // The selected state follows the highlight set above, not a choice made by the user.
    EXPECT_TRUE(one->state().selected);
    EXPECT_EQ(panel->child(2)->role(), QAccessible::Separator);
    EXPECT_TRUE(panel->child(3)->state().disabled);
    EXPECT_EQ(panel->indexOfChild(one), 1);
    EXPECT_FALSE(panel->child(0)->state().selected);
    m.view->setHilitedCellIndex(4);
    // The interface fetched earlier must report the new highlight, so its state is read live and
    // not stored when it is created.
    EXPECT_FALSE(one->state().selected);
    EXPECT_TRUE(panel->child(4)->state().selected);
    const QRect row = panel->child(4)->rect();
    // The row's rectangle and childAt both use screen coordinates. Comparing pointers also
    // requires that asking twice for the same row gives the same interface object.
    EXPECT_EQ(panel->childAt(row.center().x(), row.center().y()), panel->child(4));
}

// The arguments are the anchor, the menu size, the offset of the row to line up with the anchor,
// and the visible area. Here y grows upwards, so a rectangle's y is its bottom edge.
TEST(KdMenuView, PlacementKeepsTheMenuOnTheScreen) {
    const QRectF visible(0, 0, 1000, 800);
    EXPECT_EQ(KdMenuView::placeMenu({100, 300}, {200, 150}, 0, visible), QRectF(100, 300, 200, 150))
        << "no row on: the bottom edge at the anchor";
    // The offset lowers the menu so that the chosen row meets the anchor: 300 - 60 = 240.
    EXPECT_EQ(KdMenuView::placeMenu({100, 300}, {200, 150}, 60, visible).y(), 240);
    // 900 + 200 would pass the right edge at 1000, so the menu moves left to 798, keeping a gap of
    // 2.
    EXPECT_EQ(KdMenuView::placeMenu({900, 300}, {200, 150}, 0, visible).x(), 1000 - 2 - 200);
    // When the height cannot fit, the gap at the bottom edge is kept and the top runs over.
    EXPECT_EQ(KdMenuView::placeMenu({100, 300}, {200, 2000}, 0, visible).y(), 2) << "taller than the screen";
    // 700 + 150 = 850 would pass the top at 800, so the bottom edge drops to 648.
    EXPECT_EQ(KdMenuView::placeMenu({100, 700}, {200, 150}, 0, visible).y(), 800 - 2 - 150);
    // The context menu hangs below the anchor instead of standing on it: 300 - 150 + 8 = 158, and
    // it sits 4 to the right.
    EXPECT_EQ(KdMenuView::contextMenuFrame(QRectF(100, 300, 200, 150), {100, 300}), QRectF(104, 158, 200, 150));
}

TEST(KdMenuView, KeysSkipSeparatorsAndDisabledRowsAndStopAtTheEnds) {
    OpenMenu m;
    m.view->setHilitedCellIndex(1);
    // False means the menu stays open and true, as for Escape below, that it should close.
    // processTrackEvent uses the opposite sense, where true means keep tracking.
    EXPECT_FALSE(m.view->handleKeyEvent(Qt::Key_Down));
    EXPECT_EQ(m.view->hilitedCellIndex(), 4) << "separator and disabled row skipped";
    EXPECT_FALSE(m.view->handleKeyEvent(Qt::Key_Down));
    // A second Down stays on the last row; the highlight does not wrap round to the first.
    EXPECT_EQ(m.view->hilitedCellIndex(), 4);
    EXPECT_FALSE(m.view->handleKeyEvent(Qt::Key_Up));
    EXPECT_EQ(m.view->hilitedCellIndex(), 1);
    m.view->handleKeyEvent(Qt::Key_Up);
    m.view->handleKeyEvent(Qt::Key_Up);
    EXPECT_EQ(m.view->hilitedCellIndex(), 0);
    m.view->handleKeyEvent(Qt::Key_End);
    EXPECT_EQ(m.view->hilitedCellIndex(), 4);
    m.view->handleKeyEvent(Qt::Key_Home);
    EXPECT_EQ(m.view->hilitedCellIndex(), 0);
    // With no row highlighted, Up starts from the bottom and lands on row 4.
    m.view->setHilitedCellIndex(-1);
    m.view->handleKeyEvent(Qt::Key_Up);
    EXPECT_EQ(m.view->hilitedCellIndex(), 4);
    EXPECT_TRUE(m.view->handleKeyEvent(Qt::Key_Escape));
    // Escape also clears the highlight, so no row is left that could be taken as the choice.
    EXPECT_EQ(m.view->hilitedCellIndex(), -1);
}

TEST(KdMenuView, QuickClickLeavesTheMenuOpenAndALaterReleaseChooses) {
    using T = KdMenuView::TrackEvent;
    OpenMenu m;
    m.view->beginTracking();
    EXPECT_TRUE(m.view->processTrackEvent(m.at(T::Periodic, m.rowCentre(1), 10)));
    // The release at 100 ms belongs to the click that opened the menu, so tracking goes on. The
    // one at 600 ms ends it and chooses row 4.
    EXPECT_TRUE(m.view->processTrackEvent(m.at(T::MouseUp, m.rowCentre(1), 100)));
    EXPECT_TRUE(m.view->processTrackEvent(m.at(T::Dragged, m.rowCentre(4), 400)));
    EXPECT_EQ(m.view->hilitedCellIndex(), 4);
    EXPECT_FALSE(m.view->processTrackEvent(m.at(T::MouseUp, m.rowCentre(4), 600)));
    EXPECT_EQ(m.view->lastSelectedItemIndex(), 4);
}

TEST(KdMenuView, ReleasingOutsideAfterBeingInsideChoosesNothing) {
    using T = KdMenuView::TrackEvent;
    OpenMenu m;
    m.view->beginTracking();
    // The pointer first has to highlight row 0, so that the release outside has something to
    // clear.
    m.view->processTrackEvent(m.at(T::Dragged, m.rowCentre(0), 300));
    EXPECT_FALSE(m.view->processTrackEvent(m.at(T::MouseUp, QPointF(-50, -50), 400)));
    EXPECT_EQ(m.view->hilitedCellIndex(), -1);
    EXPECT_EQ(m.view->lastSelectedItemIndex(), -1);
}

TEST(KdMenuView, KeysEndTrackingWithOrWithoutAChoice) {
    using T = KdMenuView::TrackEvent;
    OpenMenu m;
    m.view->setHilitedCellIndex(0);
    m.view->beginTracking();
    T down;
    down.type = T::KeyDown;
    down.key = Qt::Key_Down;
    // Down moves the highlight from row 0 to row 1 and tracking continues; Return then ends it
    // with row 1 chosen.
    EXPECT_TRUE(m.view->processTrackEvent(down));
    T ret = down;
    ret.key = Qt::Key_Return;
    EXPECT_FALSE(m.view->processTrackEvent(ret));
    EXPECT_EQ(m.view->lastSelectedItemIndex(), 1);

    m.view->setHilitedCellIndex(-1);
    m.view->beginTracking();
    m.view->processTrackEvent(down);
    // Clearing the highlight by hand leaves Return with nothing to choose. The result must be -1
    // and not the 1 left from the first round.
    m.view->setHilitedCellIndex(-1);
    EXPECT_FALSE(m.view->processTrackEvent(ret));
    EXPECT_EQ(m.view->lastSelectedItemIndex(), -1) << "nothing highlighted: nothing chosen";
}

TEST(KdMenuView, WindowEventsEndWithoutAChoiceUnlessFirst) {
    using T = KdMenuView::TrackEvent;
    OpenMenu m;
    T moved;
    moved.type = T::WindowEvent;
    // Subtype 4 ends the tracking, while subtype 9 below lets it continue.
    moved.subtype = 4;
    m.view->setHilitedCellIndex(1);
    m.view->beginTracking();
    EXPECT_FALSE(m.view->processTrackEvent(moved));
    EXPECT_EQ(m.view->lastSelectedItemIndex(), 1) << "the first event chooses the row highlighted at the start";

    m.view->setHilitedCellIndex(1);
    m.view->beginTracking();
    T other = moved;
    other.subtype = 9;
    // This event uses up the special treatment of the first event, so the ending event after it
    // chooses nothing although row 1 was highlighted.
    EXPECT_TRUE(m.view->processTrackEvent(other));
    EXPECT_FALSE(m.view->processTrackEvent(moved));
    EXPECT_EQ(m.view->lastSelectedItemIndex(), -1);
}

TEST(KdPopUpButton, ChoosingARowSelectsItAndSendsTheActionEvenWhenUnchanged) {
    PelResolutionPopUp popUp;
    popUp.awakeFromNib();
    popUp.setCurrentIndex(2);
    popUp.resize(160, 26);
    popUp.show();
    QList<int> activated;
    QObject::connect(&popUp, &QComboBox::activated, [&activated](int index) { activated.append(index); });
    // Queues the keys for the next showPopup, which blocks until the menu closes. A key that
    // closes the menu has to come last in the list, as the panel is looked up once before the
    // loop.
    auto sendKeys = [&popUp](QList<int> keys) {
        QTimer::singleShot(20, &popUp, [&popUp, keys] {
            KdMenuWindow* panel = popUp.cell().menuWindow();
            // There is no panel while the pop-up is closed, so a timer that fires late does
            // nothing.
            if (!panel) return;
            for (int key : keys) {
                QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
                QApplication::sendEvent(panel->menuView(), &e);
            }
        });
        // Never leave the loop waiting for input.
        QTimer::singleShot(3000, &popUp, [&popUp] {
            if (KdMenuWindow* panel = popUp.cell().menuWindow()) {
                QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(panel->menuView(), &e);
            }
        });
    };
    // The menu opens on the current row 2, so one Down and Return choose row 3.
    sendKeys({Qt::Key_Down, Qt::Key_Return});
    popUp.showPopup();
    EXPECT_EQ(popUp.currentIndex(), 3);
    EXPECT_EQ(activated, (QList<int>{3}));
    EXPECT_EQ(popUp.cell().menuWindow(), nullptr);

    // Return alone takes the row that is already current. The index stays 3, but the signal must
    // come again.
    sendKeys({Qt::Key_Return});
    popUp.showPopup();
    EXPECT_EQ(activated, (QList<int>{3, 3}));

    // Escape discards the move made by Down: the index stays 3 and no third signal is sent.
    sendKeys({Qt::Key_Down, Qt::Key_Escape});
    popUp.showPopup();
    EXPECT_EQ(popUp.currentIndex(), 3);
    EXPECT_EQ(activated.size(), 2);
}

TEST(KdPopUpButton, PointerReleaseAfterTheClickTimeChoosesTheRowUnderIt) {
    PelResolutionPopUp popUp;
    popUp.awakeFromNib();
    popUp.setCurrentIndex(0);
    popUp.resize(160, 26);
    popUp.show();
    QList<int> activated;
    QObject::connect(&popUp, &QComboBox::activated, [&activated](int index) { activated.append(index); });
    // Sends a mouse event straight to the view, at the centre of the given row in the view's own
    // top-down coordinates.
    auto send = [&popUp](QEvent::Type type, int row) {
        KdMenuWindow* panel = popUp.cell().menuWindow();
        if (!panel) return;
        KdMenuView* view = panel->menuView();
        const QPointF local = KdFlip::toQt(view->cells()[row]->cellFrameForDraw(), view->height()).center();
        // In Qt the button state of a release no longer includes the released button, while a drag
        // still reports it as held.
        QMouseEvent e(type, local, view->mapToGlobal(local), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    };
    // A release inside the click-to-open time keeps the menu open.
    QTimer::singleShot(10, &popUp, [&] { send(QEvent::MouseButtonRelease, 1); });
    QTimer::singleShot(60, &popUp, [&] { EXPECT_NE(popUp.cell().menuWindow(), nullptr); });
    // At 400 ms the click time is over, so moving to row 5 and releasing there makes the choice.
    QTimer::singleShot(400, &popUp, [&] {
        send(QEvent::MouseMove, 5);
        send(QEvent::MouseButtonRelease, 5);
    });
    // If the release failed to close the menu, this Escape would let showPopup return, and the
    // empty signal list would then fail the checks.
    QTimer::singleShot(3000, &popUp, [&popUp] {
        if (KdMenuWindow* panel = popUp.cell().menuWindow()) {
            QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(panel->menuView(), &e);
        }
    });
    popUp.showPopup();
    EXPECT_EQ(activated, (QList<int>{5}));
    EXPECT_EQ(popUp.currentIndex(), 5);
}

namespace {

// Sends `keys` to the open menu panel shortly after it opens; the timers die with `guard`.
void sendKeysToOpenMenuSoon(QObject* guard, const QList<int>& keys) {
    QTimer::singleShot(20, guard, [keys] {
        // A context menu has no button cell to ask for its panel, so the open one is found among
        // the application's top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* panel = dynamic_cast<KdMenuWindow*>(w); panel && panel->isVisible()) {
                for (int key : keys) {
                    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
                    QApplication::sendEvent(panel->menuView(), &e);
                }
            }
        }
    });
}

// Closes a menu still open after three seconds, so no test waits for input forever; true
// in `leftOpen` when it had to.
void escapeOpenMenuLater(QObject* guard, bool* leftOpen = nullptr) {
    // The timer keeps the plain pointer, so the flag must stay valid until the timer has fired or
    // the guard is gone.
    QTimer::singleShot(3000, guard, [leftOpen] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* panel = dynamic_cast<KdMenuWindow*>(w); panel && panel->isVisible()) {
                if (leftOpen) *leftOpen = true;
                QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(panel->menuView(), &e);
            }
    });
}

}  // namespace

TEST(KdMenuView, ContextMenuTriggersTheChosenActionAfterTheItemsValidated) {
    struct Case {
        const char* name;
        bool deleteDisabledByValidation;
        int opened, removed;
    };
    // Without the validation, two Downs reach row 1 and Space triggers Delete. With Delete
    // disabled the second Down stays on row 0, so Space triggers Open instead.
    const Case cases[] = {
        {"Down, Down, Space chooses the second row", false, 0, 1},
        {"the row disabled as the menu opens is skipped", true, 1, 0},
    };
    for (const Case& c : cases) {
        // The owner is created anew for each case and takes its timers with it, so the late Escape
        // of one case cannot reach the menu of the next.
        QWidget owner;
        owner.resize(300, 300);
        owner.show();
        QMenu menu;
        QAction* open = menu.addAction(QStringLiteral("Open"));
        QAction* remove = menu.addAction(QStringLiteral("Delete"));
        int opened = 0, removed = 0;
        QObject::connect(open, &QAction::triggered, [&opened] { ++opened; });
        QObject::connect(remove, &QAction::triggered, [&removed] { ++removed; });
        // The menu's own check runs just before it opens.
        QObject::connect(&menu, &QMenu::aboutToShow,
                         [remove, &c] { remove->setEnabled(!c.deleteDisabledByValidation); });
        // -2 is never a highlight value, so a timer that found no panel cannot pass for "no row
        // highlighted".
        int highlightedAtStart = -2;
        // Runs at 10 ms, ahead of the keys at 20 ms, to read the highlight before a key changes
        // it.
        QTimer::singleShot(10, &owner, [&highlightedAtStart] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* panel = dynamic_cast<KdMenuWindow*>(w); panel && panel->isVisible())
                    highlightedAtStart = panel->menuView()->hilitedCellIndex();
        });
        sendKeysToOpenMenuSoon(&owner, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Space});
        escapeOpenMenuLater(&owner);
        KdMenuView::popUpContextMenu(&menu, owner.mapToGlobal(QPoint(50, 50)), &owner);
        EXPECT_EQ(highlightedAtStart, -1) << c.name << ": no row highlighted at the start";
        EXPECT_EQ(opened, c.opened) << c.name;
        EXPECT_EQ(removed, c.removed) << c.name;
    }
}

TEST(KdMenuView, MovingAWindowClosesTheMenuWithoutAChoice) {
    QWidget owner;
    owner.resize(300, 300);
    owner.move(40, 40);
    owner.show();
    // Delivers the events from showing and placing the owner now, so they cannot arrive while the
    // menu is open and be taken for the move under test.
    QCoreApplication::processEvents();
    QMenu menu;
    QAction* open = menu.addAction(QStringLiteral("Open"));
    int opened = 0;
    QObject::connect(open, &QAction::triggered, [&opened] { ++opened; });
    bool wasOpen = false;
    QTimer::singleShot(20, &owner, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* panel = dynamic_cast<KdMenuWindow*>(w); panel && panel->isVisible()) {
                wasOpen = true;
                // Something to choose, had the move not ended the menu.
                panel->menuView()->setHilitedCellIndex(0);
                // With a single row the highlight stays on row 0. The key also gives tracking an
                // earlier event, since a window event that came first would choose the highlighted
                // row.
                QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                QApplication::sendEvent(panel->menuView(), &down);
            }
        }
        owner.move(140, 90);
    });
    // An Escape from the fallback would also leave the action untriggered, so this flag is needed
    // to tell that ending from one caused by the move.
    bool leftOpen = false;
    escapeOpenMenuLater(&owner, &leftOpen);
    KdMenuView::popUpContextMenu(&menu, owner.mapToGlobal(QPoint(50, 50)), &owner);
    EXPECT_TRUE(wasOpen);
    EXPECT_FALSE(leftOpen) << "the move ended the menu";
    EXPECT_EQ(opened, 0);
}

TEST(KdPopUpButton, ReadsAsAComboBoxWhoseChildIsTheOpenMenu) {
    PelResolutionPopUp popUp;
    popUp.awakeFromNib();
    popUp.setCurrentIndex(1);
    popUp.resize(160, 26);
    popUp.show();
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(&popUp);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::ComboBox);
    EXPECT_EQ(button->childCount(), 0) << "closed: no menu to read";
    EXPECT_EQ(button->text(QAccessible::Value), popUp.currentText());
    // Start values that no open menu gives, so the checks fail if the timer never ran.
    int childrenWhileOpen = -1;
    QAccessible::Role childRole = QAccessible::NoRole;
    QTimer::singleShot(20, &popUp, [&] {
        QAccessibleInterface* open = QAccessible::queryAccessibleInterface(&popUp);
        childrenWhileOpen = open->childCount();
        if (QAccessibleInterface* menu = open->child(0)) childRole = menu->role();
        // Closes the menu once it has been read, as showPopup returns only then.
        if (KdMenuWindow* panel = popUp.cell().menuWindow()) {
            QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(panel->menuView(), &e);
        }
    });
    QTimer::singleShot(3000, &popUp, [&popUp] {
        if (KdMenuWindow* panel = popUp.cell().menuWindow()) {
            QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(panel->menuView(), &e);
        }
    });
    popUp.showPopup();
    EXPECT_EQ(childrenWhileOpen, 1);
    EXPECT_EQ(childRole, QAccessible::PopupMenu);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&popUp)->childCount(), 0);
}

TEST(KdMenuView, OnlyAPopUpButtonsMenuShowsItemIcons) {
    QMenu menu;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    menu.addAction(QIcon(pixmap), QStringLiteral("Scanner"));
    PelResolutionPopUp popUp;
    QWidget plainOwner;
    // Measures the first row's width for a given owner. The owner is set before setMenu, so it is
    // already known when the cells are made.
    auto widthFor = [&menu](QWidget* owner) {
        KdMenuWindow panel;
        panel.setOwnerView(owner);
        auto* view = new KdMenuView(&panel);
        panel.setMenuView(view);
        view->setMenu(&menu);
        EXPECT_EQ(view->showsItemImages(), dynamic_cast<KdPopUpButton*>(owner) != nullptr);
        return view->cells()[0]->cellSize().width();
    };
    // Both widths come from the same menu and title, so the text cancels out and the difference is
    // the space for the icon, at least its 16 pixels.
    const qreal withIcon = widthFor(&popUp);
    const qreal contextMenu = widthFor(&plainOwner);
    EXPECT_GE(withIcon - contextMenu, 16) << "the context menu's row leaves the icon out";
}
