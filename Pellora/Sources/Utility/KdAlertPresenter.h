// How KD_Message puts an alert on screen. KD_Message builds a KdAlertRequest (texts already
// localized, key equivalents decided) and hands it to a presenter, which runs it modally.
// The platform presenter is a plain Qt dialog; the toolkit's themed alert registers its own
// presenter with KD_Message::setThemedPresenter, and tests script one.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <optional>

class QAbstractButton;

struct KdAlertButton {
    QString title;
    // What the modal run answers when this button is chosen: 1 first, 0 second, -1 third.
    int result = 1;
    // "\r" (Return), "\x1b" (Escape) or empty.
    QString keyEquivalent;
};

struct KdAlertRequest {
    enum Style { Warning = 0, Informational = 1, Critical = 2 };
    QString messageText;      // the bold headline (the title key's text)
    QString informativeText;  // shown literally, never as a format or markup
    QList<KdAlertButton> buttons;
    int style = Warning;
    bool themed = false;
};

class KdAlertPresenter {
public:
    virtual ~KdAlertPresenter() = default;
    // Runs the alert modally and answers the chosen button's result; nothing when the alert
    // could not be created.
    virtual std::optional<int> runModal(const KdAlertRequest& request) = 0;
};

// The platform alert: a dialog with the headline, the informative text and the buttons in
// order. Return presses the button whose key equivalent is "\r", Escape the one with
// "\x1b"; without such a button the key does nothing.
class KdPlatformAlertDialog : public QDialog {
public:
    explicit KdPlatformAlertDialog(const KdAlertRequest& request, QWidget* parent = nullptr);
    // The chosen button's result; unset until a button is chosen.
    std::optional<int> chosenResult() const { return chosen_; }
    // The dialog's buttons in request order.
    const QList<QAbstractButton*>& buttons() const { return buttons_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(int index);
    KdAlertRequest request_;
    QList<QAbstractButton*> buttons_;
    std::optional<int> chosen_;
};

class KdPlatformAlertPresenter : public KdAlertPresenter {
public:
    std::optional<int> runModal(const KdAlertRequest& request) override;
};
