// KdAlert: the application's themed alert. It lives in a borderless themed alert window
// (KdAlertWindow: the HUD background without a title, dragged by its body); its parts sit in
// one view inside the HUD body: the message and informative texts as centred themed static
// text in the control-title colour, the theme's icon for the alert style ("attention" for
// informational alerts, "error" otherwise) and black themed buttons (KdButtonCell of kind
// 256) of at least 120 points, 10 points apart, the first (default) button rightmost, laid
// out in a centred column. runModal announces itself before and after with
// kKdAlertRunModalNotification (YES, then NO), which the main window uses to hide its
// process window while an alert is up.
//
// KdThemedAlertPresenter runs KD_Message's themed alerts through it: install it with
// KD_Message::setThemedPresenter(&KdThemedAlertPresenter::shared()). The data source, when
// it runs inside this application, finds the alert by the exported C function
// KdAlert_runModal (below).
#pragma once

#include <QList>
#include <QPushButton>
#include <QString>

#include <cstdint>

#include "KdAlertPresenter.h"
#include "kd/HostAlert.h"
#include "KdButtonCell.h"
#include "KdHUDWindow.h"

class KdStaticTextField;
class QLabel;

// A button of the alert: a push button drawn by a themed button cell (black control, no
// icon) that takes the button's title, font, tag and state at each draw.
class KdAlertButtonView : public QPushButton {
public:
    KdAlertButtonView(const QString& title, QWidget* parent);
    KdButtonCell& cell() { return mCell; }
    const KdButtonCell& cell() const { return mCell; }
    // The cell's state from the button's.
    void syncCell();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KdButtonCell mCell;
};

class KdAlert : public KdAlertWindow {
public:
    // NSAlert's return codes: the first button answers 1000, the second 1001, ...
    static constexpr int kFirstButtonReturn = 1000;
    // Width of the text column (the window before the themed layout).
    static constexpr int kColumnWidth = 420;
    static constexpr int kMinimumButtonWidth = 120;

    explicit KdAlert(QWidget* parent = nullptr);
    ~KdAlert() override;

    void setMessageText(const QString& text);
    void setInformativeText(const QString& text);
    // 0 warning, 1 informational, 2 critical.
    void setAlertStyle(int style);
    int alertStyle() const { return mStyle; }
    // Adds a button; its return code is kFirstButtonReturn + its position. `keyEquivalent`
    // "\r" answers Return and Enter, "\x1b" Escape.
    QPushButton* addButtonWithTitle(const QString& title, const QString& keyEquivalent = {});
    const QList<QPushButton*>& buttons() const { return mButtons; }

    // Posts YES, runs the alert modally, posts NO; the pressed button's return code (0 when
    // the alert was closed without one).
    int runModal();
    // The themed layout (run by runModal; public for owners that show the alert otherwise).
    void layoutAlertParts();

    QWidget* messageField() const;
    QWidget* informativeField() const;
    QLabel* iconView() const { return mImageView; }
    // The view that holds the alert's parts, inside the HUD body.
    QWidget* partsView() const { return mPartsView; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int textHeight(const QString& text, int width, bool bold) const;
    int textWidth(const QString& text, bool bold) const;

    QWidget* mPartsView;
    KdStaticTextField* mMessageField;
    KdStaticTextField* mInformationField;
    QLabel* mImageView;
    QList<QPushButton*> mButtons;
    QList<QString> mKeyEquivalents;
    int mStyle = 0;
    int mResult = 0;
};

class KdThemedAlertPresenter : public KdAlertPresenter {
public:
    static KdThemedAlertPresenter& shared();
    // Makes KD_Message run its themed alerts through KdAlert.
    static void install();
    // A program without a window answers the data source's alerts with this presenter
    // instead of the themed alert, which nobody could see or answer (null: the themed alert).
    static void setHostAlertPresenter(KdAlertPresenter* presenter);
    static KdAlertPresenter* hostAlertPresenter();
    std::optional<int> runModal(const KdAlertRequest& request) override;
};

// How the data source shows its alerts through this application's themed alert: it looks
// the function up by name in the process (the program must export its dynamic symbols) and
// passes the shared request record (kd/HostAlert.h: up to three button titles, the first
// the default button). The answer is 1 for the first button, 0 for the
// second and -1 for the third; kKdAlertHostNotShown when no alert could be shown (no
// widget application, a record too short, or the alert closed without a button).
extern "C" {
inline constexpr int32_t kKdAlertHostNotShown = -2;
__attribute__((visibility("default"))) int32_t KdAlert_runModal(const KdHostAlertRequest* request);
// 1 while a host alert presenter answers the data source's alerts without a window
// (KdThemedAlertPresenter::setHostAlertPresenter), else 0 (kHostWindowlessSymbol).
__attribute__((visibility("default"))) int32_t KdAlert_isWindowless(void);
}
