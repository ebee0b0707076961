// KdAlert: the application's themed alert. A borderless window with the themed HUD
// background, the message and informative texts as centred themed static text, the theme's
// icon for the alert style ("attention" for informational alerts, "error" otherwise) and
// black themed buttons of at least 120 points, 10 points apart, the first (default) button
// rightmost, laid out in a centred column. runModal announces itself before and after with
// kKdAlertRunModalNotification (YES, then NO), which the main window uses to hide its
// process window while an alert is up.
//
// KdThemedAlertPresenter runs KD_Message's themed alerts through it: install it with
// KD_Message::setThemedPresenter(&KdThemedAlertPresenter::shared()).
#pragma once

#include <QDialog>
#include <QList>
#include <QPushButton>
#include <QString>

#include "KdAlertPresenter.h"

class KdStaticTextField;
class QLabel;

class KdAlert : public QDialog {
public:
    // NSAlert's return codes: the first button answers 1000, the second 1001, ...
    static constexpr int kFirstButtonReturn = 1000;
    // Width of the text column before the themed layout.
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int textHeight(const QString& text, int width, bool bold) const;
    int textWidth(const QString& text, bool bold) const;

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
    std::optional<int> runModal(const KdAlertRequest& request) override;
};
