// Keyboard use of a scrolled settings view.
//
// ComKestoElectronicsT20KFScrollableContentView is the document view of a scroll area (the
// advanced settings view lives in one). With full keyboard access (a direct child can take
// the focus by Tab) it takes the focus itself, scrolls by lines with the arrow keys, and
// scrolls any control inside it that gets the focus into sight, 0.1 s after the focus
// settled. setup() wraps the enclosing scroll area in a ComKestoElectronicsT20KFFocusRingView,
// which draws the focus ring around it while the document view has the focus.
//
// Learning that a control inside got the focus needs a process-wide hook on focus changes;
// it is installed while at least one view is set up (setup/terminate count it) and removed
// after the last terminate. Main thread only.
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class QScrollArea;

class ComKestoElectronicsT20KFFocusRingView : public QWidget {
public:
    static constexpr int kInset = 6;
    explicit ComKestoElectronicsT20KFFocusRingView(QWidget* parent = nullptr);
    // The scroll area it surrounds (its first child), or null.
    QScrollArea* scrollArea() const;
    // True when the ring is to be drawn now: the application active, the window key, and the
    // scroll area's document view a keyboard-accessible view holding the focus.
    bool showsFocusRing() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ComKestoElectronicsT20KFScrollableContentView : public QWidget {
public:
    static constexpr double kScrollDelaySeconds = 0.1;
    static constexpr int kFocusMargin = 26;

    explicit ComKestoElectronicsT20KFScrollableContentView(QWidget* parent = nullptr);
    ~ComKestoElectronicsT20KFScrollableContentView() override;

    // Wraps the enclosing scroll area in a focus ring view and installs the focus hook;
    // nothing while the view is in no scroll area. Call it after making the view the scroll
    // area's widget.
    void setup();
    // Gives up the hook (removed after the last set-up view's terminate) and stops observing.
    void terminate();

    ComKestoElectronicsT20KFFocusRingView* focusRingView() const { return mFocusRingView; }
    QScrollArea* enclosingScrollArea() const;

    // Scrolling by one line step; only while this view has the focus.
    void moveUp();
    void moveDown();
    void moveLeft();
    void moveRight();
    // Scrolls the focused control inside this view into sight with 26 points above and below.
    void handleBecomeFirstResponder();
    // Redraws the ring after the application or the key window changed.
    void updateKeyWindow();

    // The process-wide hook: how many set-up views hold it, and whether it is installed.
    static int focusHookCount();
    static bool isFocusHookInstalled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateFocusPolicy();
    void scrollBy(int dx, int dy);
    void scrollRectToVisible(const QRect& rect);
    QRect visibleRectInView() const;
    static void controlDidBecomeFocus(QWidget* now);

    QPointer<ComKestoElectronicsT20KFFocusRingView> mFocusRingView;
    QMetaObject::Connection mStateConnection;
    QMetaObject::Connection mWindowConnection;
};
