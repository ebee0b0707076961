// PelTextLimit: the main window's text limits (a maximum length and characters that are
// refused), put on a line edit or an editable combo box. Typing past the limit or typing a
// refused character is refused, as is pasting text that holds one.
#pragma once

#include <QString>
#include <QValidator>

class QWidget;

class PelTextLimit : public QValidator {
public:
    PelTextLimit(int validLength, QString invalidChars, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    int validLength() const { return mValidLength; }
    const QString& invalidChars() const { return mInvalidChars; }

    // Puts the limit on a QLineEdit or an editable QComboBox; false for anything else.
    static bool apply(QWidget* control, int validLength, const QString& invalidChars);
    // The limit a control carries; null when none.
    static const PelTextLimit* of(const QWidget* control);

private:
    int mValidLength;
    QString mInvalidChars;
};
