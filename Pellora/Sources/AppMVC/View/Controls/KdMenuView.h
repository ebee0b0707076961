// The themed pop-up menu. The application never shows the platform's own menu for its
// pop-up buttons and for the job list's context menu:
//  - KdPopUpButton (a QComboBox) draws the closed button through the theme engine with its
//    KdPopupButtonCell and, when opened, shows its items in a KdMenuWindow holding a
//    KdMenuView, tracks the pointer and the keys itself, fits the menu on the screen and
//    selects the chosen row and sends its activation (also when the row was already chosen);
//  - KdMenuView::popUpContextMenu shows any QMenu that way at a click and triggers the chosen
//    action.
// Rows are KMenuItemCell, one per item (separators included), made from QActions: a
// pop-up's items become actions with the item's text, icon, tag (property "tag"), enabled
// state and, for the current item, the checked state.
//
// Layout and placement are computed in the platform's y-up screen coordinates (KdFlip.h) and
// converted once. Main thread only.
#pragma once

#include <QComboBox>
#include <QElapsedTimer>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>

class QAction;

class QMouseEvent;
class QPainter;
class KdMenuView;

// One row: its action (the menu item) and its frame in the menu view (y-up).
class KMenuItemCell {
public:
    static constexpr int kRowHeight = 25;
    static constexpr int kSeparatorHeight = 12;

    explicit KMenuItemCell(KdMenuView* parent) : mParent(parent) {}
    void setMenuItem(QAction* item) { mItem = item; }
    QAction* menuItem() const { return mItem; }
    bool isSeparator() const;
    bool isEnabled() const;
    bool isOn() const;
    // The row's natural size: its title in the bold font, its icon and margins.
    QSizeF cellSize() const;
    void setCellFrameForDraw(const QRectF& frame) { mCellFrameForDraw = frame; }
    QRectF cellFrameForDraw() const { return mCellFrameForDraw; }
    bool isHighlighted() const { return mHighlighted; }
    void setHighlighted(bool on) { mHighlighted = on; }
    // Draws the row in `frame` (Qt coordinates of the menu view).
    // Without `showImage` (a context menu) the row draws no icon and measures without one.
    void draw(QPainter& painter, const QRectF& frame, bool imageOnRight, bool showImage = true) const;

private:
    KdMenuView* mParent;
    QPointer<QAction> mItem;
    QRectF mCellFrameForDraw;
    bool mHighlighted = false;
};

// The borderless, transparent panel that holds an open menu.
class KdMenuWindow : public QWidget {
public:
    KdMenuWindow();
    void setOwnerView(QWidget* owner) { mOwnerView = owner; }
    QWidget* ownerView() const { return mOwnerView; }
    KdMenuView* menuView() const { return mMenuView; }
    void setMenuView(KdMenuView* view) { mMenuView = view; }

private:
    QPointer<QWidget> mOwnerView;
    KdMenuView* mMenuView = nullptr;
};

class KdMenuView : public QWidget {
public:
    // A tracking-loop event, as the loop sees it.
    struct TrackEvent {
        enum Type { MouseUp, Dragged, Periodic, KeyDown, WindowEvent };
        Type type = Periodic;
        QPointF position;        // pointer in the view (Qt coordinates); MouseUp, Dragged, Periodic
        qint64 msSinceOpen = 0;  // time since the event that opened the menu
        int key = 0;             // KeyDown: a Qt key
        // WindowEvent: 0 window exposed, 2 application deactivated, 4 window moved end the
        // tracking; other subtypes only redraw.
        int subtype = 0;
    };
    static constexpr qint64 kClickToOpenMs = 250;
    static constexpr int kPeriodMs = 50;

    explicit KdMenuView(QWidget* parent = nullptr);
    ~KdMenuView() override;

    // Rows from the menu's actions; giving the same menu again keeps the rows.
    void setMenu(QMenu* menu);
    QMenu* menu() const { return mMenu; }
    const QList<std::shared_ptr<KMenuItemCell>>& cells() const { return mCells; }

    // Lays out the rows, sizes the view and places its window; `anchor` is in y-up screen
    // coordinates (only its origin counts).
    void adjustMenuPositionWithFrame(const QRectF& anchor);
    // The pure placement: the panel's y-up frame for a menu of `size` whose on-row lies at
    // `selY`, against the visible y-up screen area.
    static QRectF placeMenu(const QPointF& anchor, const QSizeF& size, qreal selY, const QRectF& visible);

    // Rows show their items' icons only in the menu of a pop-up button.
    bool showsItemImages() const;

    int hilitedCellIndex() const;
    void setHilitedCellIndex(int index);
    // The row under a point in the view (Qt coordinates); -1 when none.
    int indexOfCellWithMousePoint(const QPointF& point) const;
    // Keyboard during tracking; true when the key ends the tracking.
    bool handleKeyEvent(int key);

    // The tracking loop: runs until a choice, Escape, a release after the click-to-open time
    // or a window event ends it; afterwards lastSelectedItemIndex tells the chosen row.
    void mouseDown();
    // One step of the loop; false when the tracking ends. Exposed so the loop's rules can be
    // driven without real input.
    void beginTracking();
    bool processTrackEvent(const TrackEvent& event);
    int lastSelectedItemIndex() const { return mLastSelectedItemIndex; }

    // Shows `menu` as a context menu at `globalPos` over `view` and triggers the chosen
    // action. `font` is not used. Nothing happens without a menu or a view.
    static void popUpContextMenu(QMenu* menu, const QPoint& globalPos, QWidget* view, const QFont* font = nullptr);
    // The frame a context menu takes for a click at `click` (y-up screen coordinates): 4 points
    // right, its top 8 points above the click.
    static QRectF contextMenuFrame(const QRectF& placed, const QPointF& click);

    // The y-up screen height used for the coordinate conversion.
    static qreal screenHeight();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void blink(int row);
    QPointer<QMenu> mMenu;
    QList<std::shared_ptr<KMenuItemCell>> mCells;
    int mLastSelectedItemIndex = -1;
    // Tracking state.
    bool mFirstEvent = true;
    bool mPointerWasInside = false;
    QPointF mLastPointer;
    bool mHasLastPointer = false;
};

// The themed look of a pop-up button and its menu tracking.
class KdPopupButtonCell {
public:
    // 0 grey control, 256 black control.
    void setControlKind(int kind) { mControlKind = kind; }
    int controlKind() const { return mControlKind; }
    void setImageOnRight(bool right) { mImageOnRight = right; }
    bool imageOnRight() const { return mImageOnRight; }

    void drawWithFrame(QPainter& painter, const QRectF& frame, QComboBox* control, bool highlighted) const;
    // The panel while the menu is open; null otherwise.
    KdMenuWindow* menuWindow() const { return mMenuWindow; }
    // Builds and places the panel over the control and shows it.
    void attachPopUpWithFrame(const QRect& cellFrame, QComboBox* control);
    void dismissPopUp();
    // Opens the menu, tracks it, selects the chosen row and sends the activation.
    bool trackMouse(QComboBox* control);

private:
    int mControlKind = 0;
    bool mImageOnRight = false;
    QPointer<KdMenuWindow> mMenuWindow;
    std::unique_ptr<QMenu> mItemsMenu;
};

// The application's pop-up button. Subclasses fill their rows in awakeFromNib().
class KdPopUpButton : public QComboBox {
public:
    explicit KdPopUpButton(QWidget* parent = nullptr);
    ~KdPopUpButton() override;

    KdPopupButtonCell& cell() { return mCell; }
    // Removes whatever items the layout gave the button and adds the button's own rows.
    virtual void awakeFromNib() {}
    // Calls awakeFromNib on every pop-up button below `root` (a loaded window).
    static void awakeAllFromNib(QWidget* root);

    // The items as a menu of actions (the current item checked), for the menu view.
    std::unique_ptr<QMenu> itemsAsMenu() const;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A layout's bool property "continuous" chooses the dark style: true gives the black
    // control kind (256), false the grey one; the property is then cleared.
    bool event(QEvent* event) override;

private:
    KdPopupButtonCell mCell;
};
