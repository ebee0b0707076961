// KdWindow: the application's window class with its scheme for window-modal panels.
//
// A panel is made modal over a parent KdWindow without a modal event loop: the parent gets a
// shield, a fully transparent KdWindow laid over its whole area that swallows every click;
// while the shield exists the parent drops every input event sent to it or to any widget
// inside it and refuses to become the active window; the panel is attached to the shield
// (kept above the parent, on Qt as a transient window of the parent). Everything else keeps
// running; several panels can be modal over one parent, and a panel that is itself a
// KdWindow can be the parent of another panel.
//
// Qt stand-ins: the shield is a child widget of the parent covering its whole rectangle
// (a Qt window has no child windows that move with it), flagged as a shield; the input
// events are dropped by one application-wide event filter that exists while any shield does.
// Main thread only.
#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

class KdWindow : public QWidget {
public:
    explicit KdWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~KdWindow() override;

    // ---- The window-modal scheme --------------------------------------------------------
    // Shows `panel` modal over `parent`. The panel may be any top-level widget; with a null
    // parent the panel is only shown and activated. With animate the panel zooms out of
    // `start` (the zero rectangle: out of the centre of the parent's frame) in 0.25 s; the
    // call returns when the panel is shown.
    static void beginModalWindow(QWidget* panel, KdWindow* parent, bool animate, const QRect& start = QRect());
    // Ends the panel's modality over whichever window it is modal over; the last panel of a
    // parent takes the parent's shield away. With orderOut the panel is hidden; without, it
    // stays where it is. A panel that is modal over no window is only hidden (when asked).
    static void endModalWindow(QWidget* panel, bool orderOut = true);
    // The first KdWindow whose modal list holds `panel`; null when none.
    static KdWindow* behindWindow(const QWidget* panel);

    // Creates and attaches a shield over `window` (its frame with includeFrame, else its
    // content; on Qt both are the widget's rectangle). Any widget may be shielded.
    static void setShieldWindow(QWidget* window, bool includeFrame);
    static KdWindow* shieldWindow(const QWidget* window);
    static void removeShieldWindow(QWidget* window);

    // Instance forms of the shield calls; setShieldWindow does nothing when one exists.
    void setShieldWindow(bool includeFrame);
    KdWindow* shieldWindow() const { return shieldWindow(this); }
    void removeShieldWindow() { removeShieldWindow(this); }
    bool isShield() const { return mIsShield; }

    // The modal list: panels in the order they were begun (a panel begun twice is listed
    // twice; one end removes every entry of it). Null entries (deleted panels) are skipped.
    void setModalWindow(QWidget* panel);
    void clearModalWindow(QWidget* panel);
    QList<QWidget*> modalWindows() const;

    // The window a panel is attached to (the shield it was begun over); null when none.
    static QWidget* attachedParent(const QWidget* panel);
    // Attached panels of this shield, in front-to-back order reversed (last is frontmost).
    QList<QWidget*> attachedWindows() const;

    // ---- Key window ---------------------------------------------------------------------
    // False while the window has a shield.
    virtual bool canBecomeKeyWindow() const;
    // Shows, raises and activates the window unless it cannot become key.
    void makeKeyAndOrderFront();

    // The stacking fix-ups the scheme runs on focus changes and when the application is
    // shown again; public so the owner (and tests) can run them directly.
    void handleWindowDidBecomeKey(QWidget* keyWindow);
    void handleApplicationWillUnhide();

    // ---- Focused field kept visible -------------------------------------------------------
    // The scroll area whose document is scrolled so the focused field stays visible; every
    // focus change inside this window is checked, however the focus moved.
    void setScrollView(QAbstractScrollArea* scrollView);
    QAbstractScrollArea* scrollView() const { return mScrollView; }
    // Gives `responder` the keyboard focus; when it lies in the registered scroll area's
    // document, the vertical scroll bar is shown and the field is not wholly visible, the
    // document is scrolled so the field's top-left corner is at the viewport's top-left.
    bool makeFirstResponder(QWidget* responder);
    // The scrolling part of makeFirstResponder, for a widget that already has the focus.
    void scrollToResponder(QWidget* responder);

    // ---- Frames ---------------------------------------------------------------------------
    // Sets the geometry without the screen constraint of constrainFrameRect.
    void setFrame(const QRect& frame, bool display, bool animate);
    // The frame kept inside the available area of the window's screen (moved, then cut);
    // unchanged while setFrame runs or when there is no screen.
    virtual QRect constrainFrameRect(const QRect& frame) const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct ShieldTag {};
    KdWindow(QWidget* covered, ShieldTag);

    void attach(QWidget* panel);
    void detach(QWidget* panel);
    void startObserving();
    void stopObserving();

    QList<QPointer<QWidget>> mModalWindows;
    QList<QPointer<QWidget>> mAttached;
    QPointer<QAbstractScrollArea> mScrollView;
    QList<QMetaObject::Connection> mObservers;
    QMetaObject::Connection mFocusObserver;
    bool mDisableAdjustWindowFrame = false;
    bool mIsShield = false;
};

// Shows a window by growing a snapshot of it out of a start rectangle: a borderless,
// translucent panel showing the snapshot moves from `start` to `end` while fading in over
// 0.25 s; the call blocks (running the event loop) until the animation ends, then the
// window is shown, raised and activated at `end`.
class KdWindowAnimation {
public:
    static constexpr int kDurationMs = 250;

    explicit KdWindowAnimation(QWidget* window) : mWindow(window) {}
    void showWindowFrame(const QRect& end, const QRect& start);

    // The frames of the last zoom that ran (tests and diagnostics).
    static QRect lastStartFrame();
    static QRect lastEndFrame();

private:
    QPointer<QWidget> mWindow;
};
